// libFuzzer target: UARTSET from any command tail and BIOS data area through
// the argument list, the port and address choice and the install rules.
//
// Input, as FuzzedDataProvider takes it: from the end, the heap size in
// 4-byte units (2 bytes, high first), the break point in 4-cell units (0:
// never) and the data area's bytes 00h to 11h; from the front, the command
// tail.
#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string>

#include "platform/bda.h"
#include "platform/host/fake_machine.h"
#include "platform/platform.h"
#include "tests/code_place.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr size_t kSerialCells = kBdaEquipmentByte + 1;  // 40:00 to 40:11
constexpr uint16_t kComTableEnd = kBdaComTable + 8;
constexpr uint8_t kNeverChanged = 0xF1;  // bit 0 and bits 4-7
constexpr uint16_t kKeysWaiting = 3;

struct Scenario {
  std::array<uint8_t, kSerialCells> cells;
  uint32_t heap_free;
  long break_after_cells;
  std::string tail;
};

struct Outcome {
  int exit_code;
  std::array<uint8_t, 256> bda;
  std::vector<uint16_t> bda_writes;
  std::string screen;
  std::string output;
  std::string report;  // the fatal-error report of the place the run gave, if any

  bool operator==(const Outcome&) const = default;
};

// Past the input's end every number is 0, so any input, even an empty one,
// is a whole scenario.
Scenario ReadScenario(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Scenario s;
  s.heap_free = uint32_t{in.ConsumeIntegral<uint16_t>()} * 4;
  uint8_t break_point = in.ConsumeIntegral<uint8_t>();
  s.break_after_cells = break_point == 0 ? -1 : long{break_point} * 4;
  for (uint8_t& cell : s.cells) cell = in.ConsumeIntegral<uint8_t>();
  s.tail = in.ConsumeRemainingBytesAsString();
  return s;
}

Outcome Run(const Scenario& s, const std::string& tail, bool junk_behind_tail) {
  platform::ResetMachine();
  platform::FakeMachine& m = platform::TheMachine();
  std::copy(s.cells.begin(), s.cells.end(), m.bda.begin());
  m.heap_free = s.heap_free;
  m.break_after_cells = s.break_after_cells;
  for (uint16_t key = 0; key < kKeysWaiting; ++key) m.keyboard.push_back(0x1E61 + key);
  m.SetCommandTail(tail);
  if (junk_behind_tail) {
    for (size_t i = 1 + m.command_tail[0]; i < fuzz::kTailArea; ++i)
      m.command_tail[i] = 'A' + i % 7;
  }
  std::array<uint8_t, 256> before = m.bda;
  fuzz::PoisonTail(m);
  int exit_code = platform::RunProgram(ProgramMain);
  fuzz::UnpoisonTail(m);
  fuzz::Require(m.faults.empty(), "machine fault", m.faults.empty() ? "" : m.faults.front());
  fuzz::Require(!m.break_handlers_installed, "break handlers not given back");
  if (exit_code == 255) fuzz::Require(m.keyboard.empty(), "break left keys in the buffer");
  for (size_t i = kSerialCells; i < before.size(); ++i) {
    // The cursor of page 0 follows the screen writer.
    fuzz::Require(i == kBdaCursorColumn || i == kBdaCursorRow || m.bda[i] == before[i],
                  "a data-area cell outside the serial entries changed", std::to_string(i));
  }
  fuzz::Require(m.code_places.size() == (exit_code == 203 ? 1u : 0u),
                "a code place asked for outside the fatal-error report");
  std::string report = m.code_places.empty() ? "" : HeapOverflowReport(m.code_places[0]);
  return {exit_code, m.bda, m.bda_writes, m.ScreenText(), m.standard_output, report};
}

// The install rules write the equipment byte once and at most one table entry.
void CheckOutcome(const Scenario& s, const Outcome& o) {
  int code = o.exit_code;
  fuzz::Require(code == 0 || code == 2 || code == 3 || code == 203 || code == 255,
                "exit code not in the table", std::to_string(code));
  if (code == 203) {
    fuzz::Require(o.output == o.report && o.screen.empty(),
                  "heap overflow without its report, or after output");
  }
  int equipment_writes = 0;
  int entry_written = -1;
  for (uint16_t at : o.bda_writes) {
    if (at == kBdaEquipmentByte) {
      ++equipment_writes;
      continue;
    }
    fuzz::Require(at < kComTableEnd, "write to a data-area cell no rule names", std::to_string(at));
    fuzz::Require(entry_written < 0 || entry_written == at / 2, "two table entries written");
    entry_written = at / 2;
  }
  fuzz::Require(equipment_writes <= 1, "equipment byte written more than once");
  if (code == 2 || code == 3 || code == 203) {
    fuzz::Require(o.bda_writes.empty(), "data area written on a failed run");
  }
  for (size_t i = 0; i < kSerialCells; ++i) {
    bool may_change =
        i == kBdaEquipmentByte || (entry_written >= 0 && i / 2 == size_t(entry_written));
    fuzz::Require(may_change || o.bda[i] == s.cells[i], "serial cell changed without a write",
                  std::to_string(i));
  }
  fuzz::Require(((o.bda[kBdaEquipmentByte] ^ s.cells[kBdaEquipmentByte]) & kNeverChanged) == 0,
                "equipment bit 0 or bits 4-7 changed");
  if (entry_written >= 0) fuzz::Require(equipment_writes == 1, "table entry without the count");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scenario scenario = ReadScenario(data, size);
  Outcome outcome = Run(scenario, scenario.tail, false);
  CheckOutcome(scenario, outcome);
  // Blanks only separate parameters, so the same parameters behind leading
  // blanks must give the same run. With the closing CR as the area's last
  // byte, a read past the text hits a poisoned byte; and nothing may carry
  // over from the run before.
  std::string text = scenario.tail.substr(0, fuzz::kTailTextMax);
  if (text.size() < fuzz::kTailTextMax - 1) {
    std::string padded = std::string(fuzz::kTailTextMax - 1 - text.size(), ' ') + text;
    fuzz::Require(Run(scenario, padded, false) == outcome, "leading blanks changed the run",
                  fuzz::Hex(text));
  } else {
    fuzz::Require(Run(scenario, text, true) == outcome, "a second run differs", fuzz::Hex(text));
  }
  return 0;
}
