// The program segment prefix: the 256 bytes that DOS puts in front of every
// program it loads, as offsets in the program's own segment. The assembler
// sources read the same fields from platform/psp.inc, which a test holds to
// the same names and values.
#pragma once

#define PSP_INT20 0x00        // word: CDh 20h, INT 20h, the PSP's signature
#define PSP_MEMORY_TOP 0x02   // word: first segment beyond the memory granted
#define PSP_PARENT 0x16       // word: segment of the parent's PSP
#define PSP_ENVIRONMENT 0x2C  // word: segment of the environment block
#define PSP_JFT_SIZE 0x32     // word: entries in the handle table (DOS 3 and later)
#define PSP_JFT 0x34          // far pointer: the handle table (DOS 3 and later)
#define PSP_FCB1 0x5C         // the first FCB, filled from the command line
#define PSP_FCB2 0x6C         // the second FCB
#define PSP_TAIL_LENGTH 0x80  // byte: length of the command tail
#define PSP_TAIL_TEXT 0x81    // the tail's text, closed by a CR
#define PSP_COM_ORIGIN 0x100  // where DOS loads a .COM's image and enters it

#define PSP_SIGNATURE 0x20CD  // PSP_INT20 read as a word
