// The network set-up's console aids and the voice type-of-service byte: a
// controller's configuration as the console shows it, and the byte the call
// manager sets kept for the RTP sockets.
#include <gtest/gtest.h>

#include "net_fixture.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/netutl.h"
#include "sim/board.h"
#include "sim/sim.h"
#include "target/eth_phy.h"

namespace {

class NetConsole : public NetWorldTest {};

TEST_F(NetConsole, ACpmacShowsItsAddressAndLinkAndAnotherUnitIsRefused) {
  DRN48XX_set_network_type(1);
  sim::eth_set_link(0, true);
  sim::eth_set_link(1, false);
  sim::ConsoleCapture cap;
  EXPECT_EQ(showCpmacConfig(0), 0);
  EXPECT_EQ(showCpmacConfig(1), 0);
  EXPECT_EQ(showCpmacConfig(2), -1);
  std::string out = cap.text();
  EXPECT_NE(out.find("cpmac0: station address 00:11:22:33:44:55"), std::string::npos) << out;
  EXPECT_NE(out.find("cpmac1: station address 00:11:22:33:44:56"), std::string::npos) << out;
  EXPECT_NE(out.find("cpmac0: link up, 100 Mbps, full duplex"), std::string::npos) << out;
  EXPECT_NE(out.find("cpmac1: link down"), std::string::npos) << out;
  EXPECT_NE(out.find("showCpmacConfig: no cpmac unit 2"), std::string::npos) << out;
  EXPECT_EQ(out.find("not in use"), std::string::npos);
  sim::eth_set_link(1, true);
}

// The CPMAC driver's private flags: a flag is set, or cleared with enable
// 0 (the driver's bit 31); a speed flag forces the unit's PHY, clearing it
// returns to autonegotiation; a unit that does not exist is refused.
TEST_F(NetConsole, PrivateFlagsReachTheDriverAndABadUnitIsRefused) {
  struct Case { int unit; uint32_t flags; int enable; int result; uint32_t after; int mode; };
  const Case kCases[] = {
      {0, 0x200000, 1, 0, 0x200000, 2},  {0, 0x800000, 1, 0, 0x800000, 4}, {0, 0x800000, 0, 0, 0, 5},
      {1, 0x100000, 1, 0, 0x100000, 1},  {1, 0x100000, 0, 0, 0, 5},        {2, 0x100000, 1, -1, 0, -1},
      {-1, 0x100000, 1, -1, 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.unit) + " " + std::to_string(c.flags) + " " + std::to_string(c.enable));
    sim::ConsoleCapture cap;
    EXPECT_EQ(cpmacPrivFlagChange(c.unit, c.flags, c.enable), c.result);
    bool refused = cap.text().find("The specified cpmac instance does not exist or is incorrect.\n") != std::string::npos;
    EXPECT_EQ(refused, c.result != 0) << cap.text();
    if (c.result == 0) {
      EXPECT_EQ(board_cpmac_priv_flags(c.unit), c.after);
      EXPECT_EQ(board_eth_phy_mode(c.unit), c.mode);
    }
  }
}

TEST_F(NetConsole, TheVoiceTypeOfServiceIsKeptAsOneByte) {
  struct Case { int set, get; };
  const Case kCases[] = {{0xB8, 0xB8}, {0, 0}, {0x1A0, 0xA0}, {255, 255}};
  for (const Case& c : kCases) {
    kp_set_tos(c.set);
    EXPECT_EQ(kp_get_tos(), c.get) << c.set;
  }
  kp_set_tos(0);
}

}  // namespace
