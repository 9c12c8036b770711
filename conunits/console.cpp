// The screen writer stores straight into text video memory, so redirecting
// UARTSET's output captures none of it; DOS output is for the error report.
#include "conunits/console.h"

#include "platform/platform.h"

namespace {

constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBdaVideoMode = 0x49;     // 40:49, bit 7 may be set
constexpr uint16_t kBdaColumns = 0x4A;       // 40:4A, word
constexpr uint16_t kBdaCursorColumn = 0x50;  // 40:50, page 0
constexpr uint16_t kBdaCursorRow = 0x51;     // 40:51, page 0
constexpr uint16_t kBdaLastRow = 0x84;       // 40:84, rows minus one; 0 on old BIOSes

constexpr uint8_t kModeMask = 0x7F;
constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kLastColourTextMode = 3;
constexpr uint8_t kColourText80x25 = 3;
constexpr uint16_t kMonochromeSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kCellAttributeNoBlink = 0x7F00;  // attribute byte, blink bit clear
constexpr uint8_t kDefaultRows = 25;
constexpr uint8_t kHeapOverflow = 203;
constexpr uint8_t kBreakExit = 255;

struct Screen {
  uint16_t segment;
  uint16_t columns;
  uint8_t rows;
  uint8_t row;
  uint16_t column;
  uint16_t attribute;  // already shifted into the cell's high byte
};

constinit Screen screen{};

uint8_t BdaByte(uint16_t offset) {
  return platform::FarRead8(kBiosDataSegment, offset);
}

uint16_t CellOffset(uint8_t row, uint16_t column) {
  return static_cast<uint16_t>((row * screen.columns + column) * 2);
}

// The whole screen moves up one row; the new bottom row is blank.
void ScrollUp() {
  uint16_t row_bytes = static_cast<uint16_t>(screen.columns * 2);
  uint16_t bottom = CellOffset(static_cast<uint8_t>(screen.rows - 1), 0);
  for (uint16_t at = 0; at < bottom; at += 2) {
    platform::FarWrite16(
        screen.segment, at,
        platform::FarRead16(screen.segment, static_cast<uint16_t>(at + row_bytes)));
  }
  for (uint16_t at = bottom; at < bottom + row_bytes; at += 2) {
    platform::FarWrite16(screen.segment, at, screen.attribute | ' ');
  }
}

void NextRow() {
  if (screen.row + 1 < screen.rows) {
    ++screen.row;
  } else {
    ScrollUp();
  }
}

void PutChar(uint8_t c) {
  if (c == '\r') {
    screen.column = 0;
    return;
  }
  if (c != '\n') {
    platform::FarWrite16(screen.segment, CellOffset(screen.row, screen.column),
                         screen.attribute | c);
    if (++screen.column < screen.columns) return;
    screen.column = 0;
  }
  NextRow();
}

}  // namespace

void StartConsole() {
  uint8_t mode = BdaByte(kBdaVideoMode) & kModeMask;
  if (mode > kLastColourTextMode && mode != kMonochromeMode) {
    platform::SetVideoMode(kColourText80x25);
    mode = kColourText80x25;
  }
  screen.segment = mode == kMonochromeMode ? kMonochromeSegment : kColourSegment;
  screen.columns = platform::FarRead16(kBiosDataSegment, kBdaColumns);
  uint8_t last_row = BdaByte(kBdaLastRow);
  screen.rows = last_row == 0 ? kDefaultRows : static_cast<uint8_t>(last_row + 1);
  screen.column = BdaByte(kBdaCursorColumn);
  screen.row = BdaByte(kBdaCursorRow);
  uint16_t cell = platform::FarRead16(screen.segment, CellOffset(screen.row, screen.column));
  screen.attribute = cell & kCellAttributeNoBlink;
}

void Write(TextRef text) {
  for (uint16_t i = 0; i < text.length; ++i) PutChar(static_cast<uint8_t>(text.chars[i]));
  platform::SetCursor(screen.row, static_cast<uint8_t>(screen.column));
}

void WriteLine() {
  Write(Text("\r\n"));
  if (!platform::BreakPressed()) return;
  while (platform::KeyAvailable()) platform::ReadKey();
  Write(Text("^C\r\n"));
  EndProgram(kBreakExit);
}

void WriteLine(TextRef text) {
  Write(text);
  WriteLine();
}

void EndProgram(uint8_t exit_code) {
  platform::RestoreBreakHandlers();
  platform::Terminate(exit_code);
}

void HexDigits(uint16_t value, char* out) {
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
}

// Not inlined, so that its return address is the place of the fault.
__attribute__((noinline)) void HeapOverflowError() {
  char report[] = "Runtime error 203 at 0000:XXXX.\r\n$";
  HexDigits(platform::CodeOffset(__builtin_return_address(0)), report + 26);
  platform::RestoreBreakHandlers();
  platform::DisplayString(report);
  platform::Terminate(kHeapOverflow);
}
