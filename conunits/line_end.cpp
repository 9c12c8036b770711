// Line ends, and the break check that comes with each. The break key is
// only looked at after a whole line, so a line is never cut off by it.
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

void WriteLines(const uint8_t* lines) {
  // Counted in 16 bits: a byte count costs a widening on each turn.
  for (uint16_t n = *lines++; n != 0; --n) {
    // An empty line is the line end alone, as from WriteLine().
    if (*lines != 0) Write(lines);
    WriteLine();
    lines += 1 + *lines;
  }
}
