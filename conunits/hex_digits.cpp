// One digit table for the settings report and the fatal-error report.
#include "conunits/hex_digits.h"

// Out of line: one copy serves both reports. The highest nibble is each
// digit in turn, shifted out to the top: 16-bit shifts alone.
void HexDigits(uint16_t value, uint8_t* out) {
  for (uint8_t n = 4; n != 0; --n) {
    *out++ = "0123456789ABCDEF"[value >> 12];
    value = static_cast<uint16_t>(value << 4);
  }
}
