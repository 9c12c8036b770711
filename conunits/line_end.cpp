// Line ends, and the break check that comes with each. The break key is
// only looked at after a whole line, so a line is never cut off by it.
#include "conunits/console.h"
#include "platform/platform.h"

namespace {

const uint8_t kBreakExit = 255;

}  // namespace

void WriteLine() {
  Write("\r\n");
  if (!platform::BreakPressed()) return;
  while (platform::KeyAvailable()) platform::ReadKey();
  Write("^C\r\n");
  EndProgram(kBreakExit);
}

void WriteLines(const char* lines) {
  // An empty line is the line end alone, as from WriteLine().
  while (*lines != '\0') {
    lines = WriteUpTo(lines, '\n') + 1;
    WriteLine();
  }
}
