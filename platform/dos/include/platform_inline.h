// The DOS face's operations that are smaller in place than called: each a
// few instructions of Open Watcom's inline code (#pragma aux) behind the
// seam's C++ name. A pragma names a function at global scope only, so each
// code sequence is an extern "C" function of its own, which the platform::
// operation calls inline. Read by platform/platform.h, after the seam.
//
// BIOSes are known to change registers they should leave alone, so each
// BIOS call below declares every register but the segment registers
// changed (__modify), and saves BP, which no declaration can name, and ES
// where it matters. DOS keeps every register it does not return. All leave
// DF clear.
#pragma once

#include <stdint.h>

// ---- Memory outside the program's own segment ----------------------------
// Far pointers, Open Watcom's own: the compiler loads ES with the segment
// and reaches the cell through it. Volatile, as the BIOS and the video
// adapter change these cells behind the compiler's back.

#include <i86.h>

// REP MOVSW from `distance` to 0 for (end - distance) / 2 words, then REP
// STOSW of (SI - DI) / 2 words from where DI stopped: the words of the rows
// below the top one move up a row, and the bottom row is filled. DS is on
// the segment meanwhile: an 8086 resumes an interrupted REP MOVSW with a
// segment override without its REP.
extern "C" void dos_far_scroll_up(uint16_t segment, uint16_t distance, uint16_t end, uint16_t fill);
#pragma aux dos_far_scroll_up = \
    "push ds"                   \
    "push es"                   \
    "pop ds"                    \
    "sub cx,si"                 \
    "shr cx,1"                  \
    "xor di,di"                 \
    "rep movsw"                 \
    "mov cx,si"                 \
    "sub cx,di"                 \
    "shr cx,1"                  \
    "rep stosw"                 \
    "pop ds" __parm[__es][__si][__cx][__ax] __modify[__cx __si __di]

namespace platform {

inline uint8_t FarRead8(uint16_t segment, uint16_t offset) {
  return *static_cast<volatile uint8_t __far*>(MK_FP(segment, offset));
}
inline uint16_t FarRead16(uint16_t segment, uint16_t offset) {
  return *static_cast<volatile uint16_t __far*>(MK_FP(segment, offset));
}
inline void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value) {
  *static_cast<volatile uint8_t __far*>(MK_FP(segment, offset)) = value;
}
inline void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
  *static_cast<volatile uint16_t __far*>(MK_FP(segment, offset)) = value;
}
inline void FarScrollUp(uint16_t segment, uint16_t distance, uint16_t end, uint16_t fill) {
  dos_far_scroll_up(segment, distance, end, fill);
}

}  // namespace platform

// ---- The program's own addresses ------------------------------------------

// DS * 16 + offset in DX:AX: the segment's paragraph number shifted left by
// 4 over the two words, then the offset added with its carry.
extern "C" uint32_t dos_linear_address(const void* data);
#pragma aux dos_linear_address = \
    "mov ax,ds"                  \
    "mov dx,ax"                  \
    "mov cl,4"                   \
    "shl ax,cl"                  \
    "mov cl,12"                  \
    "shr dx,cl"                  \
    "add ax,bx"                  \
    "adc dx,0" __parm[__bx] __value[__dx __ax] __modify[__cx]

namespace platform {

inline uint32_t LinearAddress(const void* data) {
  return dos_linear_address(data);
}

// The PSP starts the program's own segment, so its tail is a near address.
inline const uint8_t* CommandTail() {
  return reinterpret_cast<const uint8_t*>(0x80);
}

}  // namespace platform

// ---- DOS (INT 21h) ----------------------------------------------------------

// AH=09h: display string DS:DX up to '$' (AL comes back as '$').
extern "C" void dos_display_string(const char* text);
#pragma aux dos_display_string = \
    "mov ah,9"                   \
    "int 21h" __parm[__dx] __modify[__ax]
// AH=08h: character input without echo, in AL.
extern "C" uint8_t dos_read_char_no_echo();
#pragma aux dos_read_char_no_echo = \
    "mov ah,8"                      \
    "int 21h" __value[__al] __modify[__ax]
// AX=4400h: IOCTL get device information of handle BX = 0, standard input,
// in DX.
extern "C" uint16_t dos_stdin_device_info();
#pragma aux dos_stdin_device_info = \
    "mov ax,4400h"                  \
    "xor bx,bx"                     \
    "int 21h" __value[__dx] __modify[__ax __bx]
// AX=4406h: IOCTL get input status of handle BX = 0, standard input, in AL.
extern "C" uint8_t dos_stdin_input_status();
#pragma aux dos_stdin_input_status = \
    "mov ax,4406h"                   \
    "xor bx,bx"                      \
    "int 21h" __value[__al] __modify[__ax __bx]
// AH=4Ch: terminate with return code AL.
extern "C" void dos_terminate(uint8_t exit_code);
#pragma aux dos_terminate = \
    "mov ah,4Ch"            \
    "int 21h" __parm[__al] __aborts

