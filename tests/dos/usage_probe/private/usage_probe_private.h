// Found only through the usage probe library's private include folder.
#pragma once

constexpr int kUsageProbePrivate = 1;
