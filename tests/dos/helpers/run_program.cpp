// RUNPROG [/M paragraphs] [/B] [/C] [/K] [/G] [/V] [/F length fill] PROGRAM [tail]:
// runs a program through DOS (INT 21h AX=4B00h) and prints "EXIT nn" with
// its exit code (AH=4Dh), or "EXEC FAILED" when DOS did not start it.
//
// /M hhhh gives the program a block of exactly hhhh paragraphs (hexadecimal;
//   memory_layout.cpp):
//   RUNPROG takes all free memory and frees, in this order, a hole for the
//   program's copy of the environment, a one-paragraph block of its own, the
//   program's hole and, behind it, a guard block of up to 1000h paragraphs
//   of its own; EXEC puts the environment into the first hole and the
//   program into the largest, the second.
// /G (with /M) fills the guard block with a pattern, and after the run
//   prints one line before the EXIT line:
//     "GRANT gggg GUARD OK CHAIN OK"
//   gggg: the program's PSP:02h minus its PSP segment, the grant it saw
//   ("----" when no program's PSP is found in its hole); GUARD: every byte
//   of the guard block and its header is as it was (else "BAD" and the
//   first and last bytes changed, counted from the PSP: "BAD 0FFDE-0FFF9");
//   CHAIN: DOS's memory chain still runs from its first block (INT 21h
//   AH=52h) through 'M' blocks to a 'Z' block (else "BAD"). DOSBox puts a
//   .COM's stack at PSP:FFFEh whatever its block and writes PSP:FFFAh-FFFFh
//   itself before the program starts: those six bytes are left out.
// /B makes every BIOS set-cursor call (INT 10h AH=02h) raise INT 1Bh first,
//   as if Ctrl-Break had been pressed: with DS=0040h, as the BIOS keyboard
//   interrupt raises it; /C raises INT 23h (Ctrl-C) instead, with the
//   caller's registers, as DOS does.
// /K puts a key (x) in the BIOS keyboard buffer first.
// /V prints, before the EXIT line, the Ctrl-Break and Ctrl-C vectors as the
//   program left them when it called INT 21h AH=4Ch itself:
//     "AT EXIT 1B ssss:oooo 23 ssss:oooo"
//   ("AT EXIT NONE" when it ended otherwise). DOS puts INT 23h back from the
//   PSP after the end, so only this shows a handler the program left behind.
// /F hh cc lengthens the program's tail to hh characters (hexadecimal, at
//   most 7F): its text, blanks at the end dropped, then copies of the
//   character cc (hexadecimal). A tail longer than RUNPROG's own can carry:
//   "/F 7F 2F" and no tail gives 127 slashes.
// Anything else, a missing PROGRAM or a path of more than 79 characters
// prints the usage line and ends with exit code 1.
#include <stdint.h>

#include "platform/platform.h"
#include "tests/dos/helpers/exec_program.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"
#include "tests/dos/helpers/memory_layout.h"

extern "C" void BreakOnCursorHook();  // run_program_hook.asm
extern "C" void CtrlCOnCursorHook();
extern "C" uint16_t break_hook_next[2];  // the INT 10h vector they chain to
extern "C" void ExitVectorsHook();
extern "C" uint16_t exit_hook_next[2];  // the INT 21h vector it chains to
extern "C" uint16_t exit_vectors[4];    // 1Bh and 23h at AH=4Ch: offset, segment each
extern "C" uint8_t exit_seen;

namespace {

const uint16_t kVideoVector = 0x10;
const uint16_t kDosVector = 0x21;
const uint8_t kGetReturnCode = 0x4D;
const uint8_t kStoreKey = 0x05;
const uint16_t kKeyX = 0x2D78;  // scan code 2Dh, character 'x'

const char kUsage[] =
    "RUNPROG: usage: RUNPROG [/M paragraphs] [/B] [/C] [/K] [/G] [/V] [/F length fill] PROGRAM "
    "[tail]\r\n";

// INT 16h AH=05h: store a keystroke (CH scan code, CL character).
void StoreKey(uint16_t key) {
  helpers::Regs regs(kStoreKey << 8);
  regs.cx = key;
  helpers::IntCall(helpers::kKeyboardInterrupt, regs);
}

[[noreturn]] void Fail(const char* text) {
  helpers::PutText(text);
  helpers::Flush();
  platform::Terminate(1);
}

// EXEC and its exit code: -1 when DOS could not start the program.
int Exec() {
  if (!helpers::ExecProgram()) return -1;
  helpers::Regs regs(kGetReturnCode << 8);
  helpers::DosCall(regs);
  return regs.Al();
}

// One to four hexadecimal digits, else the usage line.
uint16_t ParseNumber(const char* word) {
  int n = 0;
  for (; word && word[n]; ++n) {
    char c = word[n] | 0x20;  // lower case
    if (n == 4 || !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) Fail(kUsage);
  }
  if (n == 0) Fail(kUsage);
  return helpers::ParseHex(word);
}

// Points `vector` at segment:offset, with interrupts off between its two
// words: an interrupt between them would jump through half of each.
void SetVector(uint16_t vector, uint16_t offset, uint16_t segment) {
  helpers::InterruptsOff();
  platform::FarWrite16(0, vector * 4, offset);
  platform::FarWrite16(0, vector * 4 + 2, segment);
  helpers::InterruptsOn();
}

uint16_t Offset(void (*hook)()) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(hook));
}

