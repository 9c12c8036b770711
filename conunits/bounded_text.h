// Length-counted texts with a fixed maximum: storing a longer text keeps its
// first characters. Built for 16-bit DOS too, so no library, heap or virtuals.
#pragma once

#include <stdint.h>

// Characters held elsewhere (a literal, an argument item, the command tail).
struct TextRef {
  const char* chars;
  uint16_t length;
};

// A literal as a TextRef, its length counted at compile time.
template <unsigned N>
constexpr TextRef Text(const char (&literal)[N]) {
  return {literal, N - 1};
}

// Copies up to `max` characters of `text` to `to`; returns how many it copied.
// One out-of-line copy serves every width.
uint8_t StoreText(char* to, uint8_t max, TextRef text);

template <uint8_t Max>
struct BoundedText {
  uint8_t length = 0;
  char chars[Max];

  void Assign(TextRef text) { length = StoreText(chars, Max, text); }
  TextRef Ref() const { return {chars, length}; }
};
