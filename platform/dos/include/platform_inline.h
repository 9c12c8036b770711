// The DOS face of the seam: each operation a few instructions of GCC's
// inline assembly, in place at every call (always_inline), where a call
// would cost more than the instructions. Read by platform/platform.h,
// after the seam. The code is g++'s -m16 code: 16-bit real mode with
// 32-bit registers (an 80386 or later).
//
// The function codes and arguments are loaded inside the asm where the
// compiler would load them as 32-bit values: each a 66h prefix and two
// bytes longer in 16-bit code. BIOSes are known to change registers they
// should leave alone, so each BIOS call below says which registers it keeps,
// and how; every one clears DF afterwards. DOS keeps every register it does
// not return.
#pragma once

#include <stdint.h>

#define DOS_INLINE [[gnu::always_inline]] inline

namespace platform {
namespace dos {

// FS is the only segment register that compiled code never uses, so it can
// point anywhere between two accesses. The offsets go in BX, never through a
// C++ pointer into another segment.
//
// Most callers name a fixed segment and cell (the data area's), so the
// constant forms are worth their second asm: PUSH imm and POP FS take 4 or
// 5 bytes where the compiler loads a constant through a 32-bit register in
// 8, and a constant offset rides in the instruction's displacement.
DOS_INLINE void SetFs(uint16_t segment) {
  if (__builtin_constant_p(segment)) {
    asm volatile("pushw %0; popw %%fs" : : "i"(segment));
  } else {
    asm volatile("movw %0, %%fs" : : "rm"(segment));
  }
}

}  // namespace dos

// ---- Memory outside the program's own segment ----------------------------
// "memory": the BIOS and the video adapter change these cells behind the
// compiler's back, and the compiler must not keep a copy across them.

DOS_INLINE uint8_t FarRead8(uint16_t segment, uint16_t offset) {
  dos::SetFs(segment);
  uint8_t value;
  if (__builtin_constant_p(offset)) {
    asm volatile("movb %%fs:%c1, %0" : "=q"(value) : "i"(offset) : "memory");
  } else {
    asm volatile("movb %%fs:(%w1), %0" : "=q"(value) : "b"(offset) : "memory");
  }
  return value;
}

DOS_INLINE uint16_t FarRead16(uint16_t segment, uint16_t offset) {
  dos::SetFs(segment);
  uint16_t value;
  if (__builtin_constant_p(offset)) {
    asm volatile("movw %%fs:%c1, %0" : "=r"(value) : "i"(offset) : "memory");
  } else {
    asm volatile("movw %%fs:(%w1), %0" : "=r"(value) : "b"(offset) : "memory");
  }
  return value;
}

DOS_INLINE void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value) {
  dos::SetFs(segment);
  if (__builtin_constant_p(offset)) {
    asm volatile("movb %0, %%fs:%c1" : : "q"(value), "i"(offset) : "memory");
  } else {
    asm volatile("movb %0, %%fs:(%w1)" : : "q"(value), "b"(offset) : "memory");
  }
}

DOS_INLINE void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
  dos::SetFs(segment);
  if (__builtin_constant_p(offset)) {
    asm volatile("movw %0, %%fs:%c1" : : "r"(value), "i"(offset) : "memory");
  } else {
    asm volatile("movw %0, %%fs:(%w1)" : : "r"(value), "b"(offset) : "memory");
  }
}

// REP MOVSW from `distance` to 0 for (end - distance) / 2 words, then REP
// STOSW of (SI - DI) / 2 words from where DI stopped; both into ES:DI, with
// ES on `segment` (MOVSW reads through an ES override) and set back from
// DS afterwards, which it equals whenever compiled code runs.
DOS_INLINE void FarScrollUp(uint16_t segment, uint16_t distance, uint16_t end, uint16_t fill) {
  uint16_t di;
  asm volatile(
      "movw %[segment], %%es; subw %%si, %%cx; shrw %%cx; xorw %%di, %%di; "
      "rep movsw %%es:(%%si), %%es:(%%di); movw %%si, %%cx; subw %%di, %%cx; shrw %%cx; "
      "rep stosw; pushw %%ds; popw %%es"
      : "+S"(distance), "+c"(end), "=&D"(di)
      : [segment] "rm"(segment), "a"(fill)
      : "memory", "cc");
}

// ---- The program's own addresses -------------------------------------------

