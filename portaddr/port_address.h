// UARTSET's command: adds COM1 to COM4 to the BIOS data area's serial-port
// entries and reports the settings before and after.
#pragma once

#include <stdint.h>

#include "conunits/bounded_text.h"

struct PortAndAddress {
  BoundedText<4> port;
  BoundedText<4> address;
};

// The first two argument items not beginning with '/', each cut to 4.
void PickPortAndAddress(PortAndAddress& picked);

// Upper-cases `text` in place; any character converts, wrapping at 16 bits.
uint16_t HexToWord(BoundedText<4>& text);

// The main sequence, from the banner to the exit code, which it returns:
// every way the run ends leaves through the program's one end.
[[nodiscard]] uint8_t RunPortAddressCommand();
