// The one copy loop behind every bounded text.
#include "conunits/bounded_text.h"

void StoreChars(uint8_t* to, uint8_t max, const uint8_t* chars, uint8_t length) {
  if (length > max) length = max;
  to[0] = length;
  for (uint8_t i = 0; i < length; ++i) to[1 + i] = chars[i];
}
