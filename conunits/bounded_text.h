// Length-counted texts with a fixed maximum: storing a longer text keeps its
// first characters. Built for 16-bit DOS too, so no library, heap or virtuals.
#pragma once

#include <stdint.h>

// A text is passed as the address of its length byte; the characters follow.
// Bounded texts and literals are laid out this way, so one register carries
// any of them.
using TextRef = const uint8_t*;

// Copies up to `max` of the `length` characters at `chars` behind `to`'s
// length byte, and sets it. One out-of-line copy serves every width.
void StoreChars(uint8_t* to, uint8_t max, const uint8_t* chars, uint8_t length);

template <uint8_t Max>
struct BoundedText {
  uint8_t data[Max + 1];  // the length, then the characters

  constexpr BoundedText() { data[0] = 0; }
  uint8_t Length() const { return data[0]; }
  uint8_t& operator[](uint8_t i) { return data[1 + i]; }  // i from 0
  uint8_t operator[](uint8_t i) const { return data[1 + i]; }
  TextRef Ref() const { return data; }
  void Assign(TextRef text) { StoreChars(data, Max, text + 1, text[0]); }
};

// A literal laid out as a text, built at compile time.
template <unsigned N>
struct Literal {
  static_assert(N <= 256, "a text holds at most 255 characters");
  uint8_t data[N];

  consteval Literal(const char (&text)[N]) : data{} {
    data[0] = N - 1;
    for (unsigned i = 0; i + 1 < N; ++i) data[i + 1] = static_cast<uint8_t>(text[i]);
  }
};

// Lit<"text">: the text of a literal, kept once in read-only data.
template <Literal L>
inline constexpr TextRef Lit = L.data;

// Texts one after another behind a count of them, built at compile time.
template <Literal... L>
struct PackedTexts {
  uint8_t data[1 + (sizeof(L.data) + ...)];

  consteval PackedTexts() : data{} {
    data[0] = sizeof...(L);
    unsigned at = 1;
    const uint8_t* all[] = {L.data...};
    for (const uint8_t* text : all) {
      for (unsigned i = 0; i <= text[0]; ++i) data[at++] = text[i];
    }
  }
};

template <Literal... L>
inline constexpr PackedTexts<L...> kPackedTexts{};

// Lines<"a", "", "b">: the texts, kept once in read-only data.
template <Literal... L>
inline constexpr const uint8_t* Lines = kPackedTexts<L...>.data;
