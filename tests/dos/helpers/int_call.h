// One way into DOS and BIOS services for the DOS test helpers: a glove box
// (int_call.asm) that takes every register from a Regs block and gives every
// register and the flags back into it. The same file holds the few machine
// instructions the helpers need beside it (interrupts off and on, a port
// write), as C++ has no words for them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tests/dos/helpers/helper_io.h"

namespace helpers {

const uint8_t kDiskInterrupt = 0x13;
const uint8_t kKeyboardInterrupt = 0x16;
const uint8_t kDosInterrupt = 0x21;

const uint16_t kCarryFlag = 0x0001;

// The registers a service takes and gives back. DS and ES start as this
// helper's segment, AX as given, the others at 0; flags is out only: the
// service is entered with CF clear, so one that leaves CF alone reads as a
// success.
struct Regs {
  uint16_t ax, bx, cx, dx, si, di;
  uint16_t ds, es;
  uint16_t flags;

  explicit Regs(uint16_t ax_in = 0)
      : ax(ax_in), bx(0), cx(0), dx(0), si(0), di(0), ds(DataSegment()), es(ds), flags(0) {}

  uint8_t Al() const { return static_cast<uint8_t>(ax); }
  uint8_t Ah() const { return static_cast<uint8_t>(ax >> 8); }
  bool Carry() const { return (flags & kCarryFlag) != 0; }
};

// int_call.asm reads and writes the block as nine words in the order of
// their declaration, with nothing between them.
static_assert(sizeof(Regs) == 18, "Regs is the nine words ax bx cx dx si di ds es flags");
static_assert(offsetof(Regs, si) == 8 && offsetof(Regs, di) == 10 && offsetof(Regs, ds) == 12 &&
                  offsetof(Regs, es) == 14,
              "int_call.asm's REGS_SI, REGS_DI, REGS_DS and REGS_ES");

// An offset in this helper's segment, for DX, BX or SI.
inline uint16_t Near(const void* data) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

// int_call.asm: INT `vector` with `regs`, which it then overwrites with what
// the service gave back. The helper's own registers, SS:SP included, are as
// before; the service need not return (INT 21h AH=31h, AH=4Ch).
extern "C" void IntCall(uint8_t vector, Regs& regs);

inline void DosCall(Regs& regs) {
  IntCall(kDosInterrupt, regs);
}

// CLI and STI: an interrupt vector is two words, and an interrupt between
// their writes would jump through half of each.
extern "C" void InterruptsOff();
extern "C" void InterruptsOn();

// OUT: writes `value` to the I/O port `port`.
extern "C" void OutByte(uint8_t value, uint16_t port);

}  // namespace helpers
