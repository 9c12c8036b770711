// The one copy loop behind every bounded text.
#include "conunits/bounded_text.h"

uint8_t StoreText(char* to, uint8_t max, TextRef text) {
  uint16_t count = text.length < max ? text.length : max;
  for (uint16_t i = 0; i < count; ++i) to[i] = text.chars[i];
  return static_cast<uint8_t>(count);
}
