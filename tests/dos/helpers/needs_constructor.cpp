// Built only by DosBuild.FailsOnGlobalConstructor, which expects its link to
// fail: a global whose value is known only at run time needs a constructor,
// and no start-up code runs one, so com.ld refuses the program.
#include <stdint.h>

#include "platform/bda.h"
#include "platform/platform.h"

namespace {

// Read from the machine, so no compiler can make it a constant.
struct TimerAtStart {
  uint16_t ticks;
  TimerAtStart() : ticks(platform::FarRead16(kBiosDataSegment, 0x6C)) {}
};

TimerAtStart timer_at_start;

}  // namespace

void ProgramMain() {
  platform::Terminate(static_cast<uint8_t>(timer_at_start.ticks));
}
