// Helpers the fuzz targets share: property checks and poisoning of the
// command-tail bytes that no program may read.
#pragma once

#include <sanitizer/asan_interface.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "platform/host/fake_machine.h"

namespace fuzz {

// DOS's tail area: the length byte and 127 more.
constexpr size_t kTailArea = 128;
constexpr size_t kTailTextMax = kTailArea - 1;

// A failed property is a crash for libFuzzer: it saves the input.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = "") {
  fprintf(stderr, "PROPERTY FAILED: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  abort();
}

inline void Require(bool holds, const char* what, const std::string& detail = "") {
  if (!holds) Fail(what, detail);
}

// Poisons the tail area behind the text, closing CR included: a program may
// read the length byte and the text, nothing else. Call PoisonTail after the
// tail is set up and UnpoisonTail before the machine is reset.
inline void PoisonTail(platform::FakeMachine& m) {
  uint8_t* area = m.command_tail.data();
  size_t behind = 1 + size_t{area[0]};
  if (behind >= kTailArea) return;
  ASAN_POISON_MEMORY_REGION(area + behind, kTailArea - behind);
  // ASan poisons whole 8-byte granules from their end; make sure the fake's
  // layout still lets every byte behind the text be poisoned.
  for (size_t i = behind; i < kTailArea; ++i) {
    Require(__asan_address_is_poisoned(area + i), "tail byte could not be poisoned");
  }
}

inline void UnpoisonTail(platform::FakeMachine& m) {
  ASAN_UNPOISON_MEMORY_REGION(m.command_tail.data(), kTailArea);
}

inline std::string Hex(const std::string& bytes) {
  std::string text;
  char digits[4];
  for (unsigned char c : bytes) {
    snprintf(digits, sizeof digits, "%02X ", c);
    text += digits;
  }
  return text;
}

}  // namespace fuzz
