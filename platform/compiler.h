// What the two compilers of the project spell differently: g++ (the host
// build) takes C++ attributes, Open Watcom (the DOS build) its own
// declaration specifiers. Nothing else in the code depends on the compiler.
#pragma once

#ifdef __WATCOMC__
#define NORETURN __declspec(noreturn)
#define NODISCARD
#else
#define NORETURN [[noreturn]]
#define NODISCARD [[nodiscard]]
#endif
