// DOS EXEC for the helpers that start a program (see exec_program.h).
#include "tests/dos/helpers/exec_program.h"

#include "platform/psp.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"

namespace helpers {
namespace {

const uint16_t kExec = 0x4B00;

struct ExecBlock {
  uint16_t environment;  // 0: a copy of this program's
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

// DOS reads seven words, with no gap between them.
static_assert(sizeof(ExecBlock) == 14, "ExecBlock is seven words");

const uint8_t kTailMax = 127;  // PSP:81h to PSP:FFh

char path[80];
uint8_t tail[1 + kTailMax + 1];  // the length, the text, CR (beyond the PSP's area when full)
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
  block.environment = 0;
  block.tail_offset = Near(tail);
  block.tail_segment = ds;
  block.fcb1_offset = PSP_FCB1;
  block.fcb1_segment = ds;
  block.fcb2_offset = PSP_FCB2;
  block.fcb2_segment = ds;
  return true;
}

bool PadTail(uint16_t length, char fill) {
  if (length > kTailMax) return false;
  // FreeCOM keeps the blank before a redirection ("RUNPROG ... > OUT"),
  // DOSBox drops it: the fill follows the text either way.
  while (tail[0] != 0 && tail[tail[0]] == ' ') --tail[0];
  for (; tail[0] < length; ++tail[0]) tail[1 + tail[0]] = static_cast<uint8_t>(fill);
  tail[1 + length] = '\r';
  return true;
}

// DS:DX the path, ES:BX the parameter block. DOS 2 loses SS:SP here: the
// glove box puts them back.
bool ExecProgram() {
  Regs regs(kExec);
  regs.bx = Near(&block);
  regs.dx = Near(path);
  DosCall(regs);
  return !regs.Carry();
}

}  // namespace helpers
