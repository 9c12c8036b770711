// The usage probe library's own source: compiled with its own definitions
// and include folders, and with those of what it links.
#include "usage_probe.h"

#include "usage_probe_private.h"

#if USAGE_PROBE_OWN != 8
#error "the library's PRIVATE definition is missing from its own sources"
#endif

int UsageProbeValue() {
  return kUsageProbePrivate + USAGE_PROBE_PUBLIC + USAGE_PROBE_BASE;
}
