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

constinit Screen screen{};

// Inline, so that the data-area cell stays a constant in the access.
[[gnu::always_inline]] inline uint8_t BdaByte(uint16_t offset) {
  return platform::FarRead8(kBiosDataSegment, offset);
}

// The whole screen moves up one row; the new bottom row is blank. A data
// area that claims no rows (84h = FFh) leaves no screen to move.
void ScrollUp() {
  if (screen.end == 0) return;
  platform::FarScrollUp(screen.segment, screen.row_bytes, screen.end,
                        static_cast<uint16_t>(screen.attribute | ' '));
}

// Down one row in the same column, scrolling on the bottom row.
void LineFeed() {
  if (static_cast<uint16_t>(screen.line + screen.row_bytes) < screen.end) {
    screen.line = static_cast<uint16_t>(screen.line + screen.row_bytes);
  } else {
    ScrollUp();
  }
}

void PutChar(uint8_t c) {
  if (c == '\r') {
    screen.column = 0;
  } else if (c == '\n') {
    LineFeed();
  } else {
    platform::FarWrite16(screen.segment, static_cast<uint16_t>(screen.line + screen.column),
                         screen.attribute | c);
    screen.column = static_cast<uint16_t>(screen.column + 2);
    if (screen.column < screen.row_bytes) return;
    screen.column = 0;
    LineFeed();
  }
}

}  // namespace

void StartScreenWriter() {
  uint8_t mode = BdaByte(kBdaVideoMode) & kModeMask;
  screen.segment = TextSegment(mode);
  // A graphics mode: neither monochrome text nor a colour text mode. The
  // one it gives way to has its text in the colour segment too.
  if (screen.segment != kMonochromeTextSegment && mode > kLastColourTextMode) {
    platform::SetVideoMode(kColourText80x25);
  }
  uint16_t columns = platform::FarRead16(kBiosDataSegment, kBdaColumns);
  // 0, or 8000h and more, would give rows of no bytes or of a wrapped width.
  if (static_cast<int16_t>(columns) <= 0) columns = kDefaultColumns;
  screen.row_bytes = static_cast<uint16_t>(columns * 2);
  uint8_t rows = static_cast<uint8_t>(BdaByte(kBdaLastRow) + 1);
  if (rows == 1) rows = kDefaultRows;
  screen.end = static_cast<uint16_t>(rows * screen.row_bytes);
  // One read for both: the column at 50h, the row at 51h.
  uint16_t cursor = platform::FarRead16(kBiosDataSegment, kBdaCursorColumn);
  screen.line = static_cast<uint16_t>((cursor >> 8) * screen.row_bytes);
  screen.column = static_cast<uint16_t>((cursor & 0xFF) * 2);
  screen.attribute =
      platform::FarRead16(screen.segment, static_cast<uint16_t>(screen.line + screen.column)) &
      kCellAttributeNoBlink;
}

void Write(TextRef text) {
  for (uint8_t n = *text++; n != 0; --n) PutChar(*text++);
  platform::SetCursor(static_cast<uint8_t>(screen.line / screen.row_bytes),
                      static_cast<uint8_t>(screen.column / 2));
}
