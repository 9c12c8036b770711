// UARTSET's screen writer: text straight into video memory at the cursor.
#pragma once

#include "conunits/bounded_text.h"

// Reads the video state from the BIOS data area, switching a graphics display
// to 80 x 25 colour text first. Before any write.
void StartScreenWriter();

// Puts the characters on the screen at the cursor; the line stays open.
// CR goes to the first column, LF down one row; every other byte is a glyph.
void Write(TextRef text);
