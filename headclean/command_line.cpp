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

uint8_t TakeChar() {
  return *cursor++;
}

uint8_t TakeUpper() {
  uint8_t c = TakeChar();
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  return c;
}

[[noreturn]] void FailInvalidOption() {
  FailWith(kInvalidOptionText);
}

void ParseSwitch() {
  switch (TakeUpper()) {
    case 'P':
      settings.PassCount = static_cast<uint8_t>(ReadDecimal());
      return;
    case 'T':
      settings.LastTrack = static_cast<uint8_t>(ReadDecimal() - 1);
      return;
    case 'N':
      if (TakeUpper() != 'O' || TakeUpper() != 'H') FailInvalidOption();
      settings.NoHeader = 1;
      return;
  }
  FailInvalidOption();
}

}  // namespace

void ParseCommandTail() {
  settings = CleanerSettings{};
  const uint8_t* tail = platform::CommandTail();
  uint8_t length = tail[0];
  if (length > kTailTextMax) length = kTailTextMax;
  for (unsigned i = 0; i < kTailBufferSize; ++i) {
    TailBuffer[i] = i < length ? tail[1 + i] : kCarriageReturn;
  }

  cursor = TailBuffer;
  for (;;) {
    uint8_t c = TakeUpper();
    if (c == '/') {
      ParseSwitch();
    } else if (c == kCarriageReturn) {
      return;
    } else if (c != kBlank) {
      if (TakeChar() != ':') FailInvalidOption();
      settings.DriveNumber = static_cast<uint8_t>(c - kFirstDriveLetter);
    }
  }
}

uint16_t ReadDecimal() {
  uint16_t value = 0;
  for (;;) {
    uint8_t digit = static_cast<uint8_t>(TakeChar() - '0');
    if (digit > 9) break;
    value = static_cast<uint16_t>(value * 10 + digit);
  }
  --cursor;  // the parse loop takes the non-digit again
  return value;
}

void FailWith(const char* message) {
  platform::DisplayString(message);
  platform::Terminate(1);
}

}  // namespace headclean
