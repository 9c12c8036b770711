// The command line cut into argument items once at start-up, then handed
// out one at a time. A '/' after a parameter's first character starts a new
// item, and a leading '-' reads as '/'.
#pragma once

#include <stdint.h>

#include "conunits/bounded_text.h"

struct ArgItem {
  BoundedText<79> text;
  ArgItem* next;
};

// While the list is built `cursor` is the last item; afterwards it is the
// item NextArg returns next.
struct ArgList {
  ArgItem* head;
  ArgItem* cursor;
};

extern constinit ArgList arg_list;

// The command tail's parameters: maximal runs of bytes above 32.
uint8_t ParamCount();
BoundedText<255> ParamStr(uint8_t index);  // index from 1; empty when there is none

// Cuts every parameter into items, in order.
void BuildArgList();
// Appends the pieces of one parameter; an empty text has none.
void SplitParam(TextRef param);
// Appends one item holding the first 79 characters of `text`.
void AppendArg(TextRef text);

// Empty texts once the items run out.
TextRef FirstArg();
TextRef NextArg();
