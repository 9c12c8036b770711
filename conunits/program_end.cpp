// The end of the run gives back what the start took over. The fatal-error
// report is the one text UARTSET writes through DOS standard output, so it
// can be redirected and caught.
#include "conunits/console.h"
#include "conunits/hex_digits.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t kHeapOverflow = 203;

// The fatal-error report as DOS writes it, up to its '$': this, the place
// of the fault (its offset in the program's code, four hexadecimal digits)
// and ".\r\n$".
constexpr char kReportStart[] = "Runtime error 203 at 0000:";
constexpr unsigned kPlaceAt = sizeof kReportStart - 1;

// The report with `place` filled in when the program is built.
template <unsigned Size>
struct Report {
  char text[Size];

  consteval explicit Report(const char (&place)[5]) : text{} {
    const char* parts[] = {kReportStart, place, ".\r\n$"};
    unsigned at = 0;
    for (const char* part : parts) {
      while (*part != '\0') text[at++] = *part++;
    }
  }
};

constexpr unsigned kToDollar = kPlaceAt + 4 + 4;  // the report's length up to its '$'

// Filled in with the place of the fault. A NUL follows the '$', as in every
// text that platform::DisplayString takes: on the host it reads C strings.
constinit Report<kToDollar + 1> heap_overflow_report("XXXX");

}  // namespace

// The start-up's report where the memory granted does not hold the heap's
// first block, in place of the one of platform/dos/start.S: the allocation
// fails there, in the start-up code, at offset 0. Its exit code is set in
// HeapOverflowError.
extern "C" [[gnu::section(".text.start.no_room")]] constexpr Report<kToDollar> dos_no_room_text(
    "0000");

void EndProgram(uint8_t exit_code, const char* dos_message) {
  platform::RestoreBreakHandlers();
  if (dos_message != nullptr) platform::DisplayString(dos_message);
  platform::Terminate(exit_code);
}

// Not inlined, so that its return address is the place of the fault.
__attribute__((noinline)) void HeapOverflowError() {
  // The start-up's exit code where the heap's first block does not fit
  // (dos_no_room_text): a symbol for the assembler, in place of the one of
  // platform/dos/start.S. The statement makes no code.
  asm(".globl dos_no_room_exit_code; .set dos_no_room_exit_code, %c0" : : "i"(int{kHeapOverflow}));
  char* report = heap_overflow_report.text;
  HexDigits(platform::CodeOffset(__builtin_return_address(0)),
            reinterpret_cast<uint8_t*>(report + kPlaceAt));
  EndProgram(kHeapOverflow, report);
}
