// One digit table for the settings report and the fatal-error report.
#include "conunits/hex_digits.h"

// Out of line: one copy serves both reports. The rotation keeps the
// arithmetic in 16 bits and brings each digit to the low nibble in turn.
void HexDigits(uint16_t value, uint8_t* out) {
  for (uint8_t n = 4; n != 0; --n) {
    value = static_cast<uint16_t>(value << 4 | value >> 12);
    *out++ = "0123456789ABCDEF"[value & 0xF];
  }
}
