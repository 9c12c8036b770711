// BIOSDISK P dd: INT 13h AH=08h (get drive parameters) for drive dd (hex),
// printed as "CF c AH xx BL xx CX xxxx DX xxxx" (BL: the drive type).
// BIOSDISK X dd: reads sector 1 of cylinder 0, head 0 of drive dd into a
// 512-byte buffer that crosses a 64 KiB boundary, printed as "CF c AH xx":
// floppy DMA cannot cross one, so a BIOS that drives it refuses the read.
#include <stdint.h>

#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"

namespace {

const uint16_t kGetParameters = 0x0800;
const uint16_t kReadOneSector = 0x0201;
const uint16_t kCylinder0Sector1 = 0x0001;
// The buffer starts this far below a 64 KiB boundary that lies beyond the
// program's own code and data, in the memory DOS granted it (a .COM gets
// the largest free block).
const uint32_t kBelowBoundary = 256;
const uint32_t kProgramSpan = 0x1000;

void PutResult(const helpers::Regs& regs) {
  helpers::PutText(regs.Carry() ? "CF 1 AH " : "CF 0 AH ");
  helpers::PutHex(regs.Ah(), 2);
}

void GetParameters(uint8_t drive) {
  helpers::Regs regs(kGetParameters);
  regs.dx = drive;
  helpers::IntCall(helpers::kDiskInterrupt, regs);
  PutResult(regs);
  helpers::PutText(" BL ");
  helpers::PutHex(regs.bx & 0xFF, 2);
  helpers::PutText(" CX ");
  helpers::PutHex(regs.cx, 4);
  helpers::PutText(" DX ");
  helpers::PutHex(regs.dx, 4);
}

void ReadAcrossBoundary(uint8_t drive) {
  uint32_t start = platform::LinearAddress(0) + kProgramSpan + kBelowBoundary;
  uint32_t buffer = ((start + 0xFFFF) & ~static_cast<uint32_t>(0xFFFF)) - kBelowBoundary;
  helpers::Regs regs(kReadOneSector);
  regs.bx = static_cast<uint16_t>(buffer & 0xF);
  regs.cx = kCylinder0Sector1;
  regs.dx = drive;
  regs.es = static_cast<uint16_t>(buffer >> 4);
  helpers::IntCall(helpers::kDiskInterrupt, regs);
  PutResult(regs);
}

}  // namespace

void ProgramMain() {
  const char* word = helpers::NextWord();
  char command = word ? word[0] : 0;
  const char* drive = helpers::NextWord();
  if ((command != 'P' && command != 'X') || !drive) {
    helpers::PutText("Usage: BIOSDISK P|X drive\r\n");
    helpers::Flush();
    platform::Terminate(1);
  }
  uint8_t number = static_cast<uint8_t>(helpers::ParseHex(drive));
  if (command == 'P') GetParameters(number);
  if (command == 'X') ReadAcrossBoundary(number);
  helpers::PutText("\r\n");
  helpers::Flush();
  platform::Terminate(0);
}
