// The simulated board's Ethernet PHYs (see target/eth_phy.h): one forced
// mode per port, autonegotiation until the firmware forces another.
#include "target/eth_phy.h"

#include <atomic>

namespace {
std::atomic<int> g_mode[2] = {{5}, {5}};
}

int board_eth_phy_set_mode(int port, int mode) {
  if (port < 0 || port > 1 || mode < 1 || mode > 5) return -1;
  g_mode[port] = mode;
  return 0;
}

int board_eth_phy_mode(int port) {
  if (port < 0 || port > 1) return -1;
  return g_mode[port];
}
