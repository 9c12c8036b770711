// UARTSET's console: the screen writer, the line end with its break check,
// and the program's ends. Every text UARTSET writes goes through here.
#pragma once

#include <stdint.h>

// ---- Screen writer: text straight into video memory at the cursor --------

// Reads the video state from the BIOS data area, switching a graphics display
// to 80 x 25 colour text first. Before any write.
void StartScreenWriter();

// Puts the characters of `text` up to, not including, the first `end` on the
// screen at the cursor, and returns the address of that `end`; the line
// stays open. CR goes to the first column, LF down one row; every other byte
// is a glyph.
const char* WriteUpTo(const char* text, char end);

// The whole of the C string `text`, as WriteUpTo writes it.
inline void Write(const char* text) {
  WriteUpTo(text, '\0');
}

// ---- Line ends: Ctrl-Break and Ctrl-C take effect only here ---------------

// Ends the line with CR LF, then, if the break key was pressed, empties the
// keyboard buffer, writes ^C and a line end and ends the run with exit code
// 255.
void WriteLine();
// A block of lines: each line of `lines` ends in '\n', which is not written;
// each is written, then ended by WriteLine(). "\nTitle\n\n" is an empty
// line, the title and another empty line.
void WriteLines(const char* lines);

// ---- Program end ----------------------------------------------------------

// Every end of the program: gives the break vectors back, writes
// `dos_message` (up to its '$') to DOS standard output when there is one, and
// returns to DOS with `exit_code`.
[[noreturn]] void EndProgram(uint8_t exit_code, const char* dos_message = nullptr);
