// Ctrl-Break and Ctrl-C: taking over INT 1Bh and INT 23h for the run.
#include <stdint.h>

#include "platform/platform.h"

extern "C" void DosBreakHandler();           // break_handler.S
extern "C" volatile uint8_t dos_break_flag;  // raised by DosBreakHandler

volatile uint8_t dos_break_flag;

namespace platform {
namespace {

constexpr uint8_t kCtrlBreakVector = 0x1B;
constexpr uint8_t kCtrlCVector = 0x23;
constexpr uint8_t kGetVector = 0x35;
constexpr uint8_t kSetVector = 0x25;

struct FarPointer {
  uint16_t offset;
  uint16_t segment;
};

FarPointer saved_ctrl_break;
FarPointer saved_ctrl_c;
bool installed;

// AX is loaded in the asm: the compiler would load it as a 32-bit value,
// a 66h prefix and two bytes longer in 16-bit code.

FarPointer GetVector(uint8_t vector) {
  // INT 21h AH=35h: get interrupt vector AL into ES:BX
  uint16_t bx, es;
  asm volatile("movw %w2, %%ax; pushw %%es; int $0x21; movw %%es, %w1; popw %%es"
               : "=b"(bx), "=r"(es)
               : "ri"(static_cast<uint16_t>(kGetVector << 8 | vector))
               : "eax", "cc");
  return {bx, es};
}

void SetVector(uint8_t vector, FarPointer handler) {
  // INT 21h AH=25h: set interrupt vector AL to DS:DX
  asm volatile("movw %w0, %%ax; pushw %%ds; movw %w2, %%ds; int $0x21; popw %%ds"
               :
               : "ri"(static_cast<uint16_t>(kSetVector << 8 | vector)), "d"(handler.offset),
                 "r"(handler.segment)
               : "eax", "memory", "cc");
}

FarPointer OwnHandler() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return {static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&DosBreakHandler)), cs};
}

}  // namespace

void InstallBreakHandlers() {
  saved_ctrl_break = GetVector(kCtrlBreakVector);
  saved_ctrl_c = GetVector(kCtrlCVector);
  installed = true;
  SetVector(kCtrlBreakVector, OwnHandler());
  SetVector(kCtrlCVector, OwnHandler());
}

void RestoreBreakHandlers() {
  if (!installed) return;
  SetVector(kCtrlBreakVector, saved_ctrl_break);
  SetVector(kCtrlCVector, saved_ctrl_c);
  installed = false;
}

bool BreakPressed() {
  return dos_break_flag != 0;
}

}  // namespace platform
