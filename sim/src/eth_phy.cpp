// The simulated board's Ethernet PHYs (see target/eth_phy.h): one forced
// mode per port, autonegotiation until the firmware forces another.
#include "target/eth_phy.h"

#include <atomic>

namespace {
std::atomic<int> g_mode[2] = {{5}, {5}};
std::atomic<uint32_t> g_flags[2] = {{0}, {0}};

struct Speed {
  uint32_t flag;
  int mode;
};
constexpr Speed kSpeeds[] = {{0x100000, 1}, {0x200000, 2}, {0x400000, 3}, {0x800000, 4}, {0x80000, 5}};
constexpr uint32_t kSpeedFlags = 0x100000 | 0x200000 | 0x400000 | 0x800000 | 0x80000;
}  // namespace

int board_cpmac_ioctl(int unit, int command, uint32_t word) {
  if (unit < 0 || unit > 1 || command != CPMAC_PRIV_FLAGS) return -1;
  uint32_t f = word & ~CPMAC_PRIV_CLEAR;
  uint32_t now = g_flags[unit].load();
  if (word & CPMAC_PRIV_CLEAR) {
    // Only clearing a speed flag that is set returns the port to mode 5: with 0x200000 stored,
    // clearing 0x200000 does so, clearing 0x400000 leaves the mode alone.
    if (f & now & kSpeedFlags) g_mode[unit] = 5;
    now &= ~f;
  } else {
    for (const Speed& s : kSpeeds)
      if (f & s.flag) {
        // Drops the stored speed before the new word is merged below, so the earlier one does not
        // linger; if the word carries several speeds, the last match in table order sets the mode.
        now &= ~kSpeedFlags;
        g_mode[unit] = s.mode;
      }
    now |= f;
  }
  g_flags[unit] = now;
  return 0;
}

uint32_t board_cpmac_priv_flags(int unit) { return unit == 0 || unit == 1 ? g_flags[unit].load() : 0; }

// Leaves the flag word untouched, so board_cpmac_priv_flags still reports what the ioctl last
// stored.
int board_eth_phy_set_mode(int port, int mode) {
  if (port < 0 || port > 1 || mode < 1 || mode > 5) return -1;
  g_mode[port] = mode;
  return 0;
}

int board_eth_phy_mode(int port) {
  if (port < 0 || port > 1) return -1;
  return g_mode[port];
}
