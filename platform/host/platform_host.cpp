// The platform operations on the in-memory PC of fake_machine.h.
#include <dlfcn.h>
#include <stdio.h>

#include <string>

#include "platform/bda.h"
#include "platform/host/fake_machine.h"
#include "platform/platform.h"

// Only UARTSET defines it; see RaiseFatalError.
#pragma weak FatalError

namespace platform {
namespace {

// Where a far byte lives in the fake, or nullptr for memory it does not model.
uint8_t* FarByte(uint16_t segment, uint16_t offset, bool* is_video) {
  FakeMachine& m = TheMachine();
  uint32_t linear = uint32_t{segment} * 16 + offset;
  uint32_t bda_start = uint32_t{kBiosDataSegment} * 16;
  uint32_t video_start = uint32_t{kVideoBase} * 16;
  *is_video = false;
  if (linear >= bda_start && linear < bda_start + m.bda.size()) return &m.bda[linear - bda_start];
  if (linear >= video_start && linear < video_start + m.video.size()) {
    *is_video = true;
    return &m.video[linear - video_start];
  }
  char where[32];
  snprintf(where, sizeof where, "far access %04X:%04X", segment, offset);
  m.faults.push_back(where);
  return nullptr;
}

void Write(uint16_t segment, uint16_t offset, uint8_t value) {
  bool is_video;
  uint8_t* byte = FarByte(segment, offset, &is_video);
  if (byte == nullptr) return;
  *byte = value;
  if (!is_video) TheMachine().bda_writes.push_back(uint16_t(byte - TheMachine().bda.data()));
  // A character cell counts as written when its character byte is.
  if (is_video && offset % 2 == 0) ++TheMachine().cells_written;
}

}  // namespace

uint8_t FarRead8(uint16_t segment, uint16_t offset) {
  bool is_video;
  uint8_t* byte = FarByte(segment, offset, &is_video);
  if (byte && !is_video) TheMachine().bda_reads.push_back(uint16_t(byte - TheMachine().bda.data()));
  return byte ? *byte : 0xFF;
}

uint16_t FarRead16(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(FarRead8(segment, offset) |
                               FarRead8(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

void FarWrite8(uint16_t segment, uint16_t offset, uint8_t value) {
  Write(segment, offset, value);
}

void FarWrite16(uint16_t segment, uint16_t offset, uint16_t value) {
  Write(segment, offset, static_cast<uint8_t>(value));
  Write(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

// Cell by cell through FarWrite16, so that a scroll counts its writes as the
// program's own.
void FarScrollUp(uint16_t segment, uint16_t distance, uint16_t end, uint16_t fill) {
  if (distance > end || distance % 2 != 0 || end % 2 != 0) {
    TheMachine().faults.push_back("FarScrollUp outside its contract");
    return;
  }
  uint16_t at = 0;
  for (; at < end - distance; at += 2) {
    FarWrite16(segment, at, FarRead16(segment, static_cast<uint16_t>(at + distance)));
  }
  for (; at < end; at += 2) FarWrite16(segment, at, fill);
}

uint32_t LinearAddress(const void* data) {
  return uint32_t{TheMachine().data_segment} * 16 +
         static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

const uint8_t* CommandTail() {
  return TheMachine().command_tail.data();
}

// A C++ string's buffer ends at its NUL: DOS would read on beyond it.
void DisplayString(const char* text) {
  FakeMachine& m = TheMachine();
  for (size_t i = 0; text[i] != '\0'; ++i) {
    if (text[i] == '$') {
      m.standard_output.append(text, i);
      return;
    }
  }
  m.faults.push_back("DisplayString without '$'");
}

uint8_t ReadCharNoEcho() {
  FakeMachine& m = TheMachine();
  if (m.standard_input.empty()) {
    if (m.stdin_kind == StdinKind::kConsole) throw ProgramHang{};
    // End of a file, or NUL: DOSBox answers 00h at once, for ever.
    if (++m.reads_past_input_end > kReadsPastInputEndLimit) {
      m.faults.push_back("standard input read past its end " +
                         std::to_string(kReadsPastInputEndLimit) +
                         " times: the program waits for ever for input that has ended");
      throw ProgramHang{};
    }
    return 0;
  }
  uint8_t c = m.standard_input.front();
  m.standard_input.pop_front();
  return c;
}

uint16_t StdinDeviceInfo() {
  switch (TheMachine().stdin_kind) {
    case StdinKind::kConsole:
      return 0x80D3;  // device, console input and output, special
    case StdinKind::kNul:
      return 0x8084;  // device, NUL
    case StdinKind::kFile:
      break;
  }
  return 0x0002;  // a file on drive C:
}

uint8_t StdinInputStatus() {
  FakeMachine& m = TheMachine();
  if (m.stdin_kind == StdinKind::kNul) return 0xFF;
  return m.standard_input.empty() ? 0x00 : 0xFF;
}

void Terminate(uint8_t exit_code) {
  TheMachine().exit_code = exit_code;
  throw ProgramExit{exit_code};
}

void SetVideoMode(uint8_t mode) {
  FakeMachine& m = TheMachine();
  ++m.video_mode_sets;
  uint8_t columns = (mode <= 1 || mode == 4 || mode == 5 || mode == 0x0D || mode == 0x13) ? 40 : 80;
  m.SetTextMode(mode, columns, 25);
}

void SetCursor(uint8_t row, uint8_t column) {
  FakeMachine& m = TheMachine();
  m.cursor_row = row;
  m.cursor_column = column;
  m.bda[kBdaCursorColumn] = column;
  m.bda[kBdaCursorRow] = row;
}

bool KeyAvailable() {
  return !TheMachine().keyboard.empty();
}

uint16_t ReadKey() {
  FakeMachine& m = TheMachine();
  if (m.keyboard.empty()) throw ProgramHang{};
  uint16_t key = m.keyboard.front();
  m.keyboard.pop_front();
  return key;
}

DiskStatus GetDriveParameters(uint8_t drive) {
  FakeMachine& m = TheMachine();
  m.disk_calls.push_back({0x08, 0, 0, drive, 0});
  auto found = m.drives.find(drive);
  DriveScript script = found == m.drives.end() ? NoDrive() : found->second;
  if (script.params_fail) return {1, 0};
  return {0, script.params_cx};
}

void ReadSectors(uint8_t count, uint16_t cx, uint16_t dx, void* buffer) {
  TheMachine().disk_calls.push_back({0x02, count, cx, dx, LinearAddress(buffer)});
}

void InstallBreakHandlers() {
  TheMachine().break_handlers_installed = true;
}

void RestoreBreakHandlers() {
  FakeMachine& m = TheMachine();
  m.break_handlers_installed = false;
  ++m.break_handler_restores;
}

bool BreakPressed() {
  const FakeMachine& m = TheMachine();
  return m.break_handlers_installed && m.break_after_cells >= 0 &&
         m.cells_written >= m.break_after_cells;
}

void* Allocate(uint16_t size) {
  FakeMachine& m = TheMachine();
  if (size > m.heap_free) return nullptr;
  m.heap_free -= size;
  return m.heap_blocks.emplace_back(size).data();
}

namespace {

// The offset from the start of the image that holds the code (the test
// program), cut to 16 bits: the same place gives the same offset in every
// run. Recorded, so that a test can name the place.
uint16_t CodeOffset(const void* code_address) {
  Dl_info info{};
  uintptr_t base =
      dladdr(code_address, &info) != 0 ? reinterpret_cast<uintptr_t>(info.dli_fbase) : 0;
  auto offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code_address) - base);
  TheMachine().code_places.push_back({code_address, offset});
  return offset;
}

}  // namespace

// The place is the return address of this call, as on DOS. Not inlined, so
// that the return address is the caller's. A program that raises no fatal
// error defines no FatalError (HEADSWP): weak here, so that its tests link.
extern "C" [[gnu::noinline]] void RaiseFatalError() {
  uint16_t place = CodeOffset(__builtin_return_address(0));
  if (&FatalError == nullptr) {
    TheMachine().faults.push_back("RaiseFatalError in a program without FatalError");
    throw ProgramHang{};
  }
  FatalError(place);
}

}  // namespace platform
