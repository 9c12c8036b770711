// Where a code address lies, and the fatal-error report that names it.
#pragma once

#include <dlfcn.h>
#include <stdio.h>

#include <string>

#include "platform/host/fake_machine.h"
#include "tests/transcript.h"

// The (mangled) name of the function whose code holds the call that
// `return_address` returns from, or "" where the image names none. The byte
// before it is taken: after a call that does not return, the return address
// may already be the next function's first byte. Needs an image that exports
// its functions (-rdynamic).
inline std::string FunctionOfCall(const void* return_address) {
  Dl_info info{};
  const void* call = static_cast<const char*>(return_address) - 1;
  if (dladdr(call, &info) == 0 || info.dli_sname == nullptr) return "";
  return info.dli_sname;
}

// UARTSET's fatal-error report 203 with the offset the fake machine gave for
// `place`.
inline std::string HeapOverflowReport(const platform::CodePlace& place) {
  char offset[8];
  snprintf(offset, sizeof offset, "%04X", place.offset);
  return ReadTranscript("uartset/runtime_error_203_at.txt") + offset + ".\r\n";
}
