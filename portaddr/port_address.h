// UARTSET's command: adds COM1 to COM4 to the BIOS data area's serial-port
// entries and reports the settings before and after.
#pragma once

#include <stdint.h>

#include "conunits/bounded_text.h"

// Exit codes of the command.
constexpr uint8_t kExitDone = 0;
constexpr uint8_t kExitInvalidPort = 2;
constexpr uint8_t kExitPreviousPortMissing = 3;

struct PortAndAddress {
  BoundedText<4> port;
  BoundedText<4> address;
};

// The first two argument items not beginning with '/', each cut to 4.
PortAndAddress PickPortAndAddress();

// `nibble` is the equipment byte AND 0Fh: twice the port count plus bit 0.
void ShowSettings(uint16_t nibble, TextRef title);
[[noreturn]] void ShowUsage(uint16_t nibble);

BoundedText<4> HexWord(uint16_t value);
// Upper-cases `text` in place; any character converts, wrapping at 16 bits.
uint16_t HexToWord(BoundedText<4>& text);

// The install rule of port `index` (0 for COM1): previous-port check, count
// change on `snapshot`, address write. Returns the changed snapshot; ends
// the run with exit code 3 when the previous port is missing.
uint8_t ApplyInstallRule(uint8_t index, uint16_t nibble, uint8_t snapshot, uint16_t address);

// The main sequence, from the banner to the exit code.
[[noreturn]] void RunPortAddressCommand();
