// DOS EXEC for the helpers that start a program (see exec_program.h).
#include "tests/dos/helpers/exec_program.h"

#include "platform/psp.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"

namespace helpers {
namespace {

constexpr uint16_t kExec = 0x4B00;

struct [[gnu::packed]] ExecBlock {
  uint16_t environment;  // 0: a copy of this program's
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

char path[80];
uint8_t tail[128];
ExecBlock block;

}  // namespace

bool TakeProgram(const char* word) {
  for (int i = 0; word[i]; ++i) {
    if (i == sizeof path - 1) return false;
    path[i] = word[i];
  }
  uint8_t length;
  const char* rest = RestOfTail(&length);
  tail[0] = length;
  for (uint8_t i = 0; i < length; ++i) tail[1 + i] = rest[i];
  tail[1 + length] = '\r';
  uint16_t ds = DataSegment();
  // This helper's own FCBs, passed on.
  block = {0, Near(tail), ds, PSP_FCB1, ds, PSP_FCB2, ds};
  return true;
}

// DS:DX the path, ES:BX the parameter block. DOS 2 loses SS:SP here: the
// glove box puts them back.
bool ExecProgram() {
  Regs regs{.ax = kExec, .bx = Near(&block), .dx = Near(path)};
  DosCall(regs);
  return !regs.Carry();
}

}  // namespace helpers
