// RUNPROG [/M paragraphs] [/B] PROGRAM [tail]: runs a program through DOS
// (INT 21h AX=4B00h) and prints "EXIT nnn" with its exit code (AH=4Dh).
// /M leaves the program only about that many paragraphs of memory; /B makes
// every BIOS set-cursor call (INT 10h AH=02h) raise INT 1Bh first, as if
// Ctrl-Break had been pressed, /C raises INT 23h (Ctrl-C) instead; /K puts
// a key (x) in the BIOS keyboard buffer first.
#include <stdint.h>

#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"

extern "C" void BreakOnCursorHook();  // run_program_hook.S
extern "C" void CtrlCOnCursorHook();
extern "C" uint16_t break_hook_next[2];  // the INT 10h vector it chains to
extern "C" uint16_t exec_saved_sp;       // SP across EXEC (DOS 2 loses it)
extern "C" char __stack_top[];           // com.ld: end of this program

uint16_t break_hook_next[2];
[[gnu::used]] uint16_t exec_saved_sp;  // named only inside the EXEC asm

namespace {

constexpr uint16_t kVideoVector = 0x10;
constexpr uint8_t kResizeBlock = 0x4A;
constexpr uint8_t kAllocate = 0x48;
constexpr uint16_t kExec = 0x4B00;
constexpr uint8_t kGetReturnCode = 0x4D;
constexpr uint8_t kStoreKey = 0x05;
constexpr uint16_t kKeyX = 0x2D78;  // scan code 2Dh, character 'x'

// INT 16h AH=05h: store a keystroke (CH scan code, CL character).
void StoreKey(uint16_t key) {
  asm volatile("pushal; int $0x16; popal" : : "a"(kStoreKey << 8), "c"(key) : "cc");
}

struct [[gnu::packed]] ExecBlock {
  uint16_t environment;  // 0: a copy of this program's
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

char path[80];
uint8_t tail[128];
ExecBlock block;

uint16_t DataSegment() {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return ds;
}

// INT 21h AH=4Ah / AH=48h; returns BX, sets *failed from CF.
uint16_t MemoryCall(uint8_t function, uint16_t paragraphs, bool* failed) {
  uint32_t ax = function << 8, bx = paragraphs;
  asm volatile("int $0x21; setc %2" : "+a"(ax), "+b"(bx), "=qm"(*failed) : : "memory", "cc");
  return static_cast<uint16_t>(function == kAllocate && !*failed ? ax : bx);
}

// Allocates every free block down to about `paragraphs`, so that the largest
// block left, which EXEC hands the program, is that small.
void Squeeze(uint16_t paragraphs) {
  for (int i = 0; i < 16; ++i) {
    bool failed;
    uint16_t largest = MemoryCall(kAllocate, 0xFFFF, &failed);
    if (largest <= paragraphs) return;
    MemoryCall(kAllocate, largest - paragraphs, &failed);
  }
}

// EXEC: -1 when DOS could not start the program.
int Exec() {
  bool failed;
  uint32_t ax = kExec, dx = reinterpret_cast<uintptr_t>(path);
  uint32_t bx = reinterpret_cast<uintptr_t>(&block);
  asm volatile(
      "pushl %%ebp; pushw %%ds; pushw %%es; movw %%sp, %%cs:exec_saved_sp; int $0x21;"
      "movw %%cs, %%bx; movw %%bx, %%ss; movw %%cs:exec_saved_sp, %%sp;"
      "popw %%es; popw %%ds; popl %%ebp; cld; setc %3"
      : "+a"(ax), "+d"(dx), "+b"(bx), "=qm"(failed)
      :
      : "ecx", "esi", "edi", "memory", "cc");
  if (failed) return -1;
  uint32_t code = kGetReturnCode << 8;
  asm volatile("int $0x21" : "+a"(code) : : "cc");
  return static_cast<uint8_t>(code);
}

}  // namespace

void ProgramMain() {
  const char* word = helpers::NextWord();
  void (*hook)() = nullptr;
  uint16_t squeeze = 0;
  while (word && word[0] == '/') {
    if (word[1] == 'B') hook = &BreakOnCursorHook;
    if (word[1] == 'C') hook = &CtrlCOnCursorHook;
    if (word[1] == 'K') StoreKey(kKeyX);
    if (word[1] == 'M') squeeze = helpers::ParseHex(helpers::NextWord());
    word = helpers::NextWord();
  }
  if (!word) {
    helpers::PutText("RUNPROG: no program\r\n");
    helpers::Flush();
    platform::Terminate(1);
  }
  for (int i = 0; word[i]; ++i) path[i] = word[i];
  uint8_t length;
  const char* rest = helpers::RestOfTail(&length);
  tail[0] = length;
  for (uint8_t i = 0; i < length; ++i) tail[1 + i] = rest[i];
  tail[1 + length] = '\r';

  uint16_t ds = DataSegment();
  block = {0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(tail)), ds, 0x5C, ds, 0x6C, ds};
  bool failed;
  uint16_t own = static_cast<uint16_t>((reinterpret_cast<uintptr_t>(__stack_top) + 15) / 16);
  MemoryCall(kResizeBlock, own, &failed);
  if (squeeze) Squeeze(squeeze);

  uint16_t old_offset = platform::FarRead16(0, kVideoVector * 4);
  uint16_t old_segment = platform::FarRead16(0, kVideoVector * 4 + 2);
  if (hook) {
    break_hook_next[0] = old_offset;
    break_hook_next[1] = old_segment;
    asm volatile("cli");
    platform::FarWrite16(0, kVideoVector * 4, reinterpret_cast<uintptr_t>(hook));
    platform::FarWrite16(0, kVideoVector * 4 + 2, ds);
    asm volatile("sti");
  }
  int code = Exec();
  if (hook) {
    asm volatile("cli");
    platform::FarWrite16(0, kVideoVector * 4, old_offset);
    platform::FarWrite16(0, kVideoVector * 4 + 2, old_segment);
    asm volatile("sti");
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