void PutVector(uint8_t vector, const uint16_t* cell) {
  helpers::PutText(" ");
  helpers::PutHex(vector, 2);
  helpers::PutText(" ");
  helpers::PutHex(cell[1], 4);
  helpers::PutText(":");
  helpers::PutHex(cell[0], 4);
}

}  // namespace

void ProgramMain() {
  const char* word = helpers::NextWord();
  void (*hook)() = nullptr;
  uint16_t paragraphs = 0;
  uint16_t pad_length = 0;
  char fill = 0;
  bool guard = false;
  bool exit_vectors_wanted = false;
  while (word && word[0] == '/') {
    char option = word[2] ? 0 : static_cast<char>(word[1] & ~0x20);  // upper case
    if (option == 'B') {
      hook = &BreakOnCursorHook;
    } else if (option == 'C') {
      hook = &CtrlCOnCursorHook;
    } else if (option == 'K') {
      StoreKey(kKeyX);
    } else if (option == 'G') {
      guard = true;
    } else if (option == 'V') {
      exit_vectors_wanted = true;
    } else if (option == 'F') {
      pad_length = ParseNumber(helpers::NextWord());
      fill = static_cast<char>(ParseNumber(helpers::NextWord()));
      if (pad_length == 0 || fill == 0) Fail(kUsage);
    } else if (option == 'M') {
      paragraphs = ParseNumber(helpers::NextWord());
      if (paragraphs == 0) Fail(kUsage);
    } else {
      Fail(kUsage);
    }
    word = helpers::NextWord();
  }
  if (!word || (guard && !paragraphs)) Fail(kUsage);
  if (!helpers::TakeProgram(word)) Fail(kUsage);
  if (pad_length && !helpers::PadTail(pad_length, fill)) Fail(kUsage);

  uint16_t ds = helpers::DataSegment();
  helpers::ResizeBlock(ds, helpers::ProgramParagraphs());
  helpers::Layout layout{};
  if (paragraphs) layout = helpers::Arrange(paragraphs);
  if (guard) helpers::FillGuard(layout);

  uint16_t old_offset = platform::FarRead16(0, kVideoVector * 4);
  uint16_t old_segment = platform::FarRead16(0, kVideoVector * 4 + 2);
  if (hook) {
    break_hook_next[0] = old_offset;
    break_hook_next[1] = old_segment;
    SetVector(kVideoVector, Offset(hook), ds);
  }
  if (exit_vectors_wanted) {
    exit_hook_next[0] = platform::FarRead16(0, kDosVector * 4);
    exit_hook_next[1] = platform::FarRead16(0, kDosVector * 4 + 2);
    SetVector(kDosVector, Offset(&ExitVectorsHook), ds);
  }
  int code = Exec();
  if (exit_vectors_wanted) SetVector(kDosVector, exit_hook_next[0], exit_hook_next[1]);
  if (hook) SetVector(kVideoVector, old_offset, old_segment);
  if (guard) helpers::ReportMemory(layout);
  if (exit_vectors_wanted) {
    helpers::PutText("AT EXIT");
    if (exit_seen) {
      PutVector(0x1B, exit_vectors);
      PutVector(0x23, exit_vectors + 2);
    } else {
      helpers::PutText(" NONE");
    }
    helpers::PutText("\r\n");
  }
  if (code < 0) {
    helpers::PutText("EXEC FAILED");
  } else {
    helpers::PutText("EXIT ");
    helpers::PutHex(static_cast<uint16_t>(code), 2);
  }
  helpers::PutText("\r\n");
  helpers::Flush();
  platform::Terminate(0);
}
