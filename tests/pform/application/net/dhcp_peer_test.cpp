// The DHCP client against Debian's dnsmasq in the "lan" namespace, through
// the board's switch: the first lease applied to the interface and the boot
// environment, plug-and-play's call server, and the network configuration
// reported once.
#include <arpa/inet.h>

#include "pform/application/net/netutl.h"
#include "vx_net.h"
#include "dhcp_wired_fixture.h"

namespace {

class DhcpAgainstDnsmasq : public DhcpWiredTest {};

// The server chooses the address, so only its 10.0.0. prefix is known beforehand. The value found
// in IPA then becomes the reference that the interface, hwu_get_ip_address and the ping from the
// LAN must agree with.
TEST_F(DhcpAgainstDnsmasq, TheFirstLeaseIsAppliedAndReported) {
  ASSERT_TRUE(dnsmasq());
  ASSERT_EQ(dhcpc_init(0), 1);
  ASSERT_TRUE(eventually([] { return dhcp_success == 1; })) << peer_log("dnsmasq");
  EXPECT_EQ(configured_, 1);
  EXPECT_EQ(get_current_dhcp_status(), DHCP_BOUND);
  std::string ipa = env("IPA");
  EXPECT_EQ(ipa.rfind("10.0.0.", 0), 0u) << ipa;
  EXPECT_EQ(env("SUBNET_MASK"), "255.255.255.0");
  EXPECT_EQ(env("IPA_GATEWAY"), "10.0.0.1");
  EXPECT_EQ(env("DNS1"), "10.0.0.1");
  EXPECT_EQ(env("DNS2"), "10.0.0.2");
  char text[18] = {0};
  ASSERT_EQ(vx::ifAddrGet("esw3", text), 0);
  EXPECT_EQ(ipa, text);
  uint32_t a = 0;
  ASSERT_EQ(hwu_get_ip_address(&a), 0);
  EXPECT_EQ(a, inet_addr(ipa.c_str()));
  // the address is on the stack: the LAN reaches the telephone
  std::string out;
  EXPECT_EQ(net_world::run_in(lan_, {"busybox", "ping", "-c", "1", "-W", "2", ipa}, &out), 0) << out;
  // These are a half and seven eighths of a 3600-second lease.
  EXPECT_EQ(RenewTime, 1800u);
  EXPECT_EQ(RebindTime, 3150u);
}

// Return values matter here: 0 when there is no lease to give back, 1 once a release is sent. The
// server's log is the proof that it arrived, and the address is noted first so that the log line
// can be matched.
TEST_F(DhcpAgainstDnsmasq, AReleaseGivesTheLeaseBackToItsServer) {
  ASSERT_TRUE(dnsmasq());
  EXPECT_EQ(dhcpc_release(), 0) << "no lease yet";
  ASSERT_EQ(dhcpc_init(0), 1);
  ASSERT_TRUE(eventually([] { return dhcp_success == 1; })) << peer_log("dnsmasq");
  std::string ipa = env("IPA");
  EXPECT_EQ(dhcpc_release(), 1);
  EXPECT_TRUE(eventually([&] { return peer_log("dnsmasq").find("DHCPRELEASE(lan0) " + ipa) != std::string::npos; }))
      << peer_log("dnsmasq");
}

// With plug-and-play on, an OFFER needs both option 66 and option 128; the address in 128 ends up
// in SYSTEM_IP.
TEST_F(DhcpAgainstDnsmasq, PlugAndPlayTakesTheCallServer) {
  main_mcb.network.pnp_enable = 1;
  ASSERT_TRUE(dnsmasq({"--dhcp-option=66,QRM_DRN", "--dhcp-option=128,10.0.0.7"}));
  ASSERT_EQ(dhcpc_init(0), 1);
  ASSERT_TRUE(eventually([] { return dhcp_success == 1; })) << peer_log("dnsmasq");
  EXPECT_EQ(env("SYSTEM_IP"), "10.0.0.7");
}

// Only option 128 is offered, so the reply is refused. The console message marks the moment of
// refusal; after it no lease may be recorded and SYSTEM_IP must be what it was before.
TEST_F(DhcpAgainstDnsmasq, PlugAndPlayRefusesAServerWithoutItsName) {
  main_mcb.network.pnp_enable = 1;
  std::string before = env("SYSTEM_IP");
  ASSERT_TRUE(dnsmasq({"--dhcp-option=128,10.0.0.7"}));
  sim::ConsoleCapture cap;
  ASSERT_EQ(dhcpc_init(0), 1);
  ASSERT_TRUE(eventually([&] { return cap.text().find("DHCP:: Tftp server name Missed") != std::string::npos; }));
  EXPECT_EQ(dhcp_success, 0u);
  EXPECT_EQ(env("SYSTEM_IP"), before);
}

}  // namespace
