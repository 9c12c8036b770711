// DOS services (INT 21h) and the program segment prefix.
#include <stdint.h>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint16_t kPspCommandTail = 0x80;
constexpr uint8_t kDisplayString = 0x09;
constexpr uint8_t kReadCharNoEcho = 0x08;
constexpr uint16_t kGetDeviceInfo = 0x4400;
constexpr uint16_t kGetInputStatus = 0x4406;
constexpr uint8_t kTerminate = 0x4C;
constexpr uint16_t kStdin = 0;

}  // namespace

const uint8_t* CommandTail() {
  // The PSP is the start of the program's own segment; the asm hides the
  // constant address from the optimizer's null-page warnings.
  uintptr_t tail = kPspCommandTail;
  asm("" : "+r"(tail));
  return reinterpret_cast<const uint8_t*>(tail);
}

void DisplayString(const char* text) {
  // INT 21h AH=09h: display string DS:DX up to '$' (AL comes back as '$')
  uint16_t ax = kDisplayString << 8;
  asm volatile("int $0x21" : "+a"(ax) : "d"(text) : "memory", "cc");
}

uint8_t ReadCharNoEcho() {
  // INT 21h AH=08h: character input without echo, in AL
  uint16_t ax = kReadCharNoEcho << 8;
  asm volatile("int $0x21" : "+a"(ax) : : "cc");
  return static_cast<uint8_t>(ax);
}

uint16_t StdinDeviceInfo() {
  // INT 21h AX=4400h: IOCTL get device information, in DX
  uint16_t ax = kGetDeviceInfo, dx;
  asm volatile("int $0x21" : "+a"(ax), "=d"(dx) : "b"(kStdin) : "cc");
  return dx;
}

uint8_t StdinInputStatus() {
  // INT 21h AX=4406h: IOCTL get input status, in AL
  uint16_t ax = kGetInputStatus;
  asm volatile("int $0x21" : "+a"(ax) : "b"(kStdin) : "cc");
  return static_cast<uint8_t>(ax);
}

void Terminate(uint8_t exit_code) {
  // INT 21h AH=4Ch: terminate with return code AL
  asm volatile("int $0x21" : : "a"(kTerminate << 8 | exit_code));
  __builtin_unreachable();
}

}  // namespace platform
