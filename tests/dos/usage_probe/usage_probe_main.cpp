// USAGEPROBE: a program source that uses the usage probe library. It sees
// what the library gives its users and nothing the library keeps PRIVATE.
#include "platform/platform.h"
#include "usage_probe.h"

#ifdef USAGE_PROBE_OWN
#error "a library's PRIVATE definition reached a user of it"
#endif
#if __has_include("usage_probe_private.h")
#error "a library's PRIVATE include folder reached a user of it"
#endif

void ProgramMain() {
  platform::Terminate(static_cast<uint8_t>(UsageProbeValue()));
}
