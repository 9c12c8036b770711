// RUNPROG [/M paragraphs] [/B] [/C] [/K] [/G] PROGRAM [tail]: runs a program
// through DOS (INT 21h AX=4B00h) and prints "EXIT nn" with its exit code
// (AH=4Dh), or "EXEC FAILED" when DOS did not start it.
//
// /M hhhh gives the program a block of exactly hhhh paragraphs (hexadecimal):
//   RUNPROG takes all free memory and frees, in this order, a hole for the
//   program's copy of the environment, a one-paragraph block of its own, the
//   program's hole and, behind it, a guard block of up to 1000h paragraphs
//   of its own; EXEC puts the environment into the first hole and the
//   program into the largest, the second.
// /G (with /M) fills the guard block with a pattern, and after the run
//   prints one line before the EXIT line:
//     "GRANT gggg GUARD OK CHAIN OK"
//   gggg: the program's PSP:02h minus its PSP segment, the grant it saw
//   ("----" when no program's PSP is found in its hole); GUARD: the guard
//   block's header and pattern are as they were (else "BAD"); CHAIN: DOS's
//   memory chain still runs from its first block (INT 21h AH=52h) through
//   'M' blocks to a 'Z' block (else "BAD"). DOSBox puts a .COM's stack at
//   PSP:FFFEh whatever its block, and so writes the last paragraph of the
//   program's 64 KiB itself: that paragraph is left out of the guard.
// /B makes every BIOS set-cursor call (INT 10h AH=02h) raise INT 1Bh first,
//   as if Ctrl-Break had been pressed; /C raises INT 23h (Ctrl-C) instead.
// /K puts a key (x) in the BIOS keyboard buffer first.
// Anything else, a missing PROGRAM or a path of more than 79 characters
// prints the usage line and ends with exit code 1.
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
constexpr uint8_t kAllocate = 0x48;
constexpr uint8_t kFree = 0x49;
constexpr uint8_t kResizeBlock = 0x4A;
constexpr uint16_t kExec = 0x4B00;
constexpr uint8_t kGetReturnCode = 0x4D;
constexpr uint8_t kStoreKey = 0x05;
constexpr uint16_t kKeyX = 0x2D78;  // scan code 2Dh, character 'x'

constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspMemoryTop = 0x02;
constexpr uint16_t kPspParent = 0x16;
constexpr uint16_t kPspSignature = 0x20CD;  // INT 20h at PSP:0000h
constexpr uint16_t kMcbOwner = 1;           // in the paragraph before a block
constexpr uint16_t kMcbSize = 3;
constexpr uint8_t kMcbMiddle = 'M';
constexpr uint8_t kMcbLast = 'Z';
// The program's copy of the environment: this one's size plus a longer path.
constexpr uint16_t kEnvironmentSpare = 8;
constexpr uint16_t kGuardParagraphs = 0x1000;
constexpr uint16_t kSegmentParagraphs = 0x1000;
constexpr int kMaxFreeBlocks = 32;
constexpr int kMaxChainBlocks = 4096;

constexpr char kUsage[] =
    "RUNPROG: usage: RUNPROG [/M paragraphs] [/B] [/C] [/K] [/G] PROGRAM [tail]\r\n";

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

[[noreturn]] void Fail(const char* text) {
  helpers::PutText(text);
  helpers::Flush();
  platform::Terminate(1);
}

// INT 21h AH=48h/49h/4Ah on the block at `segment` (ES): returns AX after a
// successful allocation, else BX (the largest free block when one failed).
uint16_t MemoryCall(uint8_t function, uint16_t segment, uint16_t paragraphs, bool* failed) {
  uint32_t ax = function << 8, bx = paragraphs;
  asm volatile("pushw %%es; movw %w3, %%es; int $0x21; popw %%es; setc %2"
               : "+a"(ax), "+b"(bx), "=qm"(*failed)
               : "r"(segment)
               : "memory", "cc");
  return static_cast<uint16_t>(function == kAllocate && !*failed ? ax : bx);
}

uint16_t Allocate(uint16_t paragraphs) {
  bool failed;
  uint16_t segment = MemoryCall(kAllocate, 0, paragraphs, &failed);
  if (failed) Fail("RUNPROG: memory could not be arranged for /M\r\n");
  return segment;
}

uint16_t LargestFree() {
  bool failed;
  return MemoryCall(kAllocate, 0, 0xFFFF, &failed);
}

void Free(uint16_t segment) {
  bool failed;
  MemoryCall(kFree, segment, 0, &failed);
}

// The blocks of the layout /M makes (their first paragraphs, past the header).
struct Layout {
  uint16_t program;
  uint16_t guard;
  uint16_t guard_size;
};

