// The heap: the memory DOS granted beyond the stack.
#include "platform/platform.h"
#include "platform/psp.h"

extern "C" char heap_start[];  // com.ld: the top of the stack

namespace platform {
namespace {

constexpr uint16_t kSegmentParagraphs = 0x1000;

// The free part of the memory DOS granted, laid out on the first Allocate
// (start-up zeroes both), so that programs without a heap carry no set-up.
// Offsets in the program's segment and a count of bytes: 16-bit values, as
// 32-bit ones would cost the code a 66h prefix on every use.
uint16_t heap_next;
uint16_t heap_room;

// The heap runs from the top of the stack to the end of the memory DOS
// granted, at most to the end of the segment. The grant never ends below the
// stack top here: the start-up has ended the program already where it does
// not reach the heap's reserved first block (add_com_program's HEAP_RESERVE).
void SetUpHeap() {
  // The PSP starts the program's own segment, so DS reaches its cell.
  uint16_t own_segment, memory_top;
  asm("movw %%ds, %0" : "=r"(own_segment));
  asm("movw %c1, %0" : "=r"(memory_top) : "i"(PSP_MEMORY_TOP));
  uint16_t paragraphs = memory_top - own_segment;
  auto start = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(heap_start));
  // To the end of the segment: 10000h - start, which is what 0 - start
  // gives in 16 bits.
  auto room = static_cast<uint16_t>(0 - start);
  if (memory_top >= own_segment && paragraphs < kSegmentParagraphs) {
    room = static_cast<uint16_t>((paragraphs << 4) - start);
  }
  heap_room = room;
  heap_next = start;
}

}  // namespace

void* Allocate(uint16_t size) {
  if (heap_next == 0) SetUpHeap();
  if (heap_room < size) return nullptr;
  uint16_t block = heap_next;
  heap_next += size;
  heap_room -= size;
  // Never 0 (the heap lies above the image): the callers' null test of a
  // block handed out can go.
  if (block == 0) __builtin_unreachable();
  return reinterpret_cast<void*>(block);
}

}  // namespace platform
