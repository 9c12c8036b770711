// Capture and parse of HEADSWP's command tail.
#include "headclean/command_line.h"

#include "headclean/messages.h"
#include "platform/platform.h"

namespace headclean {

CleanerSettings settings;
uint8_t TailBuffer[kTailBufferSize];

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kBlank = 0x20;
// DOS's tail area holds the length byte and 127 more; a longer length from
// elsewhere is cut so that a CR always follows the text.
constexpr uint8_t kTailTextMax = kTailBufferSize - 1;
constexpr uint8_t kFirstDriveLetter = 'A';

const uint8_t* cursor;

// The next character, the letters a to z as A to Z.
uint8_t TakeUpper() {
  uint8_t c = *cursor;
  ++cursor;
  if (static_cast<uint8_t>(c - 'a') <= 'z' - 'a') c -= 'a' - 'A';
  return c;
}

// Reads a decimal number at the parse cursor and leaves the cursor on the
// first character that is not a digit, which the parse loop takes next. It
// gives the number modulo 256, the low 8 bits of its 16-bit value and all
// that either field keeps: worked in 8 bits, times ten is one MULB. No call
// in the loop, so the cursor and the value stay in registers.
uint8_t ReadDecimal() {
  const uint8_t* at = cursor;
  uint8_t value = 0;
  for (;;) {
    uint8_t digit = static_cast<uint8_t>(*at - '0');
    if (digit > 9) break;
    ++at;
    value = static_cast<uint8_t>(value * 10 + digit);
  }
  cursor = at;
  return value;
}

}  // namespace

// No character is kept across a call: each option's field is known before
// its value is read, and a drive letter goes to its field before its ':' is
// checked (where there is none, the run ends with the field unused).
void ParseCommandTail() {
  // The capture, in place: the text of DOS's tail, CRs behind it.
  const uint8_t* tail = platform::CommandTail();
  uint8_t length = tail[0];
  if (length > kTailTextMax) length = kTailTextMax;
  // In place on DOS: REP STOSB and REP MOVSB.
  __builtin_memset(TailBuffer, kCarriageReturn, sizeof TailBuffer);
  __builtin_memcpy(TailBuffer, tail + 1, length);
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
      } else if (c == 'P') {
        settings.PassCount = ReadDecimal();
      } else if (c == 'T') {
        settings.LastTrack = static_cast<uint8_t>(ReadDecimal() - 1);
      } else {
        break;
      }
      continue;
    }
    settings.DriveNumber = static_cast<uint8_t>(c - kFirstDriveLetter);
    // TakeUpper leaves ':' as it is.
    if (TakeUpper() != ':') break;
  }
  FailWith(kInvalidOptionText);
}

// Out of line: one call a failure is smaller than its two DOS calls.
void FailWith(const char* message) {
  platform::DisplayString(message);
  platform::Terminate(1);
}

}  // namespace headclean
