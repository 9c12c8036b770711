// Far memory through FS, the program's own addresses, and the heap.
#include <stdint.h>

#include "platform/dos/inline.h"
#include "platform/platform.h"
#include "platform/psp.h"

// The free part of the memory DOS granted, laid out on the first Allocate
// (start-up zeroes both), so that programs without a heap carry no set-up.
// Offsets in the program's segment and a count of bytes: 16-bit values, as
// 32-bit ones would cost the code a 66h prefix on every use.
uint16_t dos_heap_next;
uint16_t dos_heap_room;

extern "C" char __heap_start[];  // com.ld: the top of the stack

namespace platform {
namespace {

constexpr uint16_t kSegmentParagraphs = 0x1000;

// FS is the only segment register that compiled code never uses, so it can
// point anywhere between two accesses. The offsets go in BX, never through a
// C++ pointer into another segment.
//
// Most callers name a fixed segment and cell (the data area's), so the
// constant forms below are worth their second asm: PUSH imm and POP FS take 4
// or 5 bytes where the compiler loads a constant through a 32-bit register in
// 8, and a constant offset rides in the instruction's displacement.
[[gnu::always_inline]] inline void SetFs(uint16_t segment) {
  if (__builtin_constant_p(segment)) {
    asm volatile("pushw %0; popw %%fs" : : "i"(segment));
  } else {
    asm volatile("movw %0, %%fs" : : "rm"(segment));
  }
}

}  // namespace

DOS_INLINE uint8_t FarRead8(uint16_t segment, uint16_t offset) {
  SetFs(segment);
  uint8_t value;
  if (__builtin_constant_p(offset)) {
    asm volatile("movb %%fs:%c1, %0" : "=q"(value) : "i"(offset) : "memory");
  } else {
    asm volatile("movb %%fs:(%w1), %0" : "=q"(value) : "b"(offset) : "memory");
  }
  return value;
}

DOS_INLINE uint16_t FarRead16(uint16_t segment, uint16_t offset) {
  SetFs(segment);
  uint16_t value;
  if (__builtin_constant_p(offset)) {
    asm volatile("movw %%fs:%c1, %0" : "=r"(value) : "i"(offset) : "memory");
  } else {
    asm volatile("movw %%fs:(%w1), %0" : "=r"(value) : "b"(offset) : "memory");
  }
  return value;
}

DOS_INLINE void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value) {
  SetFs(segment);
  if (__builtin_constant_p(offset)) {
    asm volatile("movb %0, %%fs:%c1" : : "q"(value), "i"(offset) : "memory");
  } else {
    asm volatile("movb %0, %%fs:(%w1)" : : "q"(value), "b"(offset) : "memory");
  }
}

DOS_INLINE void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
  SetFs(segment);
  if (__builtin_constant_p(offset)) {
    asm volatile("movw %0, %%fs:%c1" : : "r"(value), "i"(offset) : "memory");
  } else {
    asm volatile("movw %0, %%fs:(%w1)" : : "r"(value), "b"(offset) : "memory");
  }
}

void FarScrollUp(uint16_t segment, uint16_t distance, uint16_t end, uint16_t fill) {
  // REP MOVSW from `distance` to 0 for (end - distance) / 2 words, then REP
  // STOSW of (SI - DI) / 2 words from where DI stopped; both into ES:DI, with
  // ES on `segment` (MOVSW reads through an ES override) and set back from
  // DS afterwards, which it equals whenever compiled code runs
  uint16_t di;
  asm volatile(
      "movw %[segment], %%es; subw %%si, %%cx; shrw %%cx; xorw %%di, %%di; "
      "rep movsw %%es:(%%si), %%es:(%%di); movw %%si, %%cx; subw %%di, %%cx; shrw %%cx; "
      "rep stosw; pushw %%ds; popw %%es"
      : "+S"(distance), "+c"(end), "=&D"(di)
      : [segment] "rm"(segment), "a"(fill)
      : "memory", "cc");
}

uint32_t LinearAddress(const void* data) {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return uint32_t{ds} * 16 + static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

namespace {

// The heap runs from the top of the stack to the end of the memory DOS
// granted, at most to the end of the segment. The grant never ends below the
// stack top here: the start-up has ended the program already where it does
// not reach the heap's reserved first block (com.ld's __memory_paragraphs).
void SetUpHeap() {
  // The PSP starts the program's own segment, so DS reaches its cell.
  uint16_t own_segment, memory_top;
  asm("movw %%ds, %0" : "=r"(own_segment));
  asm("movw %c1, %0" : "=r"(memory_top) : "i"(PSP_MEMORY_TOP));
  uint16_t paragraphs = memory_top - own_segment;
  auto start = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__heap_start));
  // To the end of the segment: 10000h - start, which is what 0 - start
  // gives in 16 bits.
  auto room = static_cast<uint16_t>(0 - start);
  if (memory_top >= own_segment && paragraphs < kSegmentParagraphs) {
    room = static_cast<uint16_t>((paragraphs << 4) - start);
  }
  dos_heap_room = room;
  dos_heap_next = start;
}

}  // namespace

void* Allocate(uint16_t size) {
  if (dos_heap_next == 0) SetUpHeap();
  if (dos_heap_room < size) return nullptr;
  uint16_t block = dos_heap_next;
  dos_heap_next += size;
  dos_heap_room -= size;
  // Never 0 (the heap lies above the image): the callers' null test of a
  // block handed out can go.
  if (block == 0) __builtin_unreachable();
  return reinterpret_cast<void*>(block);
}

uint16_t CodeOffset(const void* code_address) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code_address) - PSP_COM_ORIGIN);
}

}  // namespace platform
