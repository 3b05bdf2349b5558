// The DHCP client against a scripted server in "lan": NAK, replies that lack
// an option and malformed replies are refused or taken safely (a table), and
// the retransmission waits of DISCOVER and REQUEST follow the back-off.
#include <vector>

#include "sim/board.h"
#include "wired_fixture.h"

namespace {

class ScriptedServer : public WiredPhoneTest {
 protected:
  // The peer takes the interface, its own address, the address it hands out and the mode that
  // selects its behaviour. It counts as started once it prints "ready".
  bool script(const std::string& mode) {
    return peer(lan_, {PHONE_BINARY_DIR "/peers/peer_dhcp_script", "lan0", "10.0.0.1", "10.0.0.70", mode}, "ready",
                "script") > 0;
  }
  size_t count(const std::string& text) {
    std::string log = peer_log("script");
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  // A condition that is never true makes eventually a plain pause. Moving the clock one second at
  // a time with a pause between lets frames and tasks catch up, which a single jump would not.
  static void seconds(int n) {
    for (int i = 0; i < n; ++i) {
      eventually([] { return false; }, 30);
      sim::advance_ms(1000);
    }
    eventually([] { return false; }, 100);
  }
  // Send times (ms) of the client's frames of one DHCP message type.
  static std::vector<uint64_t> sends(int type) {
    std::vector<uint64_t> t;
    // Byte 23 is the IP protocol and 42 the start of the DHCP message, so 282 is the first
    // option's code and 284 its value. The size test keeps these reads inside the frame. It relies
    // on the client putting option 53 first.
    for (auto& f : sim::eth_frames())
      if (f.bytes.size() > 284 && f.bytes[23] == 17 && f.bytes[42 + 240] == 53 && f.bytes[42 + 242] == type)
        t.push_back(f.at / sim::kMs);
    return t;
  }
};

TEST_F(ScriptedServer, RepliesAreRefusedOrTakenSafely) {
  struct Case { const char* mode; bool bound; const char* console; const char* gateway; };
  const Case kCases[] = {
      {"normal", true, "DHCPC: Received DHCP-REQ-ACK", "10.0.0.1"},
      {"nak", false, "DHCPC: DHCP-REQUEST-NAK received. Move to IDLE state", nullptr},
      {"offer-no-lease", false, "DHCPC: No leasetime (msgType: 2) (parseDhcpMsg)", nullptr},
      {"ack-no-server", false, "DHCPC: No server IP address (msgType: 5) (parseDhcpMsg)", nullptr},
      {"offer-yiaddr-zero", false, "DHCPC: Missing GW IP address", nullptr},
      {"offer-short", false, "DHCPC: Sending AGAIN", nullptr},
      {"offer-cut-option", true, "DHCPC: Missing DNS IP address", "0.0.0.0"},  // the walk stops at option 6
      {"offer-bad-router", true, "DHCPC: Missing Gatway IP address", "0.0.0.0"},
      {"offer-garbage-options", true, "DHCPC: Received DHCP-OFFER", "10.0.0.1"},
  };
  for (auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    // The previous row's server has to go first, or two scripts would answer the same DISCOVER.
    for (auto& p : peers_) net_world::stop(p);
    peers_.clear();
    // a telephone as at power-on, on the same wires
    restart(false);
    EnvInit();
    sys_setenv("HWA_0", kPhoneMac);
    sys_setenv("NETWORK_MODE", "DHCP");
    sysClkRateSet(500);
    // No state may survive between rows: "nak" expects dhcp_success to be 0 right after "normal"
    // has set it to 1.
    dhcpc_forget();
    ASSERT_EQ(net_start(), 0);
    ASSERT_TRUE(script(c.mode));
    sim::ConsoleCapture cap;
    ASSERT_EQ(dhcpc_init(0), 1);
    if (c.bound) {
      EXPECT_TRUE(eventually([] { return dhcp_success == 1; })) << cap.text() << peer_log("script");
      EXPECT_EQ(env("IPA"), "10.0.0.70");
      EXPECT_EQ(env("IPA_GATEWAY"), c.gateway);
    } else {
      // A refusal has no final event to wait for. 40 seconds cover several retransmissions, enough
      // for the repeated messages counted below.
      seconds(40);
      EXPECT_EQ(dhcp_success, 0u);
      EXPECT_LT(get_current_dhcp_status(), DHCP_BOUND);
    }
    EXPECT_NE(cap.text().find(c.console), std::string::npos) << cap.text();
    // The counts show where each refusal leads: a NAK back to DISCOVER, an unusable ACK to another
    // REQUEST, and an unusable OFFER to no REQUEST at all.
    if (std::string(c.mode) == "nak") EXPECT_GE(count("got DISCOVER"), 2u);
    if (std::string(c.mode) == "ack-no-server") EXPECT_GE(count("got REQUEST"), 2u);
    if (std::string(c.mode) == "offer-no-lease") EXPECT_EQ(count("got REQUEST"), 0u);
  }
}

// Each wait lies in its range: 3-4, 7-8, 15-16, 31-32, 63-64 s, then 3-4 again.
void expect_backoff(const std::vector<uint64_t>& t, size_t waits) {
  // The table has nine entries, so waits may be at most 9. It takes one more send time than waits,
  // and 200 ms of slack: wait 2 passes from 15000 to 16200 ms.
  const uint64_t lo[] = {3, 7, 15, 31, 63, 3, 7, 15, 31};
  ASSERT_GE(t.size(), waits + 1);
  for (size_t i = 0; i < waits; ++i) {
    uint64_t gap = t[i + 1] - t[i];
    EXPECT_GE(gap, lo[i] * 1000) << "wait " << i;
    EXPECT_LE(gap, (lo[i] + 1) * 1000 + 200) << "wait " << i;
  }
}

// No server runs here, so every DISCOVER stays unanswered. Even with the longest waits the fourth
// is sent after 4 + 8 + 4 = 16 seconds, well inside the 40.
TEST_F(ScriptedServer, DiscoverWaitsFourThenEightSecondsThenStartsAgain) {
  sim::eth_clear_frames();
  ASSERT_EQ(dhcpc_init(0), 1);
  seconds(40);
  auto t = sends(1);
  ASSERT_GE(t.size(), 4u);
  // two waits per DISCOVER, then a new DISCOVER: 3-4, 7-8, 3-4, 7-8 ...
  const uint64_t lo[] = {3, 7, 3};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GE(t[i + 1] - t[i], lo[i] * 1000) << i;
    EXPECT_LE(t[i + 1] - t[i], (lo[i] + 1) * 1000 + 200) << i;
  }
}

// In this mode the client gets as far as REQUESTING and stays there. Seven waits last at most 4 +
// 8 + 16 + 32 + 64 + 4 + 8 = 136 seconds, so 190 hold the eight REQUESTs needed. The frames are
// cleared before the client starts, so the first one is counted too.
TEST_F(ScriptedServer, AnUnansweredRequestBacksOffToSixtyFourSeconds) {
  ASSERT_TRUE(script("no-ack"));
  sim::eth_clear_frames();
  ASSERT_EQ(dhcpc_init(0), 1);
  ASSERT_TRUE(eventually([] { return get_current_dhcp_status() == DHCP_REQUESTING; }));
  seconds(190);
  expect_backoff(sends(3), 7);
}

}  // namespace
