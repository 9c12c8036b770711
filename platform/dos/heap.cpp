// The heap: the memory DOS granted beyond the stack.
#include "platform/platform.h"
#include "platform/psp.h"

extern "C" char heap_start[];  // start.asm: the top of the stack

// The program's own segment, where the PSP starts.
extern "C" uint16_t dos_own_segment();
#pragma aux dos_own_segment = "mov ax,ds" __value[__ax] __modify[]

namespace platform {
namespace {

const uint16_t kSegmentParagraphs = 0x1000;

// The free part of the memory DOS granted, laid out on the first Allocate
// (start-up zeroes both), so that programs without a heap carry no set-up.
uint16_t heap_next;
uint16_t heap_room;

// The heap runs from the top of the stack to the end of the memory DOS
// granted, at most to the end of the segment. The grant never ends below the
// stack top here: the start-up has ended the program already where it does
// not reach the heap's reserved first block (add_com_program's HEAP_RESERVE).
void SetUpHeap() {
  uint16_t own_segment = dos_own_segment();
  uint16_t memory_top = *reinterpret_cast<const uint16_t*>(PSP_MEMORY_TOP);
  uint16_t paragraphs = memory_top - own_segment;
  uint16_t start = reinterpret_cast<uint16_t>(heap_start);
  // To the end of the segment: 10000h - start, which is what 0 - start
  // gives in 16 bits.
  uint16_t room = 0 - start;
  if (memory_top >= own_segment && paragraphs < kSegmentParagraphs) {
    room = (paragraphs << 4) - start;
  }
  heap_room = room;
  heap_next = start;
}

}  // namespace

void* Allocate(uint16_t size) {
  if (heap_next == 0) SetUpHeap();
  if (heap_room < size) return 0;
  uint16_t block = heap_next;
  heap_next += size;
  heap_room -= size;
  return reinterpret_cast<void*>(block);
}

}  // namespace platform
