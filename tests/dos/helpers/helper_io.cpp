// Command-line words and hexadecimal output for the DOS test helpers.
#include "tests/dos/helpers/helper_io.h"

#include "platform/bda.h"
#include "platform/platform.h"
#include "tests/dos/helpers/int_call.h"

namespace helpers {
namespace {

char word[128];
uint8_t position = 1;  // next character of the command tail
char out[512];
uint16_t out_length;
const uint8_t kWriteHandle = 0x40;
const uint16_t kStandardOutput = 1;

}  // namespace

const char* NextWord() {
  const uint8_t* tail = platform::CommandTail();
  uint8_t end = static_cast<uint8_t>(tail[0] + 1);
  while (position < end && tail[position] <= ' ') ++position;
  if (position >= end) return 0;
  uint8_t n = 0;
  while (position < end && tail[position] > ' ') word[n++] = static_cast<char>(tail[position++]);
  word[n] = 0;
  return word;
}

const char* RestOfTail(uint8_t* length) {
  const uint8_t* tail = platform::CommandTail();
  *length = static_cast<uint8_t>(tail[0] + 1 - position);
  return reinterpret_cast<const char*>(tail + position);
}

uint16_t ParseHex(const char* text) {
  uint16_t value = 0;
  for (; *text; ++text) {
    char c = *text;
    uint16_t digit = 0;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    value = static_cast<uint16_t>(value * 16 + digit);
  }
  return value;
}

// INT 21h AH=40h, the whole buffer in one write to standard output: FreeDOS
// writes an AH=09h string to a redirected output a byte at a time, which
// took 2 s for SCRDUMP's 8 KiB.
void Flush() {
  Regs regs(kWriteHandle << 8);
  regs.bx = kStandardOutput;
  regs.cx = out_length;
  regs.dx = Near(out);
  DosCall(regs);
  out_length = 0;
}

void PutText(const char* text) {
  for (; *text; ++text) {
    if (out_length == sizeof out - 1) Flush();
    out[out_length++] = *text;
  }
}

void PutHex(uint16_t value, int digits) {
  char text[5];
  for (int i = digits - 1; i >= 0; --i) {
    text[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
  text[digits] = 0;
  PutText(text);
}

uint16_t ScreenRows() {
  const uint16_t kDefaultRows = 25;
  uint16_t rows = static_cast<uint16_t>(platform::FarRead8(kBiosDataSegment, kBdaLastRow) + 1);
  return rows == 1 ? kDefaultRows : rows;
}

}  // namespace helpers

// What the start-up says, and ends with, where DOS granted too little
// memory for a helper's data and stack.
extern "C" const char kNoRoomReport[] = "Not enough memory\r\n$";
extern "C" const uint8_t kNoRoomExitCode = 1;
