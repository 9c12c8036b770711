// HEADSWP's settings record and the command-line parser that fills it.
#pragma once

#include <stdint.h>

namespace headclean {

constexpr uint8_t kNoDrive = 0xFF;

// The settings record of a run, its members' initialisers the defaults.
// Every field is 8 bits: numbers from the command line wrap to that width.
struct CleanerSettings {
  uint8_t DriveNumber = kNoDrive;  // BIOS drive number: 00h is A:
  uint8_t HeadNumber = 0;          // head of every read; never changes
  uint8_t TrackNumber = 0;         // cylinder of the next read
  uint8_t PassCount = 10;          // passes still to run; 0 means 256
  uint8_t LastTrack = 0;           // track count minus one; 0 means none set
  uint8_t NoHeader = 0;            // 1: no banner

  bool operator==(const CleanerSettings&) const = default;
};

// The one record, holding the defaults when the program starts: they are in
// the program's image, so nothing sets them at run time.
extern CleanerSettings settings;

// The command tail's text; the CRs behind it end the parse.
constexpr unsigned kTailBufferSize = 128;
extern uint8_t TailBuffer[kTailBufferSize];

// Copies the command tail into TailBuffer and parses it into the record.
// Ends the program on an invalid option.
void ParseCommandTail();

// Writes `message` (a '$'-terminated string) and ends the program with exit
// code 1.
[[noreturn]] void FailWith(const char* message);

}  // namespace headclean