namespace platform {

inline void DisplayString(const char* text) {
  dos_display_string(text);
}
inline uint8_t ReadCharNoEcho() {
  return dos_read_char_no_echo();
}
inline uint16_t StdinDeviceInfo() {
  return dos_stdin_device_info();
}
inline uint8_t StdinInputStatus() {
  return dos_stdin_input_status();
}
inline void Terminate(uint8_t exit_code) {
  dos_terminate(exit_code);
}

}  // namespace platform

// ---- BIOS video and keyboard (INT 10h, INT 16h) -----------------------------

// INT 10h AH=00h: set video mode AL.
extern "C" void dos_set_video_mode(uint8_t mode);
#pragma aux dos_set_video_mode = \
    "xor ah,ah"                  \
    "push bp"                    \
    "int 10h"                    \
    "pop bp"                     \
    "cld" __parm[__al] __modify[__ax __bx __cx __dx __si __di]
// INT 10h AH=02h: set cursor position DH,DL of page BH=0.
extern "C" void dos_set_cursor(uint8_t row, uint8_t column);
#pragma aux dos_set_cursor = \
    "mov ah,2"               \
    "xor bh,bh"              \
    "push bp"                \
    "int 10h"                \
    "pop bp"                 \
    "cld" __parm[__dh][__dl] __modify[__ax __bx __cx __dx __si __di]
// INT 16h AH=01h: keyboard status, ZF clear when a key waits; 1 or 0 in AL.
extern "C" bool dos_key_available();
#pragma aux dos_key_available = \
    "mov ah,1"                  \
    "push bp"                   \
    "int 16h"                   \
    "pop bp"                    \
    "mov al,0"                  \
    "jz none"                   \
    "inc ax"                    \
    "none: cld" __value[__al] __modify[__ax __bx __cx __dx __si __di]
// INT 16h AH=00h: read key, scan code in AH, character in AL.
extern "C" uint16_t dos_read_key();
#pragma aux dos_read_key = \
    "xor ah,ah"            \
    "push bp"              \
    "int 16h"              \
    "pop bp"               \
    "cld" __value[__ax] __modify[__ax __bx __cx __dx __si __di]

namespace platform {

inline void SetVideoMode(uint8_t mode) {
  dos_set_video_mode(mode);
}
inline void SetCursor(uint8_t row, uint8_t column) {
  dos_set_cursor(row, column);
}
inline bool KeyAvailable() {
  return dos_key_available();
}
inline uint16_t ReadKey() {
  return dos_read_key();
}

}  // namespace platform

// ---- BIOS disk (INT 13h) ------------------------------------------------------

// AH=08h: get drive parameters of drive DL: CX comes back, and CF in AX as 0
// or FFFFh (SBB). ES comes back pointing at the diskette parameter table,
// so it is saved.
extern "C" uint32_t dos_get_drive_parameters(uint8_t drive);
#pragma aux dos_get_drive_parameters = \
    "mov ah,8"                         \
    "xor cx,cx"                        \
    "push es"                          \
    "push bp"                          \
    "int 13h"                          \
    "pop bp"                           \
    "pop es"                           \
    "cld"                              \
    "sbb ax,ax"                        \
    "mov dx,cx" __parm[__dl] __value[__dx __ax] __modify[__ax __bx __cx __dx __si __di]
// AH=02h: read AL sectors at CHS CX/DX into ES:BX, ES = DS; nothing comes
// back.
extern "C" void dos_read_sectors(uint8_t count, uint16_t cx, uint16_t dx, void* buffer);
#pragma aux dos_read_sectors = \
    "push ds"                  \
    "pop es"                   \
    "mov ah,2"                 \
    "push bp"                  \
    "int 13h"                  \
    "pop bp"                   \
    "cld" __parm[__al][__cx][__dx][__bx] __modify[__ax __bx __cx __dx __si __di __es]

namespace platform {

inline DiskStatus GetDriveParameters(uint8_t drive) {
  uint32_t answer = dos_get_drive_parameters(drive);
  DiskStatus status;
  status.failed = static_cast<uint16_t>(answer);  // the SBB: FFFFh where CF was set
  status.cx = static_cast<uint16_t>(answer >> 16);
  return status;
}
inline void ReadSectors(uint8_t count, uint16_t cx, uint16_t dx, void* buffer) {
  dos_read_sectors(count, cx, dx, buffer);
}

}  // namespace platform

// ---- Ctrl-Break and Ctrl-C ----------------------------------------------------
// break.asm: the vectors taken over and given back, and the handler that
// raises the flag.

extern "C" void InstallBreakHandlers();
extern "C" void RestoreBreakHandlers();
#pragma aux InstallBreakHandlers __modify[__ax __bx __dx __es]
#pragma aux RestoreBreakHandlers __modify[__ax __dx]
extern "C" volatile uint8_t dos_break_flag;

namespace platform {

inline void InstallBreakHandlers() {
  ::InstallBreakHandlers();
}
inline void RestoreBreakHandlers() {
  ::RestoreBreakHandlers();
}
inline bool BreakPressed() {
  return dos_break_flag != 0;
}

}  // namespace platform
