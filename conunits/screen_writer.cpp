// The screen writer stores straight into text video memory, so redirecting
// UARTSET's output captures none of it.
#include "conunits/console.h"
#include "platform/bda.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kModeMask = 0x7F;
constexpr uint8_t kLastColourTextMode = 3;
constexpr uint8_t kColourText80x25 = 3;
constexpr uint16_t kCellAttributeNoBlink = 0x7F00;  // attribute byte, blink bit clear
constexpr uint8_t kDefaultRows = 25;
constexpr uint16_t kDefaultColumns = 80;

// Offsets into display page 0 of the text segment.
struct Screen {
  uint16_t segment;
  uint16_t row_bytes;  // columns times two
  uint16_t end;        // just past the bottom row
  uint16_t line;       // the cursor row's first cell
  uint16_t column;     // the cursor's cell, counted in bytes from `line`
  uint16_t attribute;  // already in the cell's high byte
};

Screen screen;

// The word at `offset` in the data area, for a byte cell too (its low
// byte): out of line, one call is smaller than the access in place.
uint16_t BdaWord(uint16_t offset) {
  return platform::FarRead16(kBiosDataSegment, offset);
}

// Down one row in the same column; on the bottom row the whole screen moves
// up one row instead, and the new bottom row is blank. A data area that
// claims no rows (84h = FFh) leaves no screen to move.
void LineFeed() {
  uint16_t next = static_cast<uint16_t>(screen.line + screen.row_bytes);
  if (next < screen.end) {
    screen.line = next;
  } else if (screen.end != 0) {
    platform::FarScrollUp(screen.segment, screen.row_bytes, screen.end,
                          static_cast<uint16_t>(screen.attribute | ' '));
  }
}

// Out of line: WriteUpTo's text pointer stays in a register that the BIOS
// call would take.
void PlaceCursor() {
  platform::SetCursor(static_cast<uint8_t>(screen.line / screen.row_bytes),
                      static_cast<uint8_t>(screen.column / 2));
}

// WriteUpTo's `end`: kept here, as no register that keeps a byte is left
// to it across the calls of the loop.
char write_end;

}  // namespace

// The figures are worked in locals, which stay in registers, and stored
// once each.
void StartScreenWriter() {
  uint8_t mode = static_cast<uint8_t>(BdaWord(kBdaVideoMode) & kModeMask);
  screen.segment = TextSegment(mode);
  // A graphics mode: neither monochrome text nor a colour text mode. The
  // one it gives way to has its text in the colour segment too.
  if (screen.segment != kMonochromeTextSegment && mode > kLastColourTextMode) {
    platform::SetVideoMode(kColourText80x25);
  }
  uint16_t columns = BdaWord(kBdaColumns);
  // 0, or 8000h and more, would give rows of no bytes or of a wrapped width.
  if (static_cast<int16_t>(columns) <= 0) columns = kDefaultColumns;
  uint16_t row_bytes = static_cast<uint16_t>(columns * 2);
  screen.row_bytes = row_bytes;
  uint16_t rows = static_cast<uint8_t>(BdaWord(kBdaLastRow) + 1);
  if (rows == 1) rows = kDefaultRows;
  screen.end = static_cast<uint16_t>(rows * row_bytes);
  // One read for both: the column at 50h, the row at 51h.
  uint16_t cursor = BdaWord(kBdaCursorColumn);
  uint16_t line = static_cast<uint16_t>((cursor >> 8) * row_bytes);
  screen.line = line;
  uint16_t column = static_cast<uint16_t>((cursor & 0xFF) * 2);
  screen.column = column;
  screen.attribute = platform::FarRead16(screen.segment, static_cast<uint16_t>(line + column)) &
                     kCellAttributeNoBlink;
}

const char* WriteUpTo(const char* text, char end) {
  write_end = end;
  for (;;) {
    char c = *text;
    if (c == write_end) break;
    ++text;
    if (c == '\r') {
      screen.column = 0;
    } else if (c == '\n') {
      LineFeed();
    } else {
      platform::FarWrite16(screen.segment, static_cast<uint16_t>(screen.line + screen.column),
                           static_cast<uint16_t>(screen.attribute | static_cast<uint8_t>(c)));
      screen.column = static_cast<uint16_t>(screen.column + 2);
      if (screen.column >= screen.row_bytes) {
        screen.column = 0;
        LineFeed();
      }
    }
  }
  PlaceCursor();
  return text;
}
