// The in-memory PC: its default state, set-up and read-back helpers.
#include "platform/host/fake_machine.h"

#include <algorithm>

namespace platform {
namespace {

FakeMachine* the_machine = new FakeMachine;

DriveScript Floppy(uint16_t cx) {
  DriveScript drive;
  drive.params_fail = false;
  drive.params_status = 0;
  drive.params_cx = cx;
  drive.params_dx = 0x0102;  // highest head 1, one drive
  return drive;
}

}  // namespace

DriveScript Floppy360K() {
  return Floppy(0x2709);
}
DriveScript Floppy720K() {
  return Floppy(0x4F09);
}
DriveScript Floppy1200K() {
  return Floppy(0x4F0F);
}
DriveScript Floppy1440K() {
  return Floppy(0x4F12);
}
DriveScript NoDrive() {
  return DriveScript{};
}

FakeMachine::FakeMachine() {
  SetWord(0x00, 0x03F8);
  SetWord(0x02, 0x02F8);
  bda[0x10] = 0x27;
  bda[0x11] = 0xD4;  // two serial ports, as DOSBox starts with COM1 and COM2
  SetTextMode(3, 80, 25);
  SetCommandTail("");
}

void FakeMachine::SetCommandTail(const std::string& text) {
  size_t length = std::min<size_t>(text.size(), 127);
  command_tail.fill(0);
  command_tail[0] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, command_tail.begin() + 1);
  if (length < 127) command_tail[1 + length] = '\r';
}

void FakeMachine::SetTextMode(uint8_t mode, uint8_t columns, uint8_t rows) {
  bda[0x49] = mode;
  SetWord(0x4A, columns);
  bda[0x84] = static_cast<uint8_t>(rows - 1);
  bda[0x50] = bda[0x51] = 0;
  cursor_row = cursor_column = 0;
  size_t base = (VideoSegment() - kVideoBase) * 16u;
  for (size_t i = 0; i < size_t{columns} * rows * 2 && base + i < video.size(); i += 2) {
    video[base + i] = ' ';
    video[base + i + 1] = 0x07;
  }
}

uint16_t FakeMachine::Word(uint16_t bda_offset) const {
  return static_cast<uint16_t>(bda[bda_offset] | bda[bda_offset + 1] << 8);
}

void FakeMachine::SetWord(uint16_t bda_offset, uint16_t value) {
  bda[bda_offset] = static_cast<uint8_t>(value);
  bda[bda_offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t FakeMachine::VideoSegment() const {
  return (bda[0x49] & 0x7F) == 7 ? 0xB000 : 0xB800;
}

uint16_t FakeMachine::Cell(int row, int column) const {
  size_t at = (VideoSegment() - kVideoBase) * 16u + (size_t(row) * Word(0x4A) + column) * 2;
  if (at + 1 >= video.size()) return 0xFFFF;
  return static_cast<uint16_t>(video[at] | video[at + 1] << 8);
}

std::string FakeMachine::ScreenText() const {
  std::string text;
  int rows = bda[0x84] + 1;
  int columns = Word(0x4A);
  for (int row = 0; row < rows; ++row) {
    std::string line;
    for (int column = 0; column < columns; ++column) line += char(Cell(row, column) & 0xFF);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + '\n';
  }
  while (text.size() >= 2 && text.substr(text.size() - 2) == "\n\n") text.pop_back();
  if (text == "\n") text.clear();
  return text;
}

FakeMachine& TheMachine() {
  return *the_machine;
}

void ResetMachine() {
  delete the_machine;
  the_machine = new FakeMachine;
}

int RunProgram(void (*entry)()) {
  try {
    entry();
    return -1;
  } catch (const ProgramExit& exit) {
    return exit.code;
  } catch (const ProgramHang&) {
    return -2;
  }
}

}  // namespace platform
