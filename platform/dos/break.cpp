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

}  // namespace

// Both vectors in one asm each way, the codes loaded inside it (the compiler
// would load them as 32-bit values). Between the two calls of a pair only AL
// changes: DOS keeps every register it does not return.

void InstallBreakHandlers() {
  // INT 21h AH=35h: get interrupt vector AL into ES:BX; ES is set back from
  // DS, which it equals whenever compiled code runs
  asm volatile(
      "movw %[get_break], %%ax; int $0x21; movw %%bx, %[break_offset]; "
      "movw %%es, %[break_segment]; movb %[ctrl_c], %%al; int $0x21; "
      "movw %%bx, %[c_offset]; movw %%es, %[c_segment]; pushw %%ds; popw %%es"
      : [break_offset] "=m"(saved_ctrl_break.offset),
        [break_segment] "=m"(saved_ctrl_break.segment), [c_offset] "=m"(saved_ctrl_c.offset),
        [c_segment] "=m"(saved_ctrl_c.segment)
      : [get_break] "i"(kGetVector << 8 | kCtrlBreakVector), [ctrl_c] "i"(kCtrlCVector)
      : "eax", "ebx", "cc");
  installed = true;
  // INT 21h AH=25h: set interrupt vector AL to DS:DX (DS = CS in a .COM
  // program, so DS:DX is the handler)
  asm volatile(
      "movw %[handler], %%dx; movw %[set_break], %%ax; int $0x21; movb %[ctrl_c], %%al; "
      "int $0x21"
      :
      : [handler] "i"(&DosBreakHandler), [set_break] "i"(kSetVector << 8 | kCtrlBreakVector),
        [ctrl_c] "i"(kCtrlCVector)
      : "eax", "edx", "memory", "cc");
}

void RestoreBreakHandlers() {
  if (!installed) return;
  // INT 21h AH=25h: set interrupt vector AL to DS:DX, which LDS loads from a
  // saved far pointer. The second pointer is read through CS (= DS in a .COM
  // program) as DS is the first one's segment by then; DS comes back from
  // the stack. A second call gives the same vectors back again, so the flag
  // stays as it is.
  asm volatile(
      "pushw %%ds; ldsw %[saved_break], %%dx; movw %[set_break], %%ax; int $0x21; "
      "ldsw %%cs:%[saved_c], %%dx; movb %[ctrl_c], %%al; int $0x21; popw %%ds"
      :
      : [saved_break] "m"(saved_ctrl_break), [saved_c] "m"(saved_ctrl_c),
        [set_break] "i"(kSetVector << 8 | kCtrlBreakVector), [ctrl_c] "i"(kCtrlCVector)
      : "eax", "edx", "memory", "cc");
}

bool BreakPressed() {
  return dos_break_flag != 0;
}

}  // namespace platform
