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

// Once the list is built, `cursor` is the item NextArg returns next.
struct ArgList {
  ArgItem* head;
  ArgItem* cursor;
};

extern ArgList arg_list;

// Cuts every parameter of the command tail, a maximal run of bytes above
// 32, into items, in order.
void BuildArgList();
// Appends the pieces of every parameter, a maximal run of bytes above 32,
// of the characters from `at` up to `end`, read where they lie; no
// parameter gives no piece.
void SplitParams(const uint8_t* at, const uint8_t* end);
// Appends one item holding the first 79 of the `length` characters at
// `chars`, 1 to 255, a first '-' read as '/', to the list that
// BuildArgList started. A full heap is fatal error 203, raised here.
// `length` in 16 bits, as the pointer difference that SplitParams passes:
// a byte of it would keep that loop's pointer out of a register.
void AppendArg(const uint8_t* chars, uint16_t length);

// The items' texts in order; empty texts once the items run out.
TextRef FirstArg();
TextRef NextArg();
