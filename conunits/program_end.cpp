// The end of the run gives back what the start took over. The fatal-error
// report is the one text UARTSET writes through DOS standard output, so it
// can be redirected and caught.

#include "conunits/console.h"
#include "conunits/hex_digits.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kHeapOverflow = 203;

// Where the place of the fault, its offset in the program's code as four
// hexadecimal digits, stands in the report.
constexpr unsigned kPlaceAt = sizeof "Runtime error 203 at 0000:" - 1;

}  // namespace

// The start-up's report where the memory granted does not hold the heap's
// first block: the allocation fails there, in the start-up code, at offset
// 0. A NUL follows the '$', as in every text that platform::DisplayString
// takes: on the host it reads C strings.
extern "C" const char kNoRoomReport[] = "Runtime error 203 at 0000:0000.\r\n$";
extern "C" const uint8_t kNoRoomExitCode = kHeapOverflow;

namespace {

// FatalError's report: the start-up's with the place filled in. Copied
// there when it is needed, so that the image holds the text once.
char report[sizeof kNoRoomReport];

}  // namespace

void EndProgram(uint8_t exit_code, const char* dos_message) {
  platform::RestoreBreakHandlers();
  if (dos_message != nullptr) platform::DisplayString(dos_message);
  platform::Terminate(exit_code);
}

// Fatal error 203, the one UARTSET raises: the heap had no room.
void FatalError(uint16_t place) {
  __builtin_memcpy(report, kNoRoomReport, sizeof report);
  HexDigits(place, reinterpret_cast<uint8_t*>(report + kPlaceAt));
  EndProgram(kHeapOverflow, report);
}
