// BDASET c0 c1 c2 c3 eq: sets the COM address table and the equipment byte.
#include "platform/bda.h"
#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"

void ProgramMain() {
  const char* word;
  for (uint16_t entry = 0; entry < 4 && (word = helpers::NextWord()); ++entry) {
    platform::FarWrite16(kBiosDataSegment, kBdaComTable + entry * 2, helpers::ParseHex(word));
  }
  if ((word = helpers::NextWord())) {
    platform::FarWrite8(kBiosDataSegment, kBdaEquipmentByte, helpers::ParseHex(word));
  }
  platform::Terminate(0);
}
