// Fixture for tests that read back what UARTSET wrote to the screen.
#pragma once

#include <string>

#include "tests/machine_test.h"

// The screen starts filled with blinking background cells, so every cell the
// writer touches shows, and so does a wrong attribute.
class ScreenTest : public MachineTest {
 protected:
  static constexpr uint16_t kBackground = 0x9EFA;
  static constexpr uint8_t kTextAttribute = 0x1E;  // the background's, blink cleared

  void SetUp() override {
    MachineTest::SetUp();
    FillScreen();
  }

  void FillScreen() {
    for (int row = 0; row < Rows(); ++row) {
      for (int column = 0; column < Columns(); ++column) SetCell(row, column, kBackground);
    }
  }

  void SetCell(int row, int column, uint16_t cell) {
    size_t at = (machine().VideoSegment() - platform::kVideoBase) * 16u +
                (size_t(row) * Columns() + column) * 2;
    machine().video[at] = uint8_t(cell);
    machine().video[at + 1] = uint8_t(cell >> 8);
  }

  static int Rows() { return machine().bda[0x84] + 1; }
  static int Columns() { return machine().Word(0x4A); }

  // One line per row: written characters as they are, '~' for an untouched
  // cell, '?' for a cell in any other attribute. Untouched cells at a row's
  // end and untouched rows at the screen's end are left out.
  static std::string Transcript() {
    std::string text;
    for (int row = 0; row < Rows(); ++row) {
      std::string line;
      for (int column = 0; column < Columns(); ++column) {
        uint16_t cell = machine().Cell(row, column);
        if (cell == kBackground) {
          line += '~';
        } else {
          line += (cell >> 8) == kTextAttribute ? char(cell & 0xFF) : '?';
        }
      }
      line.erase(line.find_last_not_of('~') + 1);
      text += line + '\n';
    }
    while (text.size() >= 2 && text.substr(text.size() - 2) == "\n\n") text.pop_back();
    if (text == "\n") text.clear();
    return text;
  }
};
