// The serial-port cells of the BIOS data area: the COM address table and the
// equipment byte whose bits 1-3 count the serial ports. Plain memory
// accesses in segment 0040h, no BIOS service; inline, as each is a few
// instructions in place, fewer than a call's.
#pragma once

#include <stdint.h>

#include "platform/bda.h"
#include "platform/platform.h"

inline uint16_t ReadComAddress(uint16_t entry) {
  return platform::FarRead16(kBiosDataSegment, static_cast<uint16_t>(kBdaComTable + 2 * entry));
}

inline void WriteComAddress(uint16_t entry, uint16_t address) {
  platform::FarWrite16(kBiosDataSegment, static_cast<uint16_t>(kBdaComTable + 2 * entry), address);
}

inline uint8_t ReadEquipmentByte() {
  return platform::FarRead8(kBiosDataSegment, kBdaEquipmentByte);
}

inline void WriteEquipmentByte(uint8_t value) {
  platform::FarWrite8(kBiosDataSegment, kBdaEquipmentByte, value);
}
