// The settings record as the tests show it and as the program is loaded
// with it.
#pragma once

#include <ostream>

#include "headclean/command_line.h"

namespace headclean {

// Every field, so that a failed comparison shows the records.
inline std::ostream& operator<<(std::ostream& out, const CleanerSettings& s) {
  return out << "{drive " << int{s.DriveNumber} << ", head " << int{s.HeadNumber} << ", track "
             << int{s.TrackNumber} << ", passes " << int{s.PassCount} << ", last track "
             << int{s.LastTrack} << ", no header " << int{s.NoHeader} << "}";
}

// The record as the program's image holds it, taken before any test runs:
// `settings` is initialised when the image is, before any code of the test
// program, so this copy is the state every fresh load of the program starts
// from.
inline const CleanerSettings kLoadedSettings = settings;

}  // namespace headclean
