// Between the tests' std::string and the programs' texts.
#pragma once

#include <string>

#include "conunits/bounded_text.h"

inline std::string Str(TextRef text) {
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// At most 255 characters, as every text of the programs.
inline BoundedText<255> Bounded(const std::string& text) {
  BoundedText<255> bounded;
  StoreChars(bounded.data, 255, reinterpret_cast<const uint8_t*>(text.data()),
             static_cast<uint8_t>(text.size() > 255 ? 255 : text.size()));
  return bounded;
}
