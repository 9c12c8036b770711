// DOS_INLINE: a platform operation whose asm is smaller than a call to it
// (the far accessors' constant forms need the caller's constants, too), so
// that link-time optimization puts it in at every call site. Defined out of
// line, as the seam declares it, such a function draws GCC's warning that
// an always_inline function might not be inlinable, which is so only where
// a program is linked without link-time optimization, and none is: the
// macro turns that warning off. A _Pragma cannot close its region after the
// definition, so it stays off for the rest of the file.
#pragma once

#define DOS_INLINE _Pragma("GCC diagnostic ignored \"-Wattributes\"") [[gnu::always_inline]]
