// UARTSET's console: the screen writer, the line end with its break check,
// and the program's ends. Every text UARTSET writes goes through here.
#pragma once

#include <stdint.h>

#include "conunits/bounded_text.h"

// ---- Screen writer: text straight into video memory at the cursor --------

// Reads the video state from the BIOS data area, switching a graphics display
// to 80 x 25 colour text first. Before any write.
void StartScreenWriter();

// Puts the characters on the screen at the cursor; the line stays open.
// CR goes to the first column, LF down one row; every other byte is a glyph.
void Write(TextRef text);

// ---- Line ends: Ctrl-Break and Ctrl-C take effect only here ---------------

// Ends the line with CR LF, then, if the break key was pressed, empties the
// keyboard buffer, writes ^C and a line end and ends the run with exit code
// 255.
void WriteLine();
void WriteLine(TextRef text);
// Each of the texts of Lines<...> as a line of its own.
void WriteLines(const uint8_t* lines);

// ---- Program end ----------------------------------------------------------

// Every end of the program: gives the break vectors back, writes
// `dos_message` (up to its '$') to DOS standard output when there is one, and
// returns to DOS with `exit_code`.
[[noreturn]] void EndProgram(uint8_t exit_code, const char* dos_message = nullptr);

// Fatal error 203: the heap had no room. Reports the caller's place through
// DOS standard output, as "Runtime error 203 at 0000:oooo.", and ends with
// exit code 203.
[[noreturn]] void HeapOverflowError();
