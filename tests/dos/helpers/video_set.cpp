// VIDSET mode [row column [attribute [columns]]]: sets a video mode and the
// cursor; with an attribute, paints the whole text screen blank in it; with
// columns, then stores that count in the data area's columns cell (40:4Ah),
// so that a program can be run on a data area that claims any width. All
// numbers are hexadecimal.
#include "platform/bda.h"
#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"

void ProgramMain() {
  const char* word = helpers::NextWord();
  if (word) platform::SetVideoMode(static_cast<uint8_t>(helpers::ParseHex(word)));
  const char* row = helpers::NextWord();
  uint8_t r = row ? static_cast<uint8_t>(helpers::ParseHex(row)) : 0;
  const char* column = helpers::NextWord();
  uint8_t c = column ? static_cast<uint8_t>(helpers::ParseHex(column)) : 0;
  platform::SetCursor(r, c);
  if ((word = helpers::NextWord())) {
    uint16_t cell = static_cast<uint16_t>(helpers::ParseHex(word) << 8 | ' ');
    uint16_t segment = TextSegment(platform::FarRead8(kBiosDataSegment, kBdaVideoMode));
    uint16_t cells = platform::FarRead16(kBiosDataSegment, kBdaColumns) * helpers::ScreenRows();
    for (uint16_t i = 0; i < cells; ++i) platform::FarWrite16(segment, i * 2, cell);
  }
  if ((word = helpers::NextWord())) {
    platform::FarWrite16(kBiosDataSegment, kBdaColumns, helpers::ParseHex(word));
  }
  platform::Terminate(0);
}
