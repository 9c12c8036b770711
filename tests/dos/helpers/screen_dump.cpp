// SCRDUMP [columns]: prints the video mode, the text screen's size, the
// cursor and every cell (character and attribute, in hexadecimal, one row a
// line). The rows, and the COLUMNS it prints, are as wide as the data area
// says, or `columns` (hex) wide when given: the screen can still be read
// after the data area was given a width the display does not have.
#include "platform/bda.h"
#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"

void ProgramMain() {
  uint8_t mode = platform::FarRead8(kBiosDataSegment, kBdaVideoMode);
  uint16_t columns = platform::FarRead16(kBiosDataSegment, kBdaColumns);
  if (const char* word = helpers::NextWord()) columns = helpers::ParseHex(word);
  uint16_t rows = helpers::ScreenRows();
  uint16_t cursor = platform::FarRead16(kBiosDataSegment, kBdaCursorColumn);  // row above
  uint16_t segment = TextSegment(mode);
  helpers::PutText("MODE ");
  helpers::PutHex(mode, 2);
  helpers::PutText(" COLUMNS ");
  helpers::PutHex(columns, 2);
  helpers::PutText(" ROWS ");
  helpers::PutHex(rows, 2);
  helpers::PutText(" CURSOR ");
  helpers::PutHex(cursor >> 8, 2);
  helpers::PutText(" ");
  helpers::PutHex(cursor & 0xFF, 2);
  helpers::PutText("\r\n");
  uint16_t offset = 0;
  for (uint16_t row = 0; row < rows; ++row) {
    for (uint16_t column = 0; column < columns; ++column, offset += 2) {
      helpers::PutHex(platform::FarRead16(segment, offset), 4);
    }
    helpers::PutText("\r\n");
  }
  helpers::Flush();
  platform::Terminate(0);
}
