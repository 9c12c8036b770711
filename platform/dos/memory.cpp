// Far memory through FS, the program's own addresses, and the heap.
#include <stdint.h>

#include "platform/platform.h"
#include "platform/psp.h"

// The free part of the memory DOS granted, laid out on the first Allocate
// (start-up zeroes both), so that programs without a heap carry no set-up.
uint32_t dos_heap_next;
uint32_t dos_heap_end;

extern "C" char __heap_start[];  // com.ld: the top of the stack

namespace platform {
namespace {

constexpr uint16_t kSegmentParagraphs = 0x1000;

// FS is the only segment register that compiled code never uses, so it can
// point anywhere between two accesses. The offsets go in BX, never through a
// C++ pointer into another segment.
inline void SetFs(uint16_t segment) {
  asm volatile("movw %0, %%fs" : : "rm"(segment));
}

}  // namespace

uint8_t FarRead8(uint16_t segment, uint16_t offset) {
  SetFs(segment);
  uint8_t value;
  asm volatile("movb %%fs:(%w1), %0" : "=q"(value) : "b"(offset) : "memory");
  return value;
}

uint16_t FarRead16(uint16_t segment, uint16_t offset) {
  SetFs(segment);
  uint16_t value;
  asm volatile("movw %%fs:(%w1), %0" : "=r"(value) : "b"(offset) : "memory");
  return value;
}

void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value) {
  SetFs(segment);
  asm volatile("movb %0, %%fs:(%w1)" : : "q"(value), "b"(offset) : "memory");
}

void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
  SetFs(segment);
  asm volatile("movw %0, %%fs:(%w1)" : : "r"(value), "b"(offset) : "memory");
}

uint32_t LinearAddress(const void* data) {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return uint32_t{ds} * 16 + static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

namespace {

// The heap runs from the top of the stack to the end of the memory DOS
// granted, at most to the end of the segment; nothing when the grant ends
// below the stack top.
void SetUpHeap() {
  uint16_t own_segment;
  asm("movw %%cs, %0" : "=r"(own_segment));
  uint16_t memory_top = FarRead16(own_segment, PSP_MEMORY_TOP);
  uint16_t paragraphs = memory_top - own_segment;
  uint32_t end = memory_top < own_segment || paragraphs >= kSegmentParagraphs
                     ? uint32_t{kSegmentParagraphs} << 4
                     : uint32_t{paragraphs} << 4;
  uint32_t start = reinterpret_cast<uintptr_t>(__heap_start);
  dos_heap_end = end < start ? start : end;
  dos_heap_next = start;
}

}  // namespace

void* Allocate(uint16_t size) {
  if (dos_heap_next == 0) SetUpHeap();
  if (dos_heap_end - dos_heap_next < size) return nullptr;
  uint32_t block = dos_heap_next;
  dos_heap_next += size;
  return reinterpret_cast<void*>(block);
}

uint16_t CodeOffset(const void* code_address) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code_address) - PSP_COM_ORIGIN);
}

}  // namespace platform
