// Draws from the target's random source (see q_vxworks_random.h).
#include "sal/sal-sal/sal-vxworks/q_vxworks_random.h"

#include <atomic>
#include <cstdint>

#include "vx_random.h"
#include "vxworks.h"

namespace {
std::atomic<uint64_t> g_fallback_draws{0};

// splitmix64's finaliser: spreads the bits of a counter over the word
uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

int q_vxworks_rand() {
  uint32_t v = 0;
  if (vx::random_bytes(&v, sizeof v) != 0) {
    uint64_t n = g_fallback_draws.fetch_add(1, std::memory_order_relaxed);
    v = (uint32_t)mix((uint64_t(tickGet()) << 32) ^ (n * 0x9E3779B97F4A7C15ull));
  }
  return (int)(v & 0x7FFFFFFFu);
}
