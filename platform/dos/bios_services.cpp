// BIOS video, keyboard and disk services (INT 10h, 16h, 13h).
//
// BIOSes are known to change registers they should leave alone, so each
// call below says which registers it keeps, and how; every one clears DF
// afterwards.
#include <stdint.h>

#include "platform/platform.h"

namespace platform {
namespace {

constexpr uint8_t kSetVideoMode = 0x00;
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kKeyStatus = 0x01;
constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kReadSectors = 0x02;
constexpr uint8_t kGetDriveParameters = 0x08;

}  // namespace

void SetVideoMode(uint8_t mode) {
  // INT 10h AH=00h: set video mode AL; PUSHAL/POPAL keep every register but
  // EAX (declared clobbered), which the asm loads as a 16-bit value
  asm volatile("movw %w0, %%ax; pushal; int $0x10; popal; cld"
               :
               : "ri"(static_cast<uint16_t>(kSetVideoMode << 8 | mode))
               : "eax", "memory", "cc");
}

// The function codes below are loaded inside the asm, after PUSHAL: the
// compiler would load them as 32-bit values, a 66h prefix and two bytes
// longer each.

void SetCursor(uint8_t row, uint8_t column) {
  // INT 10h AH=02h: set cursor position DH,DL of page BH=0 (the row comes
  // in AL, the column in DL); PUSHAL/POPAL keep every register
  asm volatile(
      "pushal; movb %%al, %%dh; movb %[function], %%ah; movb $0, %%bh; int $0x10; "
      "popal; cld"
      :
      : "a"(row), "d"(column), [function] "i"(kSetCursor)
      : "memory", "cc");
}

bool KeyAvailable() {
  // INT 16h AH=01h: keyboard status, ZF clear when a key waits; PUSHAL/POPAL
  // keep every register and leave the flags as the BIOS returned them
  bool available;
  asm volatile("pushal; movb %[function], %%ah; int $0x16; popal; cld"
               : "=@ccnz"(available)
               : [function] "i"(kKeyStatus)
               : "cc");
  return available;
}

uint16_t ReadKey() {
  // INT 16h AH=00h: read key, scan code in AH, character in AL; PUSHAL/POPAL
  // keep every register but AX, whose saved copy (the low word of EAX's)
  // takes the key
  uint16_t ax;
  asm volatile("pushal; movb %[function], %%ah; int $0x16; movw %%ax, 28(%%esp); popal; cld"
               : "=a"(ax)
               : [function] "i"(kReadKey)
               : "cc");
  return ax;
}

DiskStatus GetDriveParameters(uint8_t drive) {
  // INT 13h AH=08h: get drive parameters in CX and DX, status in AH, of
  // which CX and CF are kept. EAX, ECX and EDX are outputs, EBX, ESI and EDI
  // declared clobbered; EBP is saved by hand (the compiler cannot be told it
  // is clobbered) and so is ES, which comes back pointing at the diskette
  // parameter table. AX and CX are loaded in the asm, as 16-bit values; CF
  // goes straight to a flag output, with no byte to store and test.
  uint16_t ax, cx, dx = drive;
  bool failed;
  asm volatile(
      "movw %[function], %%ax; xorw %%cx, %%cx; pushl %%ebp; pushw %%es; int $0x13; "
      "popw %%es; popl %%ebp; cld"
      : "=a"(ax), "=c"(cx), "+d"(dx), "=@ccc"(failed)
      : [function] "i"(kGetDriveParameters << 8)
      : "ebx", "esi", "edi", "memory");
  return {failed, cx};
}

void ReadSectors(uint8_t count, uint16_t cx, uint16_t dx, void* buffer) {
  // INT 13h AH=02h: read AL sectors at CHS CX/DX into ES:BX (ES = DS here);
  // nothing comes back, so PUSHAL/POPAL keep every register (EAX is declared
  // clobbered: the asm loads AX before them) and ES is saved by hand
  asm volatile("movw %w0, %%ax; pushal; pushw %%es; int $0x13; popw %%es; popal; cld"
               :
               : "ri"(static_cast<uint16_t>(kReadSectors << 8 | count)), "c"(cx), "d"(dx),
                 "b"(buffer)
               : "eax", "memory", "cc");
}

}  // namespace platform
