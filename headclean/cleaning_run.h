// HEADSWP's cleaning run: detection, prompts and passes.
#pragma once

#include <stdint.h>

#include "headclean/disk_encoding.h"

namespace headclean {

// The whole program: parse, banner, detection, prompts, passes. Ends with
// exit code 0 after a full run, 1 through FailWith.
[[noreturn]] void RunCleaner();

// Room for two sector buffers, so that one half always lies within a 64 KiB
// page wherever DOS loads the program.
extern uint8_t SectorReserve[kSectorReserveSize];

// The 1,024 bytes every read lands in: the half of SectorReserve that lies
// within one 64 KiB page.
[[nodiscard]] uint8_t* SectorBuffer();

}  // namespace headclean