// Takes every free block, then cuts the largest into the layout above.
Layout Arrange(uint16_t paragraphs) {
  uint16_t largest = 0, base = 0;
  for (int i = 0; i < kMaxFreeBlocks; ++i) {
    uint16_t size = LargestFree();
    if (size == 0) break;
    uint16_t segment = Allocate(size);
    if (size > largest) {
      largest = size;
      base = segment;
    }
  }
  uint16_t environment = platform::FarRead16(DataSegment(), kPspEnvironment);
  uint16_t hole = kEnvironmentSpare;
  if (environment) hole += platform::FarRead16(environment - 1, kMcbSize);
  // hole, header, one paragraph, header, program, header, guard of 1 or more
  uint16_t needed = hole + paragraphs + 5;
  if (paragraphs == 0 || largest < needed || needed < paragraphs) {
    Fail("RUNPROG: not enough memory for /M\r\n");
  }
  bool failed;
  MemoryCall(kResizeBlock, base, hole, &failed);
  uint16_t separator = Allocate(1);
  Layout layout;
  layout.program = Allocate(paragraphs);
  uint16_t rest = largest - needed + 1;
  layout.guard_size = rest < kGuardParagraphs ? rest : kGuardParagraphs;
  layout.guard = Allocate(layout.guard_size);
  if (uint16_t left = LargestFree()) Allocate(left);
  if (separator != base + hole + 1 || layout.program != separator + 2 ||
      layout.guard != layout.program + paragraphs + 1) {
    Fail("RUNPROG: memory could not be arranged for /M\r\n");
  }
  platform::FarWrite16(layout.program, 0, 0);  // no program's PSP from before
  Free(base);
  Free(layout.program);
  return layout;
}

uint16_t GuardWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>((segment << 4) + offset) ^ 0xA55A;
}

// The paragraph DOSBox writes the program's first stack into.
bool IsStackParagraph(const Layout& layout, uint16_t segment) {
  return segment == layout.program + kSegmentParagraphs - 1;
}

void FillGuard(const Layout& layout) {
  for (uint16_t p = 0; p < layout.guard_size; ++p) {
    uint16_t segment = layout.guard + p;
    for (uint16_t offset = 0; offset < 16; offset += 2) {
      platform::FarWrite16(segment, offset, GuardWord(segment, offset));
    }
  }
}

bool GuardIntact(const Layout& layout) {
  uint16_t header = layout.guard - 1;
  if (platform::FarRead8(header, 0) != kMcbMiddle ||
      platform::FarRead16(header, kMcbOwner) != DataSegment() ||
      platform::FarRead16(header, kMcbSize) != layout.guard_size) {
    return false;
  }
  for (uint16_t p = 0; p < layout.guard_size; ++p) {
    uint16_t segment = layout.guard + p;
    if (IsStackParagraph(layout, segment)) continue;
    for (uint16_t offset = 0; offset < 16; offset += 2) {
      if (platform::FarRead16(segment, offset) != GuardWord(segment, offset)) return false;
    }
  }
  return true;
}

// INT 21h AH=52h: the list of lists in ES:BX; the first block's header
// segment is the word before it.
uint16_t FirstBlockHeader() {
  uint16_t es, bx;
  asm volatile("pushw %%es; movb $0x52, %%ah; int $0x21; movw %%es, %w0; popw %%es"
               : "=r"(es), "=b"(bx)
               :
               : "eax", "cc");
  return platform::FarRead16(es, bx - 2);
}

bool ChainIntact() {
  uint16_t header = FirstBlockHeader();
  for (int i = 0; i < kMaxChainBlocks; ++i) {
    uint8_t type = platform::FarRead8(header, 0);
    if (type == kMcbLast) return true;
    uint16_t next = header + platform::FarRead16(header, kMcbSize) + 1;
    if (type != kMcbMiddle || next <= header) return false;
    header = next;
  }
  return false;
}

void ReportMemory(const Layout& layout) {
  uint16_t psp = layout.program;
  helpers::PutText("GRANT ");
  if (platform::FarRead16(psp, 0) == kPspSignature &&
      platform::FarRead16(psp, kPspParent) == DataSegment()) {
    helpers::PutHex(static_cast<uint16_t>(platform::FarRead16(psp, kPspMemoryTop) - psp), 4);
  } else {
    helpers::PutText("----");
  }
  helpers::PutText(GuardIntact(layout) ? " GUARD OK" : " GUARD BAD");
  helpers::PutText(ChainIntact() ? " CHAIN OK\r\n" : " CHAIN BAD\r\n");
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

// One to four hexadecimal digits, else the usage line.
uint16_t ParseParagraphs(const char* word) {
  int n = 0;
  for (; word && word[n]; ++n) {
    char c = word[n] | 0x20;  // lower case
    if (n == 4 || !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) Fail(kUsage);
  }
  if (n == 0) Fail(kUsage);
  return helpers::ParseHex(word);
}

}  // namespace

void ProgramMain() {
  const char* word = helpers::NextWord();
  void (*hook)() = nullptr;
  uint16_t paragraphs = 0;
  bool guard = false;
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
    } else if (option == 'M') {
      paragraphs = ParseParagraphs(helpers::NextWord());
      if (paragraphs == 0) Fail(kUsage);
    } else {
      Fail(kUsage);
    }
    word = helpers::NextWord();
  }
  if (!word || (guard && !paragraphs)) Fail(kUsage);
  for (int i = 0; word[i]; ++i) {
    if (i == sizeof path - 1) Fail(kUsage);
    path[i] = word[i];
  }
  uint8_t length;
  const char* rest = helpers::RestOfTail(&length);
  tail[0] = length;
  for (uint8_t i = 0; i < length; ++i) tail[1 + i] = rest[i];
  tail[1 + length] = '\r';

  uint16_t ds = DataSegment();
  block = {0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(tail)), ds, 0x5C, ds, 0x6C, ds};
  bool failed;
  uint16_t own = static_cast<uint16_t>((reinterpret_cast<uintptr_t>(__stack_top) + 15) / 16);
  MemoryCall(kResizeBlock, ds, own, &failed);
  Layout layout{};
  if (paragraphs) layout = Arrange(paragraphs);
  if (guard) FillGuard(layout);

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
  if (guard) ReportMemory(layout);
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
