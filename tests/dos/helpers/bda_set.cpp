// BDASET c0 c1 c2 c3 eq: sets the COM address table and the equipment byte.
#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"

namespace {
constexpr uint16_t kBdaSegment = 0x40;
constexpr uint16_t kBdaComTable = 0x00;
constexpr uint16_t kBdaEquipmentByte = 0x11;
}  // namespace

void ProgramMain() {
  const char* word;
  for (uint16_t entry = 0; entry < 4 && (word = helpers::NextWord()); ++entry) {
    platform::FarWrite16(kBdaSegment, kBdaComTable + entry * 2, helpers::ParseHex(word));
  }
  if ((word = helpers::NextWord())) {
    platform::FarWrite8(kBdaSegment, kBdaEquipmentByte, helpers::ParseHex(word));
  }
  platform::Terminate(0);
}
