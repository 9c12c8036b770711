// UARTSET's console: the screen writer, the break check, the fatal-error
// report and the one way the program ends.
#pragma once

#include <stdint.h>

#include "conunits/bounded_text.h"

// Reads the video state from the BIOS data area, switching a graphics display
// to 80 x 25 colour text first. Before any other console call.
void StartConsole();

// Puts the characters on the screen at the cursor; the line stays open.
// CR goes to the first column, LF down one row; every other byte is a glyph.
void Write(TextRef text);

// Ends the line with CR LF, then ends the run if the break key was pressed.
void WriteLine();
void WriteLine(TextRef text);

// Every end of the program: gives the break vectors back, writes
// `dos_message` (up to its '$') to DOS standard output when there is one, and
// returns to DOS with `exit_code`.
[[noreturn]] void EndProgram(uint8_t exit_code, const char* dos_message = nullptr);

// Fatal error 203: the heap had no room. Reports the caller's place through
// DOS standard output and ends with exit code 203.
[[noreturn]] void HeapOverflowError();

// Four upper-case hexadecimal digits of `value`, highest first, into `out`.
void HexDigits(uint16_t value, uint8_t* out);
