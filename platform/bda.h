// The cells of the BIOS data area (segment 0040h) that the programs, the DOS
// test helpers and the in-memory PC use, as offsets in that segment. Words
// are low byte first.
#pragma once

#include <stdint.h>

constexpr uint16_t kBiosDataSegment = 0x0040;

constexpr uint16_t kBdaComTable = 0x00;       // 40:00, four words, COM1 to COM4
constexpr uint16_t kBdaEquipmentWord = 0x10;  // 40:10, word
constexpr uint16_t kBdaEquipmentByte = 0x11;  // 40:11, its high byte: serial count in bits 1-3
constexpr uint16_t kBdaKeyboardHead = 0x1A;   // 40:1A, word: offset of the next key
constexpr uint16_t kBdaKeyboardTail = 0x1C;   // 40:1C, word: offset of the next free slot
constexpr uint16_t kBdaVideoMode = 0x49;      // 40:49, byte; bit 7 may be set
constexpr uint16_t kBdaColumns = 0x4A;        // 40:4A, word
constexpr uint16_t kBdaPageSize = 0x4C;       // 40:4C, word: bytes of one display page
constexpr uint16_t kBdaCursorColumn = 0x50;   // 40:50, byte, page 0
constexpr uint16_t kBdaCursorRow = 0x51;      // 40:51, byte, page 0
constexpr uint16_t kBdaCrtcBase = 0x63;       // 40:63, word: 3B4h mono, 3D4h colour
constexpr uint16_t kBdaLastRow = 0x84;        // 40:84, byte: rows minus one; 0 on old BIOSes

constexpr uint16_t kMonochromeTextSegment = 0xB000;
constexpr uint16_t kColourTextSegment = 0xB800;

// The segment of the text video memory of `video_mode` (the data area's byte,
// bit 7 included): the monochrome adapter's for mode 7, the colour one's for
// every other mode.
inline uint16_t TextSegment(uint8_t video_mode) {
  return (video_mode & 0x7F) == 7 ? kMonochromeTextSegment : kColourTextSegment;
}
