// One digit table for the settings report and the fatal-error report.
#include "conunits/hex_digits.h"

void HexDigits(uint16_t value, uint8_t* out) {
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
}
