// QEMUEXIT [code]: ends a QEMU session by writing the code (hexadecimal, 0
// by default) to the isa-debug-exit port at F4h; QEMU then stops at once
// with exit status 2 * code + 1. DOS has no way to switch a PC off, and
// without it the session would sit at the prompt until its time limit.
// Where nothing listens at F4h (no QEMU) it says so and ends with exit code 1.
#include <stdint.h>

#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"

namespace {
const uint16_t kDebugExitPort = 0xF4;
}  // namespace

void ProgramMain() {
  const char* word = helpers::NextWord();
  uint8_t code = word ? static_cast<uint8_t>(helpers::ParseHex(word)) : 0;
  helpers::OutByte(code, kDebugExitPort);
  helpers::PutText("QEMUEXIT: no isa-debug-exit port at F4h\r\n");
  helpers::Flush();
  platform::Terminate(1);
}