inline uint32_t LinearAddress(const void* data) {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return uint32_t{ds} * 16 + static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

// The PSP starts the program's own segment, so its tail is a near address;
// the asm hides the constant address from the optimizer's null-page
// warnings.
DOS_INLINE const uint8_t* CommandTail() {
  uintptr_t tail = 0x80;
  asm("" : "+r"(tail));
  return reinterpret_cast<const uint8_t*>(tail);
}

// ---- DOS (INT 21h) ----------------------------------------------------------

// AH=09h: display string DS:DX up to '$' (AL comes back as '$'). EAX is an
// output, not a clobber, so that a text that comes in AX (as a caller's
// argument does) can stay there: the asm reads it before it sets AH.
DOS_INLINE void DisplayString(const char* text) {
  uint32_t eax;
  asm volatile("movw %w1, %%dx; movb $0x09, %%ah; int $0x21"
               : "=a"(eax)
               : "ri"(text)
               : "edx", "memory", "cc");
}

// AH=08h: character input without echo, in AL.
inline uint8_t ReadCharNoEcho() {
  uint8_t c;
  asm volatile("movb $0x08, %%ah; int $0x21" : "=a"(c) : : "cc");
  return c;
}

// AX=4400h: IOCTL get device information of handle BX = 0, standard input,
// in DX.
inline uint16_t StdinDeviceInfo() {
  uint16_t dx;
  asm volatile("movw $0x4400, %%ax; xorw %%bx, %%bx; int $0x21" : "=d"(dx) : : "eax", "ebx", "cc");
  return dx;
}

// AX=4406h: IOCTL get input status of handle BX = 0, standard input, in AL.
inline uint8_t StdinInputStatus() {
  uint8_t status;
  asm volatile("movw $0x4406, %%ax; xorw %%bx, %%bx; int $0x21" : "=a"(status) : : "ebx", "cc");
  return status;
}

// AH=4Ch: terminate with return code AL.
[[noreturn]] DOS_INLINE void Terminate(uint8_t exit_code) {
  asm volatile("movw %w0, %%ax; int $0x21" : : "ri"(static_cast<uint16_t>(0x4C << 8 | exit_code)));
  __builtin_unreachable();
}

// ---- BIOS video and keyboard (INT 10h, INT 16h) -----------------------------

// INT 10h AH=00h: set video mode AL; PUSHAL/POPAL keep every register but
// EAX (declared clobbered), which the asm loads as a 16-bit value.
DOS_INLINE void SetVideoMode(uint8_t mode) {
  asm volatile("movw %w0, %%ax; pushal; int $0x10; popal; cld"
               :
               : "ri"(static_cast<uint16_t>(mode))
               : "eax", "memory", "cc");
}

// INT 10h AH=02h: set cursor position DH,DL of page BH=0 (the row comes in
// AL, the column in DL); PUSHAL/POPAL keep every register.
inline void SetCursor(uint8_t row, uint8_t column) {
  asm volatile("pushal; movb %%al, %%dh; movb $0x02, %%ah; movb $0, %%bh; int $0x10; popal; cld"
               :
               : "a"(row), "d"(column)
               : "memory", "cc");
}

// INT 16h AH=01h: keyboard status, ZF clear when a key waits; PUSHAL/POPAL
// keep every register and leave the flags as the BIOS returned them.
inline bool KeyAvailable() {
  bool available;
  asm volatile("pushal; movb $0x01, %%ah; int $0x16; popal; cld" : "=@ccnz"(available) : : "cc");
  return available;
}

// INT 16h AH=00h: read key, scan code in AH, character in AL; PUSHAL/POPAL
// keep every register but AX, whose saved copy (the low word of EAX's)
// takes the key.
inline uint16_t ReadKey() {
  uint16_t ax;
  asm volatile("pushal; movb $0x00, %%ah; int $0x16; movw %%ax, 28(%%esp); popal; cld"
               : "=a"(ax)
               :
               : "cc");
  return ax;
}

// ---- BIOS disk (INT 13h) ------------------------------------------------------

// AH=08h: get drive parameters in CX and DX, status in AH, of which CX and
// CF are kept. EAX, ECX and EDX are outputs, EBX, ESI and EDI declared
// clobbered; EBP is saved by hand (the compiler cannot be told it is
// clobbered) and so is ES, which comes back pointing at the diskette
// parameter table. CF goes straight to a flag output.
inline DiskStatus GetDriveParameters(uint8_t drive) {
  uint16_t ax, cx, dx = drive;
  bool failed;
  asm volatile(
      "movw $0x0800, %%ax; xorw %%cx, %%cx; pushl %%ebp; pushw %%es; int $0x13; "
      "popw %%es; popl %%ebp; cld"
      : "=a"(ax), "=c"(cx), "+d"(dx), "=@ccc"(failed)
      :
      : "ebx", "esi", "edi", "memory");
  return {failed, cx};
}

// AH=02h: read AL sectors at CHS CX/DX into ES:BX (ES = DS here); nothing
// comes back, so PUSHAL/POPAL keep every register (EAX is declared
// clobbered: the asm loads AX before them, as a 16-bit value) and ES is
// saved by hand.
DOS_INLINE void ReadSectors(uint8_t count, uint16_t cx, uint16_t dx, void* buffer) {
  asm volatile("movw %w0, %%ax; pushal; pushw %%es; int $0x13; popw %%es; popal; cld"
               :
               : "ri"(static_cast<uint16_t>(0x02 << 8 | count)), "c"(cx), "d"(dx), "b"(buffer)
               : "eax", "memory", "cc");
}

}  // namespace platform

// ---- Ctrl-Break and Ctrl-C ----------------------------------------------------
// platform/dos/break.asm: the vectors taken over and given back, and the
// handler that raises the flag.

extern "C" void InstallBreakHandlers();
extern "C" void RestoreBreakHandlers();
extern "C" volatile uint8_t dos_break_flag;

namespace platform {

DOS_INLINE void InstallBreakHandlers() {
  ::InstallBreakHandlers();
}
DOS_INLINE void RestoreBreakHandlers() {
  ::RestoreBreakHandlers();
}
DOS_INLINE bool BreakPressed() {
  return dos_break_flag != 0;
}

}  // namespace platform
