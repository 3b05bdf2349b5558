// The target's random source (namespace vx): bytes from the operating
// system's entropy pool, for keys and salts. On the simulated target it is
// the host kernel's random source.
#pragma once
#include <cstddef>

namespace vx {
// Fills the buffer; 0 on success, -1 when the source failed.
int random_bytes(void* buffer, size_t length);
}  // namespace vx
