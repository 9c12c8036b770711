// HEADSWP's settings record and the command-line parser that fills it.
#pragma once

#include <stdint.h>


namespace headclean {

const uint8_t kNoDrive = 0xFF;

// The settings record of a run. Every field is 8 bits: numbers from the
// command line wrap to that width.
struct CleanerSettings {
  uint8_t DriveNumber;  // BIOS drive number: 00h is A:; kNoDrive by default
  uint8_t HeadNumber;   // head of every read; 0, and never changes
  uint8_t TrackNumber;  // cylinder of the next read; 0 by default
  uint8_t PassCount;    // passes still to run; 0 means 256; 10 by default
  uint8_t LastTrack;    // track count minus one; 0 means none set, the default
  uint8_t NoHeader;     // 1: no banner; 0 by default
};

// The one record, holding the defaults when the program starts: they are in
// the program's image, so nothing sets them at run time.
extern CleanerSettings settings;

// The command tail's text; the CRs behind it end the parse.
const unsigned kTailBufferSize = 128;
extern uint8_t TailBuffer[kTailBufferSize];

// Copies the command tail into TailBuffer and parses it into the record.
// Ends the program on an invalid option.
void ParseCommandTail();

// Writes `message` (a '$'-terminated string) and ends the program with exit
// code 1.
[[noreturn]] void FailWith(const char* message);

}  // namespace headclean
