// Memory outside the program's own segment, through FS.
#include <stdint.h>

#include "platform/dos/inline.h"
#include "platform/platform.h"

namespace platform {
namespace {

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

}  // namespace platform
