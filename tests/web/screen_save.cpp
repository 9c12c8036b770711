// SCRSAVE FILE: writes the text screen to FILE: a line
// "ROWS rrr COLUMNS ccc CURSOR rrr ccc" (decimal, three digits each), then every
// row's characters, CR LF after each. It leaves the screen as it is, so the
// browser test can compare the page's picture with the text.
//
// It writes and closes the file itself, in one write: DOSBox-X can crash
// when a program ends with a written file still open (as redirected output
// is), and a reader that sees the file at its full length has all of it.
#include "platform/bda.h"
#include "platform/platform.h"
#include "tests/dos/helpers/helper_io.h"
#include "tests/dos/helpers/int_call.h"

namespace {

const uint16_t kMaxCells = 132 * 60;  // the largest VESA text modes

char text[64 + kMaxCells + 2 * 60];
uint16_t length;

void Put(char c) {
  text[length++] = c;
}

void PutText(const char* s) {
  while (*s) Put(*s++);
}

void PutNumber(uint8_t n) {
  Put(static_cast<char>('0' + n / 100));
  Put(static_cast<char>('0' + n / 10 % 10));
  Put(static_cast<char>('0' + n % 10));
}

// INT 21h AH=3Ch, 40h, 3Eh: create, write, close. False on any failure.
bool WriteFile(const char* name, const char* data, uint16_t size) {
  helpers::Regs create;
  create.ax = 0x3C00;  // CX=0: a plain file
  create.dx = helpers::Near(name);
  helpers::DosCall(create);
  if (create.Carry()) return false;
  uint16_t handle = create.ax;
  helpers::Regs write;
  write.ax = 0x4000;
  write.bx = handle;
  write.cx = size;
  write.dx = helpers::Near(data);
  helpers::DosCall(write);
  helpers::Regs close;
  close.ax = 0x3E00;
  close.bx = handle;
  helpers::DosCall(close);
  return !write.Carry() && write.ax == size && !close.Carry();
}

}  // namespace

void ProgramMain() {
  const char* name = helpers::NextWord();
  if (name == nullptr) {
    helpers::PutText("Usage: SCRSAVE FILE\r\n");
    helpers::Flush();
    platform::Terminate(2);
  }
  uint16_t columns = platform::FarRead16(kBiosDataSegment, kBdaColumns);
  uint16_t rows = helpers::ScreenRows();
  uint16_t cursor = platform::FarRead16(kBiosDataSegment, kBdaCursorColumn);  // row above
  uint16_t segment = TextSegment(platform::FarRead8(kBiosDataSegment, kBdaVideoMode));
  if (columns * rows > kMaxCells) platform::Terminate(3);
  PutText("ROWS ");
  PutNumber(static_cast<uint8_t>(rows));
  PutText(" COLUMNS ");
  PutNumber(static_cast<uint8_t>(columns));
  PutText(" CURSOR ");
  PutNumber(static_cast<uint8_t>(cursor >> 8));
  Put(' ');
  PutNumber(static_cast<uint8_t>(cursor));
  PutText("\r\n");
  uint16_t offset = 0;
  for (uint16_t row = 0; row < rows; ++row) {
    for (uint16_t column = 0; column < columns; ++column, offset += 2) {
      Put(static_cast<char>(platform::FarRead8(segment, offset)));
    }
    PutText("\r\n");
  }
  platform::Terminate(WriteFile(name, text, length) ? 0 : 1);
}
