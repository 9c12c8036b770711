// The serial-port cells of the BIOS data area: the COM address table and the
// equipment byte whose bits 1-3 count the serial ports.
#pragma once

#include <stdint.h>

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBdaComTable = 0x00;       // 40:00, four words, COM1 to COM4
constexpr uint16_t kBdaEquipmentByte = 0x11;  // 40:11, high byte of the equipment word

uint16_t ReadComAddress(uint8_t entry);
void WriteComAddress(uint8_t entry, uint16_t address);
uint8_t ReadEquipmentByte();
void WriteEquipmentByte(uint8_t value);
