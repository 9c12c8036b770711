// Length-counted texts with a fixed maximum: storing a longer text keeps its
// first characters. Built for 16-bit DOS too, so no library, heap or virtuals.
#pragma once

#include <stdint.h>

// A text is passed as the address of its length byte; the characters follow.
// Bounded texts are laid out this way, so one register carries any of them.
typedef const uint8_t* TextRef;

// Copies up to `max` of the `length` characters at `chars` behind `to`'s
// length byte, and sets it. One out-of-line copy serves every width.
void StoreChars(uint8_t* to, uint8_t max, const uint8_t* chars, uint8_t length);

// A plain aggregate: no constructor runs, so none has to be called, and a
// bounded text in zeroed memory is an empty one. Assign gives it a text.
template <uint8_t Max>
struct BoundedText {
  uint8_t data[Max + 1];  // the length, then the characters

  uint8_t Length() const { return data[0]; }
  uint8_t& operator[](uint8_t i) { return data[1 + i]; }  // i from 0
  uint8_t operator[](uint8_t i) const { return data[1 + i]; }
  TextRef Ref() const { return data; }
  void Assign(TextRef text) { StoreChars(data, Max, text + 1, text[0]); }
};
