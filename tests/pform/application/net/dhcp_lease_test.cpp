// Renewal and rebinding against isc-dhcp-server with 20-second leases: the
// renewal at T1 goes to the server, the rebinding at T2 is broadcast when the
// server has stopped answering, and a lease lost for good ends in a new
// address and the reboot of the telephone.
#include <fstream>

#include "pform/application/net/netutl.h"
#include "sim/board.h"
#include "dhcp_wired_fixture.h"

namespace {

class LeaseCycle : public DhcpWiredTest {
 protected:
  void SetUp() override {
    DhcpWiredTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sim::board_set_restart(false);
  }
  void TearDown() override {
    sim::board_set_restart(true);
    WiredPhoneTest::TearDown();
  }
  bool dhcpd(const char* first, const char* last) {
    std::string conf = dir_.path + "/dhcpd.conf", leases = dir_.path + "/dhcpd.leases";
    std::ofstream(conf) << "default-lease-time 20;\nmax-lease-time 20;\nmin-lease-time 20;\nauthoritative;\nping-check false;\n"
                           "subnet 10.0.0.0 netmask 255.255.255.0 {\n  range "
                        << first << " " << last
                        << ";\n  option routers 10.0.0.1;\n  option domain-name-servers 10.0.0.1;\n}\n";
    std::ofstream(leases, std::ios::trunc).flush();
    pid_ = peer(lan_, {"dhcpd", "-f", "-d", "-4", "-cf", conf, "-lf", leases, "-pf", dir_.path + "/dhcpd.pid", "lan0"},
                "Server starting service.", "dhcpd");
    return pid_ > 0;
  }
  void stop_dhcpd() { net_world::stop(pid_); }
  // Advances the clock second by second, letting the wire work in between.
  static bool seconds_until(int max, const std::function<bool()>& cond) {
    for (int i = 0; i < max; ++i) {
      if (eventually(cond, 150)) return true;
      sim::advance_ms(1000);
    }
    return eventually(cond, 500);
  }
  pid_t pid_ = -1;
};

TEST_F(LeaseCycle, RenewAtT1RebindAtT2AndANewAddressReboots) {
  ASSERT_TRUE(dhcpd("10.0.0.100", "10.0.0.100"));
  sim::ConsoleCapture cap;
  ASSERT_EQ(dhcpc_init(0), 1);
  ASSERT_TRUE(eventually([] { return dhcp_success == 1; })) << peer_log("dhcpd");
  EXPECT_EQ(env("IPA"), "10.0.0.100");
  EXPECT_EQ(LeaseTime, 20u);
  uint32_t t1 = RenewTime, t2 = RebindTime;
  ASSERT_LT(t1, t2);
  ASSERT_LT(t2, 20u);

  // T1: a unicast renewal, answered
  uint64_t bound_at = sim::now_ms();
  ASSERT_TRUE(seconds_until(30, [&] { return cap.text().find("DHCPC: Renewing received ACK response") !=
                                             std::string::npos; }))
      << cap.text() << peer_log("dhcpd") << "state " << get_current_dhcp_status() << " at " << sim::now_ms();
  EXPECT_GE(sim::now_ms() - bound_at, t1 * 1000ull);
  EXPECT_LT(sim::now_ms() - bound_at, t1 * 1000ull + 2000);
  EXPECT_TRUE(eventually([] { return get_current_dhcp_status() == DHCP_BOUND; }));

  // the server stops answering: renewal runs out, rebinding broadcasts
  stop_dhcpd();
  cap.clear();
  uint64_t renewed_at = sim::now_ms();
  ASSERT_TRUE(seconds_until(60, [&] { return cap.text().find("DHCPC: REBINDING timeout") != std::string::npos; }))
      << cap.text();
  EXPECT_GE(sim::now_ms() - renewed_at, t2 * 1000ull);
  EXPECT_NE(cap.text().find("DHCPC: RENEWING: renew timer expired, Start REBINDING"), std::string::npos);
  EXPECT_EQ(configured_, 1);

  // the lease runs out: back to DISCOVER; a server with other addresses
  // gives a new one, and the telephone restarts
  ASSERT_TRUE(seconds_until(30, [&] {
    return cap.text().find("DHCPC: REBINDING, Was Reset or Lease time expired. Retry DISCOVER") != std::string::npos;
  })) << cap.text();
  int resets = sim::board_reset_count();
  ASSERT_TRUE(dhcpd("10.0.0.110", "10.0.0.110"));
  ASSERT_TRUE(seconds_until(60, [&] {
    return cap.text().find("[DHCP] : Reboot because of change current ip") != std::string::npos;
  })) << cap.text() << peer_log("dhcpd");
  ASSERT_TRUE(seconds_until(10, [&] { return sim::board_reset_count() > resets; }));
  EXPECT_EQ(configured_, 1);  // the first lease only
}

}  // namespace
