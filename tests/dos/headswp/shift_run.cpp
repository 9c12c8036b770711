// SHIFTRUN count step PROGRAM [tail]: runs PROGRAM (through INT 21h
// AX=4B00h) `count` times, each run loaded `step` paragraphs (hex) higher
// than the one before, so that a sweep walks its data across memory. Each
// run's standard output goes to NUL; for each run it prints
// "SHIFT pppp BUFFER ssss:oooo READS nnnn OTHER nnnn FAILED nnnn AH xx":
// the shift in paragraphs, the buffer of the first floppy read, the reads,
// those into another buffer, those the BIOS refused and the last refusal's
// status (shift_run_hook.asm counts them), or "SHIFT pppp EXEC FAILED".
#include <stdint.h>

#include "platform/platform.h"
#include "tests/dos/helpers/exec_program.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"

extern "C" void ShiftRunHook();  // shift_run_hook.asm
extern "C" uint16_t shift_next[2], shift_buffer[2], shift_reads, shift_other_buffers, shift_failed;
extern "C" uint8_t shift_status;

namespace {

const uint16_t kDiskVector = 0x13;
const uint8_t kResizeBlock = 0x4A;
const uint16_t kOpenReadWrite = 0x3D02;
const uint8_t kDuplicate = 0x45;
const uint8_t kForceDuplicate = 0x46;
const uint16_t kStdout = 1;

const char kNul[] = "NUL";

// INT 21h with AX, BX, CX and DS:DX; returns AX, or -1 when CF is set.
int32_t DosAx(uint16_t ax, uint16_t bx, uint16_t cx, const char* dx = 0) {
  helpers::Regs regs(ax);
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = helpers::Near(dx);
  helpers::DosCall(regs);
  return regs.Carry() ? -1 : regs.ax;
}

void SetVector(uint16_t offset, uint16_t segment) {
  helpers::InterruptsOff();
  platform::FarWrite16(0, kDiskVector * 4, offset);
  platform::FarWrite16(0, kDiskVector * 4 + 2, segment);
  helpers::InterruptsOn();
}

// Standard output for the runs: NUL, with this program's own kept aside.
int32_t nul = -1, own_output = -1;

void OpenNul() {
  nul = DosAx(kOpenReadWrite, 0, 0, kNul);
  own_output = DosAx(kDuplicate << 8, kStdout, 0);
}

// One run with standard output on NUL; false when EXEC failed.
bool RunQuietly() {
  bool quiet = nul >= 0 && own_output >= 0;
  if (quiet) DosAx(kForceDuplicate << 8, static_cast<uint16_t>(nul), kStdout);
  bool started = helpers::ExecProgram();
  if (quiet) DosAx(kForceDuplicate << 8, static_cast<uint16_t>(own_output), kStdout);
  return started;
}

void PutField(const char* name, uint16_t value, int digits) {
  helpers::PutText(name);
  helpers::PutHex(value, digits);
}

}  // namespace

void ProgramMain() {
  const char* word = helpers::NextWord();
  uint16_t count = word ? helpers::ParseHex(word) : 0;
  word = helpers::NextWord();
  uint16_t step = word ? helpers::ParseHex(word) : 0;
  word = helpers::NextWord();
  if (!word) {
    helpers::PutText("Usage: SHIFTRUN count step PROGRAM [tail]\r\n");
    helpers::Flush();
    platform::Terminate(1);
  }
  if (!helpers::TakeProgram(word)) {
    helpers::PutText("SHIFTRUN: a PROGRAM path of at most 79 characters\r\n");
    helpers::Flush();
    platform::Terminate(1);
  }
  uint16_t ds = helpers::DataSegment();
  uint16_t own = helpers::ProgramParagraphs();

  shift_next[0] = platform::FarRead16(0, kDiskVector * 4);
  shift_next[1] = platform::FarRead16(0, kDiskVector * 4 + 2);
  SetVector(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&ShiftRunHook)), ds);
  OpenNul();
  for (uint16_t run = 0; run < count; ++run) {
    // Growing this program's own block moves the free memory after it, and
    // so the next program, up by the shift.
    uint16_t shift = static_cast<uint16_t>(run * step);
    PutField("SHIFT ", shift, 4);
    if (DosAx(kResizeBlock << 8, static_cast<uint16_t>(own + shift), 0) < 0) {
      helpers::PutText(" NO MEMORY\r\n");
      break;
    }
    shift_reads = shift_other_buffers = shift_failed = 0;
    shift_status = 0;
    shift_buffer[0] = shift_buffer[1] = 0;
    if (!RunQuietly()) {
      helpers::PutText(" EXEC FAILED\r\n");
      continue;
    }
    PutField(" BUFFER ", shift_buffer[1], 4);
    PutField(":", shift_buffer[0], 4);
    PutField(" READS ", shift_reads, 4);
    PutField(" OTHER ", shift_other_buffers, 4);
    PutField(" FAILED ", shift_failed, 4);
    PutField(" AH ", shift_status, 2);
    helpers::PutText("\r\n");
  }
  SetVector(shift_next[0], shift_next[1]);
  helpers::Flush();
  platform::Terminate(0);
}
