// The break key is only looked at after a whole line, so a line is never
// cut off by it.
#include "conunits/console.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kBreakExit = 255;

}  // namespace

void WriteLine() {
  Write(Lit<"\r\n">);
  if (!platform::BreakPressed()) return;
  while (platform::KeyAvailable()) platform::ReadKey();
  Write(Lit<"^C\r\n">);
  EndProgram(kBreakExit);
}

void WriteLine(TextRef text) {
  Write(text);
  WriteLine();
}
