// The one way UARTSET ends, and its fatal-error report.
#pragma once

#include <stdint.h>

// Every end of the program: gives the break vectors back, writes
// `dos_message` (up to its '$') to DOS standard output when there is one, and
// returns to DOS with `exit_code`.
[[noreturn]] void EndProgram(uint8_t exit_code, const char* dos_message = nullptr);

// Fatal error 203: the heap had no room. Reports the caller's place through
// DOS standard output, as "Runtime error 203 at 0000:oooo.", and ends with
// exit code 203.
[[noreturn]] void HeapOverflowError();
