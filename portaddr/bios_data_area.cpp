// Plain memory accesses in segment 0040h; no BIOS service is involved.
#include "portaddr/bios_data_area.h"

#include "platform/platform.h"

uint16_t ReadComAddress(uint16_t entry) {
  return platform::FarRead16(kBiosDataSegment, static_cast<uint16_t>(kBdaComTable + 2 * entry));
}

void WriteComAddress(uint16_t entry, uint16_t address) {
  platform::FarWrite16(kBiosDataSegment, static_cast<uint16_t>(kBdaComTable + 2 * entry), address);
}

uint8_t ReadEquipmentByte() {
  return platform::FarRead8(kBiosDataSegment, kBdaEquipmentByte);
}

void WriteEquipmentByte(uint8_t value) {
  platform::FarWrite8(kBiosDataSegment, kBdaEquipmentByte, value);
}
