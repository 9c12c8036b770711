// The in-memory PC behind the host build of the platform layer. Tests set it
// up, run a program against it and read it back.
#pragma once

#include <stdint.h>

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform {

constexpr uint16_t kVideoBase = 0xB000;  // the fake models B000:0000 to BFFF:000F

// How standard input behaves, as DOS (and DOSBox) show it.
enum class StdinKind {
  kConsole,  // a keyboard: waits for a key; reading an empty queue is a hang
  kFile,     // redirected from a file: at its end 08h returns 00h at once
  kNul,      // redirected from NUL: DOSBox hands out 00h for ever
};

// Reads of 00h past the end of redirected input after which the fake takes
// the program to be spinning there: DOS would go on answering, and the run
// would last until the test's time limit. The fake records a fault and
// ends the run as a hang instead.
constexpr long kReadsPastInputEndLimit = 4096;

// What INT 13h answers for one drive.
struct DriveScript {
  bool params_fail = true;  // AH=08h sets CF
  uint16_t params_cx = 0;   // CX after a successful AH=08h
};

// Drive answers measured on DOSBox's floppy images.
DriveScript Floppy360K();   // CX=2709h
DriveScript Floppy720K();   // CX=4F09h
DriveScript Floppy1200K();  // CX=4F0Fh
DriveScript Floppy1440K();  // CX=4F12h
DriveScript NoDrive();      // CF set

// One INT 13h call as the program made it, in its register encoding.
struct DiskCall {
  uint8_t function;  // AH
  uint8_t count;     // AL (AH=02h only)
  uint16_t cx;
  uint16_t dx;
  uint32_t buffer;  // linear address of ES:BX (AH=02h only)

  bool operator==(const DiskCall&) const = default;
};

// A code address and its offset from the start of the image that holds it.
struct CodePlace {
  const void* address;
  uint16_t offset;
};

struct FakeMachine {
  FakeMachine();  // a PC in 80 x 25 colour text mode with COM1 and COM2

  // Segment 0040h.
  std::array<uint8_t, 256> bda{};
  // Offsets of the data-area bytes the program read and wrote, in order:
  // rewriting a cell with its own value shows only here.
  std::vector<uint16_t> bda_reads;
  std::vector<uint16_t> bda_writes;
  // B000:0000 to BFFF:000F: mode 7 text at offset 0, colour text at 8000h.
  std::vector<uint8_t> video = std::vector<uint8_t>(0x10000);
  // The hardware cursor (also mirrored in the data area by SetCursor).
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  int video_mode_sets = 0;  // calls of SetVideoMode

  // PSP:80h to PSP:FFh.
  std::array<uint8_t, 128> command_tail{};
  uint16_t data_segment = 0x1000;  // DS, for LinearAddress

  std::string standard_output;  // everything DisplayString wrote
  StdinKind stdin_kind = StdinKind::kConsole;
  std::deque<uint8_t> standard_input;
  long reads_past_input_end = 0;  // by ReadCharNoEcho, of a file or NUL
  std::deque<uint16_t> keyboard;  // the BIOS keyboard buffer

  std::map<uint8_t, DriveScript> drives;  // drives not listed answer as NoDrive()
  std::vector<DiskCall> disk_calls;

  uint32_t heap_free = 0x4000;  // bytes Allocate may still hand out
  std::deque<std::vector<uint8_t>> heap_blocks;

  // The break key: pressed once `break_after_cells` characters have reached
  // video memory (negative: never).
  long break_after_cells = -1;
  long cells_written = 0;
  bool break_handlers_installed = false;
  int break_handler_restores = 0;

  int exit_code = -1;  // set by Terminate
  // The place of every platform::RaiseFatalError call: its return address,
  // with the offset the fake gave it as the code place.
  std::vector<CodePlace> code_places;
  // Accesses the fake does not model (a stray address, a missing '$', ...).
  std::vector<std::string> faults;

  // --- set-up helpers ---
  void SetCommandTail(const std::string& text);  // cut to 127 characters
  // The data area's video fields as a BIOS sets them for a text mode, the
  // cursor at the top left and the screen blank.
  void SetTextMode(uint8_t mode, uint8_t columns, uint8_t rows);
  uint16_t Word(uint16_t bda_offset) const;
  void SetWord(uint16_t bda_offset, uint16_t value);

  // --- read-back helpers ---
  uint16_t VideoSegment() const;  // of the mode in the data area
  uint16_t Cell(int row, int column) const;
  // The screen as text: one line per row, trailing blanks cut, trailing
  // empty rows dropped.
  std::string ScreenText() const;
};

// The machine the host platform works on: one object for the whole run, so
// that a reference to it stays valid. Tests reset it before each case.
FakeMachine& TheMachine();
void ResetMachine();  // a fresh default machine in the same object

// Thrown by Terminate so that nothing after the exit runs; caught by RunProgram.
struct ProgramExit {
  uint8_t code;
};
// Thrown where the real machine would wait for ever (console input empty).
struct ProgramHang {};

// Runs `entry` on TheMachine() to its end. Returns the exit code, -1 when
// the entry returned without Terminate, -2 when it would hang.
int RunProgram(void (*entry)());

}  // namespace platform
