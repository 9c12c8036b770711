// INT13REC I: stays resident and logs every INT 13h call. INT13REC D: prints
// the log of the resident copy, one line "AX CX DX ES BX" (hex) a call, then
// "END nnnn" with the count.
#include <stdint.h>

#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"

extern "C" void Int13Hook();                 // int13_hook.asm
extern "C" uint16_t int13_next[2];           // the INT 13h vector it chains to
extern "C" const char int13_resident_end[];  // the end of the log, and of what stays

// DOS's InDOS flag (offset, segment): the hook leaves out calls made while
// it is set, DOS's own reads of its drives.
extern "C" uint16_t int13_indos[2];

namespace {

const uint16_t kDiskVector = 0x13;
const uint16_t kQuery = 0xFE52;
const uint16_t kAnswer = 0x5243;
const uint16_t kEntryWords = 5;
const uint8_t kKeepResident = 0x31;
const uint8_t kGetInDosFlag = 0x34;

void Install() {
  uint16_t ds = helpers::DataSegment();
  // INT 21h AH=34h: ES:BX is DOS's InDOS flag, which the hook reads
  helpers::Regs regs(kGetInDosFlag << 8);
  helpers::DosCall(regs);
  int13_indos[0] = regs.bx;
  int13_indos[1] = regs.es;
  int13_next[0] = platform::FarRead16(0, kDiskVector * 4);
  int13_next[1] = platform::FarRead16(0, kDiskVector * 4 + 2);
  helpers::InterruptsOff();
  platform::FarWrite16(0, kDiskVector * 4,
                       static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&Int13Hook)));
  platform::FarWrite16(0, kDiskVector * 4 + 2, ds);
  helpers::InterruptsOn();
  // INT 21h AH=31h: keep the program up to its log, exit code 0; DOS does
  // not come back
  regs = helpers::Regs(kKeepResident << 8);
  regs.dx = static_cast<uint16_t>((reinterpret_cast<uintptr_t>(int13_resident_end) + 15) / 16);
  helpers::DosCall(regs);
}

void Dump() {
  helpers::Regs regs(kQuery);
  helpers::IntCall(helpers::kDiskInterrupt, regs);
  if (regs.ax != kAnswer) {
    helpers::PutText("INT13REC: not installed\r\n");
    helpers::Flush();
    platform::Terminate(1);
  }
  uint16_t segment = regs.es;
  uint16_t count = platform::FarRead16(segment, regs.bx);
  for (uint16_t i = 0; i < count; ++i) {
    for (uint16_t w = 0; w < kEntryWords; ++w) {
      uint16_t at = static_cast<uint16_t>(regs.bx + 2 + (i * kEntryWords + w) * 2);
      helpers::PutHex(platform::FarRead16(segment, at), 4);
      helpers::PutText(w + 1 < kEntryWords ? " " : "\r\n");
    }
  }
  helpers::PutText("END ");
  helpers::PutHex(count, 4);
  helpers::PutText("\r\n");
  helpers::Flush();
  platform::Terminate(0);
}

}  // namespace

void ProgramMain() {
  const char* word = helpers::NextWord();
  if (word && word[0] == 'I') Install();
  if (word && word[0] == 'D') Dump();
  helpers::PutText("Usage: INT13REC I | D\r\n");
  helpers::Flush();
  platform::Terminate(1);
}
