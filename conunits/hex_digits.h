// Four-digit hexadecimal numbers, as UARTSET shows addresses and places.
#pragma once

#include <stdint.h>

// Four upper-case hexadecimal digits of `value`, highest first, into `out`.
void HexDigits(uint16_t value, uint8_t* out);
