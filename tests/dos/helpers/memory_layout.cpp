// Memory for RUNPROG /M and /G: the layout, the guard and the chain walk.
#include "tests/dos/helpers/memory_layout.h"

#include "platform/platform.h"
#include "platform/psp.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"

namespace helpers {
namespace {

const uint8_t kAllocate = 0x48;
const uint8_t kFree = 0x49;
const uint8_t kResizeBlock = 0x4A;
const uint8_t kGetListOfLists = 0x52;

const uint16_t kMcbSize = 3;
const uint8_t kMcbMiddle = 'M';
const uint8_t kMcbLast = 'Z';
// The program's copy of the environment: this one's size plus a longer path.
const uint16_t kEnvironmentSpare = 8;
const uint16_t kGuardParagraphs = 0x1000;
const uint16_t kSegmentParagraphs = 0x1000;
const int kMaxFreeBlocks = 32;
const int kMaxChainBlocks = 4096;

[[noreturn]] void Fail(const char* text) {
  PutText(text);
  Flush();
  platform::Terminate(1);
}

// INT 21h AH=48h/49h/4Ah on the block at `segment` (ES): returns AX after a
// successful allocation, else BX (the largest free block when one failed).
uint16_t MemoryCall(uint8_t function, uint16_t segment, uint16_t paragraphs, bool* failed) {
  Regs regs(static_cast<uint16_t>(function << 8));
  regs.bx = paragraphs;
  regs.es = segment;
  DosCall(regs);
  *failed = regs.Carry();
  return function == kAllocate && !*failed ? regs.ax : regs.bx;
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

uint16_t GuardWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>((segment << 4) + offset) ^ 0xA55A;
}

// DOSBox writes the program's first stack words, PSP:FFFAh-FFFFh, itself
// before the program's first instruction, whatever the block's size.
const uint16_t kDosBoxStackStart = 0xA;  // in the segment's last paragraph

bool IsDosBoxStack(const Layout& layout, uint16_t segment, uint16_t offset) {
  return segment == layout.program + kSegmentParagraphs - 1 && offset >= kDosBoxStackStart;
}

// The byte at `offset` in `segment`, counted from the program's PSP.
uint32_t FromPsp(const Layout& layout, uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(segment - layout.program)) << 4) + offset;
}

// Compares bytes behind the program's block with what they should hold,
// and keeps the first and the last that differ, counted from the PSP.
class GuardCheck {
 public:
  GuardCheck(const Layout& layout, uint32_t bad[2]) : layout_(layout), bad_(bad), intact_(true) {}

  void Check(uint16_t segment, uint16_t offset, uint8_t want) {
    if (platform::FarRead8(segment, offset) == want) return;
    uint32_t at = FromPsp(layout_, segment, offset);
    if (intact_) bad_[0] = at;
    bad_[1] = at;
    intact_ = false;
  }

  bool Intact() const { return intact_; }

 private:
  const Layout& layout_;
  uint32_t* bad_;
  bool intact_;
};

// Every byte behind the program's block: the guard's header as Arrange left
// it and its pattern. `bad` gets the first and the last byte that differ,
// counted from the PSP.
bool GuardIntact(const Layout& layout, uint32_t bad[2]) {
  GuardCheck check(layout, bad);
  uint16_t header = layout.guard - 1;
  for (uint16_t offset = 0; offset < 16; ++offset) {
    check.Check(header, offset, layout.guard_header[offset]);
  }
  for (uint16_t p = 0; p < layout.guard_size; ++p) {
    uint16_t segment = layout.guard + p;
    for (uint16_t offset = 0; offset < 16; offset += 2) {
      if (IsDosBoxStack(layout, segment, offset)) continue;
      uint16_t want = GuardWord(segment, offset);
      check.Check(segment, offset, static_cast<uint8_t>(want));
      check.Check(segment, offset + 1, static_cast<uint8_t>(want >> 8));
    }
  }
  return check.Intact();
}

// INT 21h AH=52h: the list of lists in ES:BX; the first block's header
// segment is the word before it.
uint16_t FirstBlockHeader() {
  Regs regs(kGetListOfLists << 8);
  DosCall(regs);
  return platform::FarRead16(regs.es, regs.bx - 2);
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

}  // namespace

void ResizeBlock(uint16_t segment, uint16_t paragraphs) {
  bool failed;
  MemoryCall(kResizeBlock, segment, paragraphs, &failed);
}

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
  uint16_t environment = platform::FarRead16(DataSegment(), PSP_ENVIRONMENT);
  uint16_t hole = kEnvironmentSpare;
  if (environment) hole += platform::FarRead16(environment - 1, kMcbSize);
  // hole, header, one paragraph, header, program, header, guard of 1 or more
  uint16_t needed = hole + paragraphs + 5;
  if (paragraphs == 0 || largest < needed || needed < paragraphs) {
    Fail("RUNPROG: not enough memory for /M\r\n");
  }
  ResizeBlock(base, hole);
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
  platform::FarWrite16(layout.program, PSP_INT20, 0);  // no program's PSP from before
  Free(base);
  Free(layout.program);
  return layout;
}

void FillGuard(Layout& layout) {
  for (uint16_t offset = 0; offset < 16; ++offset) {
    layout.guard_header[offset] = platform::FarRead8(layout.guard - 1, offset);
  }
  for (uint16_t p = 0; p < layout.guard_size; ++p) {
    uint16_t segment = layout.guard + p;
    for (uint16_t offset = 0; offset < 16; offset += 2) {
      platform::FarWrite16(segment, offset, GuardWord(segment, offset));
    }
  }
}

void ReportMemory(const Layout& layout) {
  uint16_t psp = layout.program;
  PutText("GRANT ");
  if (platform::FarRead16(psp, PSP_INT20) == PSP_SIGNATURE &&
      platform::FarRead16(psp, PSP_PARENT) == DataSegment()) {
    PutHex(static_cast<uint16_t>(platform::FarRead16(psp, PSP_MEMORY_TOP) - psp), 4);
  } else {
    PutText("----");
  }
  uint32_t bad[2];
  if (GuardIntact(layout, bad)) {
    PutText(" GUARD OK");
  } else {
    PutText(" GUARD BAD ");
    for (int i = 0; i < 2; ++i) {
      PutHex(static_cast<uint16_t>(bad[i] >> 16), 1);
      PutHex(static_cast<uint16_t>(bad[i]), 4);
      PutText(i == 0 ? "-" : "");
    }
  }
  PutText(ChainIntact() ? " CHAIN OK\r\n" : " CHAIN BAD\r\n");
}

}  // namespace helpers
