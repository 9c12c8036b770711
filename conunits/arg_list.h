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

// Cuts every parameter of the command tail, a maximal run of bytes above
// 32, into items, in order.
void BuildArgList();
// Appends the pieces of the characters from `param` up to `end`, read where
// they lie; no characters give no piece.
void SplitParam(const uint8_t* param, const uint8_t* end);
// Appends one item holding the first 79 of the `length` characters at
// `chars`.
void AppendArg(const uint8_t* chars, uint8_t length);

// Empty texts once the items run out.
TextRef FirstArg();
TextRef NextArg();
