// Fixture for whole runs of UARTSET on the in-memory PC.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/host/fake_machine.h"
#include "platform/platform.h"
#include "tests/conunits/screen_test.h"

class UartsetTest : public ScreenTest {
 protected:
  using Bda = std::array<uint8_t, 256>;

  static constexpr uint16_t kEquipment = 0x11;

  void SetUp() override {
    MachineTest::SetUp();
    // A pattern in every cell, so that a stray write shows; then the video
    // fields of 80 x 25 colour text and the serial cells of a PC with COM1
    // and COM2.
    for (int i = 0; i < 256; ++i) machine().bda[i] = uint8_t(0xA5 ^ (i * 7));
    machine().SetTextMode(3, 80, 25);
    FillScreen();
    SetComTable(0x03F8, 0x02F8, 0, 0);
    machine().bda[kEquipment] = 0xD4;
  }

  static void SetComTable(uint16_t com1, uint16_t com2, uint16_t com3, uint16_t com4) {
    machine().SetWord(0x00, com1);
    machine().SetWord(0x02, com2);
    machine().SetWord(0x04, com3);
    machine().SetWord(0x06, com4);
  }

  // Runs UARTSET with `tail`; keeps the data area as it was before.
  int Run(const std::string& tail) {
    machine().SetCommandTail(tail);
    before_ = machine().bda;
    return platform::RunProgram(ProgramMain);
  }

  // The data area before the run with the cursor cells where the run left
  // the hardware cursor: the only other cells a run may change.
  Bda Untouched() const {
    Bda expected = before_;
    expected[0x50] = machine().cursor_column;
    expected[0x51] = machine().cursor_row;
    return expected;
  }

  static int Count(uint16_t cell, const std::vector<uint16_t>& accesses) {
    return int(std::count(accesses.begin(), accesses.end(), cell));
  }

  Bda before_{};
};
