// Command-line words and hexadecimal output for the DOS test helpers.
#pragma once

#include <stdint.h>

namespace helpers {

// The next blank-separated word of the command tail (NUL-terminated), or
// a null pointer at its end.
const char* NextWord();

// The command tail after the last word NextWord returned, blank included,
// up to (not including) the closing CR.
const char* RestOfTail(uint8_t* length);

// The value of a hexadecimal word; other characters count as 0.
uint16_t ParseHex(const char* word);

// Buffered standard output (INT 21h AH=40h at Flush).
void PutText(const char* text);
void PutHex(uint16_t value, int digits);
void Flush();

// This helper's own segment (CS = DS = SS in a .COM); in int_call.asm.
extern "C" uint16_t DataSegment();

// Paragraphs from the PSP to the top of this helper's stack, the end of all
// it uses (DOS EXEC needs the rest); in int_call.asm.
extern "C" uint16_t ProgramParagraphs();

// Rows of the text screen: 40:84h plus one, or 25 where the BIOS leaves
// that cell at 0 (MDA and CGA BIOSes do).
uint16_t ScreenRows();

}  // namespace helpers
