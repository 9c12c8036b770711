// Memory for RUNPROG /M and /G: an exact grant for the program, a guard
// block behind it, and the checks after the run (see run_program.cpp).
#pragma once

#include <stdint.h>

namespace helpers {

// The blocks the layout is made of (their first paragraphs, past the header).
struct Layout {
  uint16_t program;
  uint16_t guard;
  uint16_t guard_size;
  uint8_t guard_header[16];  // its header paragraph ('M', or 'Z' when last) at FillGuard
};

// INT 21h AH=4Ah: resizes the block at `segment`.
void ResizeBlock(uint16_t segment, uint16_t paragraphs);

// Takes every free block, then leaves free exactly a hole for the program's
// environment and one of `paragraphs` for the program, with the guard block
// right behind it. Ends RUNPROG with exit code 1 where memory is too small.
Layout Arrange(uint16_t paragraphs);

// Fills the guard block with its pattern and keeps a copy of its header.
void FillGuard(Layout& layout);

// Prints "GRANT gggg GUARD OK CHAIN OK" (or "----", "BAD") after the run;
// a bad guard is followed by the first and last bytes changed behind the
// block, counted from the program's PSP ("GUARD BAD 0FFDE-0FFF9").
void ReportMemory(const Layout& layout);

}  // namespace helpers
