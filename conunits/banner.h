// The program banner that opens every run of UARTSET: all of it is built
// when the program is, so this header is the whole unit.
#pragma once

#include "conunits/bounded_text.h"
#include "conunits/console.h"

// The pieces' characters one after another, as one text, when the program
// is built; more than a text's 255 characters do not compile.
template <unsigned... N>
consteval auto JoinTexts(const Literal<N>&... pieces) {
  constexpr unsigned kLength = ((N - 1) + ...);
  char text[kLength + 1] = {};
  unsigned at = 0;
  const uint8_t* all[] = {pieces.data...};
  for (const uint8_t* piece : all) {
    for (unsigned i = 0; i < piece[0]; ++i) text[at++] = static_cast<char>(piece[1 + i]);
  }
  return Literal<kLength + 1>(text);
}

// Six lines: an empty line; name, description, version and date; the
// copyright line from `FirstYear` to 91; the contact line; two empty lines.
// The texts are known when the program is built, so the two lines they
// stand on are joined then and each is written as one text, not as pieces.
template <Literal Name, Literal Description, Literal Version, Literal Date, Literal FirstYear>
void ShowBanner() {
  WriteLines(Lines<"",
                   JoinTexts(Name, Literal(" - "), Description, Literal(" Version "), Version,
                             Literal(", "), Date),
                   JoinTexts(Literal("Copyright (C) "), FirstYear, Literal("-91 dosmaint")),
                   "Bug reports and comments: the dosmaint project", "", "">);
}
