// VIDSET mode [row column [attribute]]: sets a video mode and the cursor;
// with an attribute, paints the whole text screen blank in it.
#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"

namespace {

constexpr uint16_t kBdaSegment = 0x40;
constexpr uint16_t kBdaVideoMode = 0x49;
constexpr uint16_t kBdaColumns = 0x4A;
constexpr uint16_t kBdaLastRow = 0x84;
constexpr uint16_t kDefaultRows = 25;
constexpr uint8_t kMonoMode = 7;

}  // namespace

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
    uint8_t mode = platform::FarRead8(kBdaSegment, kBdaVideoMode);
    uint16_t segment = (mode & 0x7F) == kMonoMode ? 0xB000 : 0xB800;
    uint16_t rows = platform::FarRead8(kBdaSegment, kBdaLastRow) + 1;
    if (rows == 1) rows = kDefaultRows;  // MDA and CGA BIOSes leave 40:84 at 0
    uint16_t cells = platform::FarRead16(kBdaSegment, kBdaColumns) * rows;
    for (uint16_t i = 0; i < cells; ++i) platform::FarWrite16(segment, i * 2, cell);
  }
  platform::Terminate(0);
}
