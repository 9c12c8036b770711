// The serial-port cells of the BIOS data area: the COM address table and the
// equipment byte whose bits 1-3 count the serial ports.
#pragma once

#include <stdint.h>

#include "platform/bda.h"

uint16_t ReadComAddress(uint16_t entry);
void WriteComAddress(uint16_t entry, uint16_t address);
uint8_t ReadEquipmentByte();
void WriteEquipmentByte(uint8_t value);
