// The program's own addresses as others count them.
#include <stdint.h>

#include "platform/platform.h"
#include "platform/psp.h"

namespace platform {

uint32_t LinearAddress(const void* data) {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return uint32_t{ds} * 16 + static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

uint16_t CodeOffset(const void* code_address) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code_address) - PSP_COM_ORIGIN);
}

}  // namespace platform
