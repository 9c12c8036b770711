// The in-memory PC: its default state, set-up and read-back helpers.
#include "platform/host/fake_machine.h"

#include <algorithm>

#include "platform/bda.h"

namespace platform {
namespace {

constexpr uint16_t kColourCrtc = 0x3D4;
constexpr uint16_t kMonochromeCrtc = 0x3B4;
constexpr size_t kPageRounding = 0x800;  // BIOSes give text pages of 2 KiB or 4 KiB

DriveScript Floppy(uint16_t cx) {
  DriveScript drive;
  drive.params_fail = false;
  drive.params_cx = cx;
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
  SetWord(kBdaComTable, 0x03F8);
  SetWord(kBdaComTable + 2, 0x02F8);
  bda[kBdaEquipmentWord] = 0x27;
  bda[kBdaEquipmentByte] = 0xD4;  // two serial ports, as DOSBox starts with COM1 and COM2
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
  size_t page_bytes = size_t{columns} * rows * 2;
  bda[kBdaVideoMode] = mode;
  SetWord(kBdaColumns, columns);
  SetWord(kBdaPageSize,
          static_cast<uint16_t>((page_bytes + kPageRounding - 1) & ~(kPageRounding - 1)));
  SetWord(kBdaCrtcBase,
          TextSegment(mode) == kMonochromeTextSegment ? kMonochromeCrtc : kColourCrtc);
  bda[kBdaLastRow] = static_cast<uint8_t>(rows - 1);
  bda[kBdaCursorColumn] = bda[kBdaCursorRow] = 0;
  cursor_row = cursor_column = 0;
  size_t base = (VideoSegment() - kVideoBase) * 16u;
  for (size_t i = 0; i < page_bytes && base + i < video.size(); i += 2) {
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
  return TextSegment(bda[kBdaVideoMode]);
}

uint16_t FakeMachine::Cell(int row, int column) const {
  size_t at = (VideoSegment() - kVideoBase) * 16u + (size_t(row) * Word(kBdaColumns) + column) * 2;
  if (at + 1 >= video.size()) return 0xFFFF;
  return static_cast<uint16_t>(video[at] | video[at + 1] << 8);
}

std::string FakeMachine::ScreenText() const {
  std::string text;
  int rows = bda[kBdaLastRow] + 1;
  int columns = Word(kBdaColumns);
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
  static FakeMachine machine;
  return machine;
}

void ResetMachine() {
  TheMachine() = FakeMachine();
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
