// Ctrl-Break and Ctrl-C in UARTSET take effect at the end of a line: every
// line is ended here.
#pragma once

#include "conunits/bounded_text.h"

// Ends the line with CR LF, then, if the break key was pressed, empties the
// keyboard buffer, writes ^C and a line end and ends the run with exit code
// 255.
void WriteLine();
void WriteLine(TextRef text);
