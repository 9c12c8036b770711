// Starting another program through DOS EXEC (INT 21h AX=4B00h), for the
// helpers that run one: RUNPROG and SHIFTRUN.
#pragma once

#include <stdint.h>

namespace helpers {

// The program to start: its path (`word`, at most 79 characters) and, as its
// command tail, the rest of this helper's. False where the path is too long.
bool TakeProgram(const char* word);

// Lengthens the program's tail to `length` characters: its text without
// the blanks at its end, then copies of `fill`; false where `length` is
// beyond what a tail holds (127).
bool PadTail(uint16_t length, char fill);

// Starts the program taken; false when DOS could not start it.
bool ExecProgram();

}  // namespace helpers
