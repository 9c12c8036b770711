// The one copy behind every bounded text.
#include "conunits/bounded_text.h"

void StoreChars(uint8_t* to, uint8_t max, const uint8_t* chars, uint8_t length) {
  if (length > max) length = max;
  to[0] = length;
  // A library copy: on DOS one rep movsb in place, where a loop takes a
  // register pair.
  __builtin_memcpy(to + 1, chars, length);
}
