// Line ends, and the break check that comes with each. The break key is
// only looked at after a whole line, so a line is never cut off by it.
#include "conunits/console.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kBreakExit = 255;

// ^C and a line end; from kLineEndAt on, the line end alone: the image
// holds one text for both.
const char kCaretCLineEnd[] = "^C\r\n";
constexpr unsigned kLineEndAt = 2;

}  // namespace

void WriteLine() {
  Write(kCaretCLineEnd + kLineEndAt);
  if (!platform::BreakPressed()) return;
  while (platform::KeyAvailable()) platform::ReadKey();
  Write(kCaretCLineEnd);
  EndProgram(kBreakExit);
}

void WriteLines(const char* lines) {
  // An empty line is the line end alone, as from WriteLine().
  while (*lines != '\0') {
    lines = WriteUpTo(lines, '\n') + 1;
    WriteLine();
  }
}
