// INT 13h register encodings and the DMA-safe place of the sector buffer.
#pragma once

#include <stdint.h>

namespace headclean {

// After AH=08h, CX holds the highest cylinder (CH, bits 8-9 in CL bits 6-7)
// and the highest sector (CL bits 0-5).
inline uint16_t HighestCylinder(uint16_t cx) {
  return static_cast<uint16_t>((cx >> 8) | (cx & 0xC0) << 2);
}
// The low 8 bits of HighestCylinder(cx), all that a byte keeps: CH, as
// bits 8-9 of the cylinder (CL bits 6-7) lie above them.
inline uint8_t HighestCylinderLow8(uint16_t cx) {
  return static_cast<uint8_t>(cx >> 8);
}
// Highest cylinder and highest sector both 0: together they use every bit of
// CX, so CX is 0.
inline bool ReportsNoGeometry(uint16_t cx) {
  return cx == 0;
}

// CX for AH=02h: cylinder low 8 bits in CH, bits 8-9 in CL bits 6-7, sector
// in CL bits 0-5.
inline uint16_t PackCylinderSector(uint16_t cylinder, uint8_t sector) {
  uint16_t cx = cylinder;  // 16-bit steps throughout
  cx <<= 8;
  cx |= cylinder >> 2 & 0xC0;
  cx += sector & 0x3F;  // bits 0-5 are clear: the sum is the OR, one INC here
  return cx;
}
// PackCylinderSector of a cylinder below 256, whose bits 8-9 (CL bits 6-7)
// are 0: CH the cylinder, CL the sector.
inline uint16_t PackTrackSector(uint8_t track, uint8_t sector) {
  return static_cast<uint16_t>(track << 8 | (sector & 0x3F));
}
// DX for AH=02h: DH head, DL drive.
inline uint16_t PackHeadDrive(uint8_t head, uint8_t drive) {
  return static_cast<uint16_t>(head << 8 | drive);
}

// Floppy DMA cannot cross a 64 KiB physical boundary, and many BIOSes fail
// such a read before they seek. The buffer is one half of a reserve twice its
// size; at most one half can straddle a boundary.
constexpr uint16_t kSectorBufferSize = 1024;
constexpr uint16_t kSectorReserveSize = 2 * kSectorBufferSize;

// Offset within the reserve, whose first byte is at `reserve_linear`, of the
// half that lies within one 64 KiB page.
inline uint16_t SectorBufferOffset(uint32_t reserve_linear) {
  return (reserve_linear & 0xFFFF) > 0x10000 - kSectorBufferSize ? kSectorBufferSize : 0;
}

}  // namespace headclean
