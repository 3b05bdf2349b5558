// The network set-up's console aids and the voice type-of-service byte: a
// controller's configuration as the console shows it, and the byte the call
// manager sets kept for the RTP sockets.
#include <gtest/gtest.h>

#include "net_fixture.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/netutl.h"
#include "sim/board.h"
#include "sim/sim.h"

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
