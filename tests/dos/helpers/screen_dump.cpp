// SCRDUMP: prints the video mode, the text screen's size, the cursor and
// every cell (character and attribute, in hexadecimal, one row a line).
#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"

namespace {

constexpr uint16_t kBdaSegment = 0x40;
constexpr uint16_t kBdaVideoMode = 0x49;
constexpr uint16_t kBdaColumns = 0x4A;
constexpr uint16_t kBdaCursorPage0 = 0x50;  // column, then row
constexpr uint16_t kBdaLastRow = 0x84;
constexpr uint16_t kDefaultRows = 25;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint8_t kMonoMode = 7;

}  // namespace

void ProgramMain() {
  uint8_t mode = platform::FarRead8(kBdaSegment, kBdaVideoMode);
  uint16_t columns = platform::FarRead16(kBdaSegment, kBdaColumns);
  uint16_t rows = platform::FarRead8(kBdaSegment, kBdaLastRow) + 1;
  if (rows == 1) rows = kDefaultRows;  // MDA and CGA BIOSes leave 40:84 at 0
  uint16_t cursor = platform::FarRead16(kBdaSegment, kBdaCursorPage0);
  uint16_t segment = (mode & 0x7F) == kMonoMode ? kMonoSegment : kColourSegment;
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
