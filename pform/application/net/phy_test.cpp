// The LAN port's PHY test (see phy_test.h) on the board's Ethernet port:
// the forced mode goes to the LAN-side MAC driver as its speed flag, the
// frames to that MAC (on the simulated board, its capture list).
#include "pform/application/net/phy_test.h"

#include <cstdint>

#include "bsp/board_startup.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/uiu/eim_menu.h"
#include "target/board.h"
#include "target/eth_phy.h"
#include "vx_io.h"
#include "vxworks.h"

namespace {
constexpr int kFrameBytes = 1024;
constexpr int kTicksPerFrame = 2;
bool switch_type() {
  if (DRN48XX_get_network_type() != 0) return false;
  vx::printf("now network mode is SWITCH.. Not need phy test\n");
  return true;
}
}  // namespace

int phy_test(int mode) {
  if (switch_type()) return 0;
  // the driver's flag of each forced mode
  static const uint32_t kFlag[6] = {0, 0x100000, 0x200000, 0x400000, 0x800000, 0x80000};
  if (mode < 1 || mode > 5) {
    vx::printf("Setting Again\n");
    vx::printf("1(10_Half), 2(10_Full), 3(100_Half), 4(100_Full)\n");
    return -1;
  }
  vx::printf(cpmacPrivFlagChange(0, kFlag[mode], 1) == 0 ? "Change Success.\n" : "Change Fail.\n");
  return 0;
}

int phy_send(int seconds) {
  if (switch_type() || seconds <= 0) return 0;
  uint8_t frame[kFrameBytes];
  for (int i = 0; i < kFrameBytes; ++i) frame[i] = (uint8_t)i;
  const uint64_t limit = (uint64_t)seconds * (uint64_t)sysClkRateGet();
  const uint32_t start = tickGet();
  int sent = 0;
  while ((uint64_t)(uint32_t)(tickGet() - start) <= limit) {
    if (board_eth_send_frame(frame, sizeof frame) > 0) ++sent;  // a refused frame is skipped
    taskDelay(kTicksPerFrame);
  }
  vx::printf("phy_send: %d frames in %d s\n", sent, seconds);
  return sent;
}

void phy_test_register() {
  const eim_phy_services s = {phy_test, phy_send};
  eim_register_phy(&s);
}
