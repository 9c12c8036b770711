// BDADUMP: prints the serial cells of the BIOS data area and the Ctrl-Break
// and Ctrl-C vectors and the keyboard buffer's head and tail, as
// "COM 03F8 02F8 0000 0000 EQ D4 1B ssss:oooo 23 ssss:oooo KB 001E 001E".
#include "platform/bda.h"
#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"

namespace {

void PutVector(uint8_t vector) {
  helpers::PutText(" ");
  helpers::PutHex(vector, 2);
  helpers::PutText(" ");
  helpers::PutHex(platform::FarRead16(0, vector * 4 + 2), 4);
  helpers::PutText(":");
  helpers::PutHex(platform::FarRead16(0, vector * 4), 4);
}

}  // namespace

void ProgramMain() {
  helpers::PutText("COM");
  for (uint16_t entry = 0; entry < 4; ++entry) {
    helpers::PutText(" ");
    helpers::PutHex(platform::FarRead16(kBiosDataSegment, kBdaComTable + entry * 2), 4);
  }
  helpers::PutText(" EQ ");
  helpers::PutHex(platform::FarRead8(kBiosDataSegment, kBdaEquipmentByte), 2);
  PutVector(0x1B);
  PutVector(0x23);
  helpers::PutText(" KB ");
  helpers::PutHex(platform::FarRead16(kBiosDataSegment, kBdaKeyboardHead), 4);
  helpers::PutText(" ");
  helpers::PutHex(platform::FarRead16(kBiosDataSegment, kBdaKeyboardTail), 4);
  helpers::PutText("\r\n");
  helpers::Flush();
  platform::Terminate(0);
}
