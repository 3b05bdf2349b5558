// A reset of the board makes the network layer forget what the last run
// learnt, as the other layers do: the DHCP client's state and lease, its
// socket, the PC port's leases and the PCs seen, the gateway and the voice
// type-of-service byte.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "pform/application/net/dhcp_client.h"
#include "pform/application/net/dhcp_msg.h"
#include "pform/application/net/dhcp_server.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/netutl.h"
#include "support/sim_fixture.h"

namespace {

class NetReset : public ManualClockTest {};

TEST_F(NetReset, TheNetworkLayerForgetsItsStateAtABoardReset) {
  const uint8_t pc[6] = {0x00, 0x0c, 0x29, 0x01, 0x02, 0x03};
  CurrState = DHCP_BOUND;
  MY_IP_Address = inet_addr("127.0.0.2");
  DhcpSocket = 99;
  dhcpsLeaseTab[0].state = DHCPS_IN_USE;
  dhcpsLeaseTab[0].address = inet_addr("192.168.100.2");
  mac_list_addone(pc);
  netutl_set_gateway(inet_addr("127.0.0.1"));
  kp_set_tos(0xB8);

  sim::kernel_reset();

  EXPECT_EQ(get_current_dhcp_status(), DHCP_IDLE);
  EXPECT_EQ(MY_IP_Address, 0u);
  EXPECT_EQ(DhcpSocket, -1);
  EXPECT_EQ(dhcpsLeaseTab[0].state, DHCPS_FREE);
  EXPECT_EQ(mac_list_is_exist(pc), 0);
  EXPECT_NE(netutl_get_gateway(nullptr), int(inet_addr("127.0.0.1"))) << "the applied gateway is gone";
  EXPECT_EQ(kp_get_tos(), 0);
}

}  // namespace
