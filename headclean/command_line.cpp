// Capture and parse of HEADSWP's command tail.
#include "headclean/command_line.h"

#include <string.h>

#include "headclean/messages.h"
#include "platform/platform.h"

namespace headclean {

CleanerSettings settings = {kNoDrive, 0, 0, 10, 0, 0};
uint8_t TailBuffer[kTailBufferSize];

namespace {

const uint8_t kCarriageReturn = 0x0D;
const uint8_t kBlank = 0x20;
// DOS's tail area holds the length byte and 127 more; a longer length from
// elsewhere is cut so that a CR always follows the text.
const uint8_t kTailTextMax = kTailBufferSize - 1;
const uint8_t kFirstDriveLetter = 'A';

const uint8_t* cursor;

// Read, then step: a post-increment would need the cursor's old and new
// values at once.
uint8_t TakeChar() {
  uint8_t c = *cursor;
  ++cursor;
  return c;
}

uint8_t TakeUpper() {
  uint8_t c = TakeChar();
  if (static_cast<uint8_t>(c - 'a') <= 'z' - 'a') c -= 'a' - 'A';
  return c;
}

// Reads a decimal number at the parse cursor and leaves the cursor on the
// first character that is not a digit. It gives the number modulo 256, the
// low 8 bits of its 16-bit value and all that either field keeps: worked in
// 8 bits, times ten is one MULB.
uint8_t ReadDecimal() {
  uint8_t value = 0;
  for (;;) {
    uint8_t digit = TakeChar() - '0';
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  --cursor;  // the parse loop takes the non-digit again
  return value;
}

void CaptureTail() {
  const uint8_t* tail = platform::CommandTail();
  uint8_t length = tail[0];
  if (length > kTailTextMax) length = kTailTextMax;
  // In place on DOS: REP STOSB and REP MOVSB.
  memset(TailBuffer, kCarriageReturn, sizeof TailBuffer);
  memcpy(TailBuffer, tail + 1, length);
}

}  // namespace

void ParseCommandTail() {
  CaptureTail();
  cursor = TailBuffer;
  for (;;) {
    uint8_t c = TakeUpper();
    if (c == kCarriageReturn) return;
    if (c == kBlank) continue;
    if (c == '/') {
      c = TakeUpper();
      if (c == 'N') {
        if (TakeUpper() != 'O' || TakeUpper() != 'H') break;
        settings.NoHeader = 1;
        continue;
      }
      if (c != 'P' && c != 'T') break;
      uint8_t value = ReadDecimal();
      if (c == 'P') {
        settings.PassCount = value;
      } else {
        settings.LastTrack = value - 1;
      }
      continue;
    }
    // TakeUpper leaves ':' as it is, and one more call of it is smaller
    // than TakeChar put in here.
    if (TakeUpper() != ':') break;
    settings.DriveNumber = c - kFirstDriveLetter;
  }
  FailWith(kInvalidOptionText);
}

// Out of line: one call a failure is smaller than its two DOS calls.
void FailWith(const char* message) {
  platform::DisplayString(message);
  platform::Terminate(1);
}

}  // namespace headclean
