// The link word follows the carrier of the board's ports, and the link
// monitor starts the network configuration once, between one and two
// seconds after the LAN cable comes in.
#include "pform/application/net/netutl.h"
#include "wired_fixture.h"

namespace {

// Moves the far ends of the board's two ports up and down and checks what the link word and the
// monitor make of it. Carrier changes are awaited with eventually, while the monitor's delay runs
// on the manual clock. The registered hook notes the clock at each start, so the list gives both
// the number of starts and their times.
std::vector<uint64_t> g_starts;
void start_config() { g_starts.push_back(sim::now_ms()); }

class LinkMonitor : public WiredPhoneTest {
 protected:
  void SetUp() override {
    WiredPhoneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The list and both eim variables are globals that outlive a test, so they are reset before
    // each one.
    g_starts.clear();
    eim_first_time = 1;
    eim_finished = 0;
    net_upper_services up{};
    up.app_start_network_config = start_config;
    net_register_upper(&up);
  }
  void cable(const net_world::Ns& ns, const char* ifname, bool in) {
    ASSERT_EQ(net_world::run_in(ns, {"ip", "link", "set", ifname, in ? "up" : "down"}), 0);
  }
  static void seconds(int n) {
    for (int i = 0; i < n * 10; ++i) sim::advance_ms(100);
  }
};

TEST_F(LinkMonitor, TheLinkWordFollowsEachPortsCarrier) {
  struct Step { int port; bool in; uint32_t want; };
  // The steps build on each other from both ports up: 0xE0E0, 0xE000, 0, 0xE0, 0xE0E0. The LAN
  // port owns the low byte, the PC port the high one.
  const Step kSteps[] = {
      {0, false, 0x8000 | 0x4000 | 0x2000},
      {1, false, 0},
      {0, true, 0x80 | 0x40 | 0x20},
      {1, true, 0xE0E0},
  };
  EXPECT_TRUE(eventually([] { return eimLinkConfigShow(0) == 0xE0E0u; }));
  for (auto& s : kSteps) {
    cable(s.port ? pc_ : lan_, s.port ? "pc0" : "lan0", s.in);
    EXPECT_TRUE(eventually([&] { return eimLinkConfigShow(0) == s.want; }, 1000))
        << "port " << s.port << (s.in ? " in" : " out") << ": 0x" << std::hex << eimLinkConfigShow(0);
    // Only the LAN bit counts: after the first step the PC port is still up, yet the status is 0.
    EXPECT_EQ(app_get_link_status(), (s.want & 0x80) ? 1 : 0);
  }
  sim::ConsoleCapture cap;
  EXPECT_EQ(eimLinkConfigShow(1), 1u);
  EXPECT_NE(cap.text().find("Port 1(LAN) Link UP with 100 Mbps FULL DUPLEX\n"), std::string::npos) << cap.text();
  EXPECT_NE(cap.text().find("Port 2(PC) Link UP "), std::string::npos);
}

TEST_F(LinkMonitor, TheConfigurationStartsOnceAfterTheCableComesIn) {
  cable(lan_, "lan0", false);
  // The link word must show the loss before the monitor is created, or it could start on the old
  // carrier.
  ASSERT_TRUE(eventually([] { return (eimLinkConfigShow(0) & 0x80) == 0; }, 1000));
  ASSERT_EQ(EimMonitorTask_create(), 0);
  seconds(10);
  EXPECT_TRUE(g_starts.empty());
  cable(lan_, "lan0", true);
  ASSERT_TRUE(eventually([] { return (eimLinkConfigShow(0) & 0x80) != 0; }, 1000));
  uint64_t in_at = sim::now_ms();
  seconds(3);
  ASSERT_EQ(g_starts.size(), 1u);
  EXPECT_GE(g_starts[0] - in_at, 1000u);
  EXPECT_LE(g_starts[0] - in_at, 2000u);
  seconds(10);
  EXPECT_EQ(g_starts.size(), 1u);
  for (auto& n : sim::task_names()) EXPECT_NE(n, "tCheckeim");
}

}  // namespace
