// DOS services (INT 21h) and the program segment prefix.
#include <stdint.h>

#include "platform/dos/inline.h"
#include "platform/platform.h"
#include "platform/psp.h"

namespace platform {
namespace {

constexpr uint8_t kDisplayString = 0x09;
constexpr uint8_t kReadCharNoEcho = 0x08;
constexpr uint16_t kGetDeviceInfo = 0x4400;
constexpr uint16_t kGetInputStatus = 0x4406;
constexpr uint8_t kTerminate = 0x4C;

}  // namespace

const uint8_t* CommandTail() {
  // The PSP is the start of the program's own segment; the asm hides the
  // constant address from the optimizer's null-page warnings.
  uintptr_t tail = PSP_TAIL_LENGTH;
  asm("" : "+r"(tail));
  return reinterpret_cast<const uint8_t*>(tail);
}

// The function codes and arguments are loaded inside the asm: the compiler
// would load them as 32-bit values, each a 66h prefix and two bytes longer
// in 16-bit code. DOS keeps every register it does not return.

DOS_INLINE void DisplayString(const char* text) {
  // INT 21h AH=09h: display string DS:DX up to '$' (AL comes back as '$')
  // EAX is an output, not a clobber, so that a text that comes in AX (as a
  // caller's argument does) can stay there: the asm reads it before it sets
  // AH.
  uint32_t eax;
  asm volatile("movw %w1, %%dx; movb %2, %%ah; int $0x21"
               : "=a"(eax)
               : "ri"(text), "i"(kDisplayString)
               : "edx", "memory", "cc");
}

uint8_t ReadCharNoEcho() {
  // INT 21h AH=08h: character input without echo, in AL
  uint8_t c;
  asm volatile("movb %1, %%ah; int $0x21" : "=a"(c) : "i"(kReadCharNoEcho) : "cc");
  return c;
}

uint16_t StdinDeviceInfo() {
  // INT 21h AX=4400h: IOCTL get device information of handle BX = 0,
  // standard input, in DX
  uint16_t dx;
  asm volatile("movw %1, %%ax; xorw %%bx, %%bx; int $0x21"
               : "=d"(dx)
               : "i"(kGetDeviceInfo)
               : "eax", "ebx", "cc");
  return dx;
}

uint8_t StdinInputStatus() {
  // INT 21h AX=4406h: IOCTL get input status of handle BX = 0, standard
  // input, in AL
  uint8_t status;
  asm volatile("movw %1, %%ax; xorw %%bx, %%bx; int $0x21"
               : "=a"(status)
               : "i"(kGetInputStatus)
               : "ebx", "cc");
  return status;
}

DOS_INLINE void Terminate(uint8_t exit_code) {
  // INT 21h AH=4Ch: terminate with return code AL
  asm volatile("movw %w0, %%ax; int $0x21"
               :
               : "ri"(static_cast<uint16_t>(kTerminate << 8 | exit_code)));
  __builtin_unreachable();
}

}  // namespace platform
