// The seam between the programs and the machine: memory outside the program,
// DOS and BIOS services. platform/host implements it as an in-memory machine
// for the tests, platform/dos as the real thing; the build links one of them.
//
// The operations only move values. Register encodings that carry meaning
// (CHS packing, device-information bits) are decoded by the callers, where
// the host tests can see them.
#pragma once

#include <stdint.h>

namespace platform {

// ---- Memory outside the program's own segment ---------------------------
// Real-mode segment:offset. The programs reach the BIOS data area (0040h)
// and the text video memory (B000h, B800h) this way. Words are low byte first.

[[nodiscard]] uint8_t FarRead8(uint16_t segment, uint16_t offset);
[[nodiscard]] uint16_t FarRead16(uint16_t segment, uint16_t offset);
void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value);
void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value);

// Within `segment`: moves the words from offset `distance` up to `end` down
// by `distance` bytes, the lowest first, then stores `fill` in every word of
// the `distance` bytes below `end`. That is a text screen of `end` bytes
// scrolled up by a row of `distance` bytes. Both are even, distance <= end.
void FarScrollUp(uint16_t segment, uint16_t distance, uint16_t end, uint16_t fill);

// ---- The program's own addresses as others count them ------------------------

// Linear (physical) address of a byte of the program's own data: DS * 16 +
// offset, as the DMA of a BIOS disk transfer counts it.
[[nodiscard]] uint32_t LinearAddress(const void* data);

// ---- DOS ------------------------------------------------------------------

// The command tail of the program segment prefix (PSP:80h): byte 0 is its
// length n, bytes 1..n its text, byte n+1 the closing CR. 128 bytes in all.
[[nodiscard]] const uint8_t* CommandTail();

// INT 21h AH=09h: writes `text` up to, not including, its first '$' to
// standard output.
void DisplayString(const char* text);

// INT 21h AH=08h: one character from standard input, without echo. Waits
// for it on a console; DOS answers at once at the end of a file.
[[nodiscard]] uint8_t ReadCharNoEcho();

// INT 21h AX=4400h: the device-information word (DX) of standard input.
[[nodiscard]] uint16_t StdinDeviceInfo();

// INT 21h AX=4406h: the input status (AL) of standard input: FFh when input
// is ready, 00h at the end of a file or when a device has none ready.
[[nodiscard]] uint8_t StdinInputStatus();

// INT 21h AH=4Ch: ends the program with `exit_code`. Nothing after it runs.
[[noreturn]] void Terminate(uint8_t exit_code);

// ---- BIOS video (INT 10h) -------------------------------------------------

// AH=00h: sets the video mode; the BIOS clears the screen and updates the
// data area's video fields.
void SetVideoMode(uint8_t mode);

// AH=02h: moves the hardware cursor of display page 0.
void SetCursor(uint8_t row, uint8_t column);

// ---- BIOS keyboard (INT 16h) ----------------------------------------------

// AH=01h: true when a key waits in the keyboard buffer.
[[nodiscard]] bool KeyAvailable();

// AH=00h: takes the next key from the buffer (scan code high, character low).
uint16_t ReadKey();

// ---- BIOS disk (INT 13h) --------------------------------------------------

// The answer of a drive-parameters call, as two words.
struct DiskStatus {
  uint16_t failed;  // CF after the call: 0 when clear, not 0 when set
  uint16_t cx;      // CX: CH cylinder low bits, CL bits 6-7 cylinder high bits, 0-5 sector
};

// AH=08h: get drive parameters of `drive`.
[[nodiscard]] DiskStatus GetDriveParameters(uint8_t drive);

// AH=02h: reads `count` sectors at the CHS that `cx` and `dx` encode into
// `buffer`. The result is not reported: the callers have no use for it.
void ReadSectors(uint8_t count, uint16_t cx, uint16_t dx, void* buffer);

// ---- Ctrl-Break and Ctrl-C (INT 1Bh, INT 23h) -----------------------------

// Takes over both vectors; their handlers only raise the break flag.
void InstallBreakHandlers();

// Gives the original vectors back. Harmless when they were not taken.
void RestoreBreakHandlers();

// True once either key has been pressed since the handlers were installed.
[[nodiscard]] bool BreakPressed();

// ---- Heap -----------------------------------------------------------------

// `size` bytes from the memory DOS granted the program, or nullptr when the
// heap has no room. Blocks are never given back.
[[nodiscard]] void* Allocate(uint16_t size);

// ---- Fatal errors ---------------------------------------------------------

// Enters the program's FatalError (below) with the place of this call: the
// offset of its return address from the start of the program's code (the
// program is one segment, so the segment counted from that start is always
// 0). Never returns.
extern "C" [[noreturn]] void RaiseFatalError();

}  // namespace platform

// ---- What each program defines --------------------------------------------

// The program's own entry: the DOS start-up code (platform/dos/start.asm)
// jumps to it by this name; host tests run it through platform::RunProgram.
extern "C" [[noreturn]] void ProgramMain();

// The report of a fatal error raised at `place` (platform::RaiseFatalError),
// in a program that raises any.
extern "C" [[noreturn]] void FatalError(uint16_t place);

// What the start-up writes through DOS standard output, up to its '$', and
// the exit code it ends with, where the memory DOS granted does not hold the
// program's data, its stack and the heap room it reserves. Nothing else of
// the program has run then.
extern "C" const char kNoRoomReport[];
extern "C" const uint8_t kNoRoomExitCode;

// The face of the build: inline definitions of the operations above that
// are smaller in place than called (platform/dos/include), or none
// (platform/host/include).
#include <platform_inline.h>
