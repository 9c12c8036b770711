// The end of the run gives back what the start took over. The fatal-error
// report is the one text UARTSET writes through DOS standard output, so it
// can be redirected and caught.
#include "conunits/console.h"
#include "conunits/hex_digits.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kHeapOverflow = 203;

// Filled in with the place of the fault.
constinit char heap_overflow_report[] = "Runtime error 203 at 0000:XXXX.\r\n$";

}  // namespace

void EndProgram(uint8_t exit_code, const char* dos_message) {
  platform::RestoreBreakHandlers();
  if (dos_message != nullptr) platform::DisplayString(dos_message);
  platform::Terminate(exit_code);
}

// Not inlined, so that its return address is the place of the fault.
__attribute__((noinline)) void HeapOverflowError() {
  char* report = heap_overflow_report;
  HexDigits(platform::CodeOffset(__builtin_return_address(0)),
            reinterpret_cast<uint8_t*>(report + 26));
  EndProgram(kHeapOverflow, report);
}
