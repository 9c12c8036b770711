// What the usage probe library gives its users; found only through the
// library's public include folder.
#pragma once

#if USAGE_PROBE_PUBLIC != 2 || USAGE_PROBE_BASE != 4
#error "a library's PUBLIC definitions, or those of what it links, are missing"
#endif

int UsageProbeValue();
