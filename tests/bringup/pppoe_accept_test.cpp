// The telephone set to PPPoE, started whole against the tests' access
// concentrator in "lan": CHAP in the switch type and the NAT type, the
// choice between CHAP and PAP, a refused password, no concentrator at all,
// a session the concentrator ends and the reconnection, the session of a
// previous start closed first, and IP traffic through the PPP interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "bringup/app_create.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/net_services.h"
#include "pform/application/net/pppoe_setup.h"
#include "sim/board.h"
#include "support/lcd_snapshot.h"
#include "support/pppoe_peer.h"
#include "vx_ppp.h"
#include "vxworks.h"
#include "wired_bringup.h"

namespace {

constexpr const char* kAcMac = "00:11:22:33:44:55";
constexpr const char* kCreated = "[BOOTMSG] PPPoE environment is created.\n";

std::string env(const char* key) {
  const char* v = sys_getenv(key);
  return v ? v : "(missing)";
}

// The last value the set-up gave a parameter of the profile.
std::string last_value(PFW_PROFILE_ID profile, const char* name) {
  std::string all = pfwProfileValueGet(profile, name);
  while (!all.empty() && all.back() == '\n') all.pop_back();
  size_t nl = all.rfind('\n');
  return nl == std::string::npos ? all : all.substr(nl + 1);
}

// The stack id of the first "Opened PPP connection" line, or -1.
int stack_opened(const std::string& out) {
  const std::string line = "Opened PPP connection on stack ID ";
  size_t at = out.find(line);
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + line.size());
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The wired telephone set to PPPoE (mode PPPD) with the user "phone"; the
// concentrator's end of the LAN has a fixed address.
class PppoeAccept : public WiredBringUpWorld {
 protected:
  void SetUp() override {
    WiredBringUpWorld::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(net_world::run_in(lan_, {"ip", "link", "set", "lan0", "address", kAcMac}), 0);
    bool nat = network_type() == 1;
    provision({{"NETWORK_MODE", "PPPD"},
               {"NET_NAT_MODE", nat ? "TRUE" : "FALSE"},
               {"HWA_0", "00:11:22:33:44:56"},
               {"ADSL_ID", "phone"},
               {"ADSL_PASS", "secret"},
               {"SYSTEM_IP", "10.0.0.1"},
               {"IPA_GATEWAY", "10.9.9.9"},
               {"SUBNET_MASK", "255.0.0.0"},
               {nat ? "BLINE_MAC0" : "BLINE_ESWITCH",
                std::string(nat ? "cpmac(0,0)" : "esw(3,0)") + "host:file e=10.9.9.8:ff000000 g=10.9.9.9"}});
  }
  void TearDown() override {
    ac_.reset();
    WiredBringUpWorld::TearDown();
  }

  PppoePeer& concentrator(PppoePeer::Options o = {}) {
    ac_.reset();
    ac_.reset(new PppoePeer(lan_, tmp_.path, o));
    EXPECT_TRUE(ac_->started()) << ac_->error();
    return *ac_;
  }
  // Runs the clock in 100 ms steps until the console holds `text` `times`
  // times, at most `max_ms` of simulated time.
  bool until_console(const std::string& text, uint64_t max_ms, size_t times = 1) {
    for (uint64_t t = 0; t < max_ms; t += 100) {
      if (count(console(), text) >= times) return true;
      step();
    }
    return count(console(), text) >= times;
  }
  bool until_peer(const std::string& text, uint64_t max_ms) {
    return ac_->step_until(text, [this] { step(); }, (int)(max_ms / 100));
  }
  std::string why() { return "console:\n" + console() + "\nconcentrator:\n" + (ac_ ? ac_->log() : "(none)"); }

  // The default route of the telephone's stack.
  static std::string default_route() {
    std::string out;
    net_world::run_here({"ip", "route", "show", "default"}, &out);
    return out;
  }

  // One ICMP echo from the telephone's stack to `to`, the clock moving on
  // while its reply is awaited; true when it came.
  bool ping(const char* to) { return net_world::icmp_echo(to, 50, [this] { step(); }); }

  std::unique_ptr<PppoePeer> ac_;
};

// ---- CHAP in either network type ----

class PppoeAcceptTypes : public PppoeAccept, public ::testing::WithParamInterface<int> {
 protected:
  int network_type() const override { return GetParam(); }
};

TEST_P(PppoeAcceptTypes, ChapBringsTheTelephoneUpWithTheAddressDnsAndRoute) {
  concentrator();
  ASSERT_TRUE(ac_->started());
  power_on_wired(0);
  ASSERT_TRUE(until_console(kCreated, 30000)) << why();
  std::string out = console(), missing;
  EXPECT_TRUE(in_order(out,
                       {"[BOOTMSG] Operation mode is PPPoE ", "usrBasicPPPFrameworkInit () \n",
                        "usrBasicPPPProfileInit () \n", "usrBasicPPPClientConfig () \n", "usrBasicPPPoE1Init () \n",
                        "Opened PPP connection on stack ID ", kCreated},
                       &missing))
      << "missing or out of order: " << missing << "\n"
      << why();
  EXPECT_NE(ac_->log().find("auth ok chap user phone"), std::string::npos) << why();
  EXPECT_NE(ac_->log().find("ipcp opened session 0x0001"), std::string::npos) << why();
  EXPECT_EQ((uint32_t)pppoe_success, 1u);
  EXPECT_EQ(pppoe_auth_fail, 0u);

  // the device the profile names for the network type
  PFW_PROFILE_ID profile = pppoe_profile();
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(last_value(profile, "muxDevName"), GetParam() == 1 ? "cpmac" : "esw");
  EXPECT_EQ(last_value(profile, "muxDevUnit"), GetParam() == 1 ? "0" : "3");

  // the addresses and DNS servers from IPCP in the control block, and, in
  // mode PPPD, the telephone's address and gateway in the boot environment
  main_mcb_t* mcb = app_get_appmain_mcb();
  ASSERT_NE(mcb, nullptr);
  EXPECT_STREQ(mcb->ppp_local_addr, "10.64.0.2");
  EXPECT_STREQ(mcb->ppp_remote_addr, "10.64.0.1");
  EXPECT_STREQ(mcb->ppp_dns1, "10.64.0.53");
  EXPECT_STREQ(mcb->ppp_dns2, "10.64.0.54");
  EXPECT_EQ(mcb->ppp_addr_in_use, 1u);
  run(2000);
  EXPECT_EQ(env("IPA"), "10.64.0.2");
  EXPECT_EQ(env("SUBNET_MASK"), "255.255.255.255");
  EXPECT_EQ(env("IPA_GATEWAY"), "10.64.0.1");
  // the session is saved for the next start
  EXPECT_EQ(env("PPPOE_SESSION"), "1");
  EXPECT_EQ(env("PPPOE_DESTMAC"), kAcMac);

  // the default route through the peer, and IP both ways over the session
  std::string route = default_route();
  EXPECT_NE(route.find("via 10.64.0.1"), std::string::npos) << route;
  EXPECT_NE(route.find("ppp0"), std::string::npos) << route;
  EXPECT_TRUE(ping("10.64.0.1")) << why();
  EXPECT_NE(ac_->log().find("rx ICMP echo-request from 10.64.0.2 to 10.64.0.1"), std::string::npos) << why();

  EXPECT_EQ(console().find("secret"), std::string::npos) << "the password is never printed";
}

INSTANTIATE_TEST_SUITE_P(SwitchAndNat, PppoeAcceptTypes, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Nat" : "Switch"; });

// Mode PPPS runs the same set-up, but the telephone's address and gateway
// stay those of its interface.
TEST_F(PppoeAccept, ModePppsComesUpWithoutTakingThePppAddresses) {
  provision({{"NETWORK_MODE", "PPPS"}});
  concentrator();
  ASSERT_TRUE(ac_->started());
  power_on_wired(0);
  ASSERT_TRUE(until_console(kCreated, 30000)) << why();
  run(2000);
  main_mcb_t* mcb = app_get_appmain_mcb();
  ASSERT_NE(mcb, nullptr);
  EXPECT_STREQ(mcb->ppp_local_addr, "10.64.0.2") << "IPCP's address is still recorded";
  EXPECT_EQ(mcb->ppp_addr_in_use, 0u);
  EXPECT_NE(env("IPA"), "10.64.0.2");
  EXPECT_EQ(env("IPA_GATEWAY"), "10.9.9.9") << "the boot line's";
  EXPECT_TRUE(app_root_created());
}

// ---- CHAP before PAP ----

struct AuthCase {
  const char* ac_mode;  // what the concentrator asks and takes
  const char* used;     // the protocol the session authenticates with
};
void PrintTo(const AuthCase& c, std::ostream* os) { *os << c.ac_mode << " -> " << c.used; }

class PppoeAcceptAuth : public PppoeAccept, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(PppoeAcceptAuth, ChapIsPreferredAndPapIsTheFallback) {
  PppoePeer::Options o;
  o.auth = GetParam().ac_mode;
  concentrator(o);
  ASSERT_TRUE(ac_->started());
  power_on_wired(0);
  ASSERT_TRUE(until_console(kCreated, 30000)) << why();
  EXPECT_NE(ac_->log().find(std::string("auth ok ") + GetParam().used + " user phone"), std::string::npos) << why();
  EXPECT_EQ(ac_->count("auth fail"), 0u) << why();
  EXPECT_EQ(console().find("secret"), std::string::npos) << "the password is never printed";
}

INSTANTIATE_TEST_SUITE_P(Modes, PppoeAcceptAuth,
                         ::testing::Values(AuthCase{"chap", "chap"}, AuthCase{"chap-then-pap", "chap"},
                                           AuthCase{"pap", "chap"}, AuthCase{"pap-only", "pap"}),
                         [](const ::testing::TestParamInfo<AuthCase>& i) {
                           std::string n = i.param.ac_mode;
                           for (auto& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

// ---- failures ----

TEST_F(PppoeAccept, ARefusedPasswordShowsAuthenticationFailed) {
  PppoePeer::Options o;
  o.secret = "not-the-phones";
  concentrator(o);
  ASSERT_TRUE(ac_->started());
  power_on_wired(0);
  ASSERT_TRUE(until_console("Network(PPPoE) failure...\n", 20000)) << "well before the minute is up\n" << why();
  std::string out = console();
  EXPECT_NE(out.find("NETWORK_EVENT_PPPOE: AUTH FAIL\n"), std::string::npos) << why();
  EXPECT_NE(ac_->log().find("auth fail chap user phone"), std::string::npos) << why();
  EXPECT_EQ(pppoe_auth_fail, 1u);
  EXPECT_EQ((uint32_t)pppoe_success, 0u);
  run(1000);
  expect_lcd_snapshot("bringup_pppoe_auth_failed");
  EXPECT_FALSE(app_root_created());
  EXPECT_EQ(console().find("secret"), std::string::npos) << "the password is never printed";

  // the concentrator takes the password now: the next start is not held by
  // the failure of this one, and numbers its stacks from 1 again
  ASSERT_TRUE(until_console("Stack 2 is Deleted.\n", 20000)) << "stacks were added and deleted\n" << why();
  concentrator();
  ASSERT_TRUE(ac_->started());
  power_on_wired(0);
  ASSERT_TRUE(until_console(kCreated, 30000)) << why();
  EXPECT_EQ(console().find("Network(PPPoE) failure"), std::string::npos) << why();
  EXPECT_EQ(pppoe_auth_fail, 0u);
  EXPECT_EQ(stack_opened(console()), 1) << why();
}

// A concentrator that only listens, and one that refuses every session
// (its PADS carries AC-System-Error): the connection fails after the minute.
class PppoeAcceptNoSession : public PppoeAccept, public ::testing::WithParamInterface<const char*> {};

TEST_P(PppoeAcceptNoSession, ShowsConnectionFailedAfterAMinute) {
  PppoePeer::Options o;
  o.extra = {GetParam()};
  concentrator(o);
  ASSERT_TRUE(ac_->started());
  power_on_wired(50000);
  EXPECT_EQ(console().find("Network(PPPoE) failure"), std::string::npos) << "not before the minute is up\n" << why();
  EXPECT_NE(ac_->log().find("rx PADI from 00:11:22:33:44:56"), std::string::npos) << why();
  ASSERT_TRUE(until_console("Network(PPPoE) failure...\n", 20000)) << why();
  // refused or unanswered, the PADIs keep the discovery back-off (waits of
  // 1, 2, 4, 8 and then 16 s): at most 0, 1, 3, 7, 15, 31, 47 and 63 s
  EXPECT_LE(ac_->count("rx PADI from"), 8u) << "a PADI storm\n" << why();
  run(1000);
  expect_lcd_snapshot("bringup_pppoe_connection_failed");
  EXPECT_EQ((uint32_t)pppoe_success, 0u);
  EXPECT_EQ(pppoe_auth_fail, 0u);
  EXPECT_FALSE(app_root_created());
  if (std::string(GetParam()) == "--refuse-session")
    EXPECT_GE(ac_->count("tx PADS session 0x0000 refused"), 2u) << "it keeps asking\n" << why();
}

INSTANTIATE_TEST_SUITE_P(Concentrators, PppoeAcceptNoSession, ::testing::Values("--silent", "--refuse-session"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.param) == "--silent" ? "silent" : "refusing";
                         });

// ---- the session ending and the telephone coming back ----

struct EndCase {
  const char* control;  // what the concentrator is told
  uint64_t within_ms;   // simulated time the telephone may take to notice
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.control; }

class PppoeAcceptEnd : public PppoeAccept, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PppoeAcceptEnd, TheTelephoneReconnectsWithANewSession) {
  concentrator();
  ASSERT_TRUE(ac_->started());
  power_on_wired(0);
  ASSERT_TRUE(until_console(kCreated, 30000)) << why();
  run(1000);
  ASSERT_TRUE(ac_->control(GetParam().control));
  ASSERT_TRUE(until_console("Closed PPP connection on stack ID ", GetParam().within_ms)) << why();
  ASSERT_TRUE(until_console(kCreated, 30000, 2)) << why();
  std::string out = console(), missing;
  int first = stack_opened(out);
  ASSERT_GT(first, 0) << why();
  std::string id = std::to_string(first), next = std::to_string(first + 1);
  EXPECT_TRUE(in_order(out,
                       {"Opened PPP connection on stack ID " + id + "\n", kCreated,
                        "Closed PPP connection on stack ID " + id + "\n", "Stack " + id + " is Deleted.\n",
                        "Opened PPP connection on stack ID " + next + "\n", kCreated},
                       &missing))
      << "missing or out of order: " << missing << "\n"
      << why();
  EXPECT_NE(ac_->log().find("tx PADS session 0x0002"), std::string::npos) << why();
  EXPECT_NE(ac_->log().find("ipcp opened session 0x0002"), std::string::npos) << why();
  EXPECT_EQ(env("PPPOE_SESSION"), "2");
  EXPECT_TRUE(ping("10.64.0.1")) << why();
}

INSTANTIATE_TEST_SUITE_P(Ends, PppoeAcceptEnd,
                         ::testing::Values(EndCase{"padt", 5000}, EndCase{"terminate", 5000}),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.control); });

// ---- the session of a previous start ----

TEST_F(PppoeAccept, ASavedSessionIsClosedBeforeDiscovery) {
  provision({{"PPPOE_SESSION", "a1b"}, {"PPPOE_DESTMAC", kAcMac}});
  concentrator();
  ASSERT_TRUE(ac_->started());
  power_on_wired(0);
  ASSERT_TRUE(until_console(kCreated, 30000)) << why();
  std::string log = ac_->log(), missing;
  EXPECT_TRUE(in_order(log,
                       {"rx LCP Terminate-Request id 2 session 0x0a1b", "rx PADT session 0x0a1b",
                        "rx PADI from 00:11:22:33:44:56"},
                       &missing))
      << "missing or out of order: " << missing << "\n"
      << why();
  // the new session replaces the saved one
  EXPECT_EQ(env("PPPOE_SESSION"), "1");
  EXPECT_EQ(env("PPPOE_DESTMAC"), kAcMac);
}

TEST_F(PppoeAccept, WithoutASavedSessionNothingIsClosed) {
  concentrator();
  ASSERT_TRUE(ac_->started());
  power_on_wired(0);
  ASSERT_TRUE(until_console(kCreated, 30000)) << why();
  std::string log = ac_->log();
  size_t padi = log.find("rx PADI");
  ASSERT_NE(padi, std::string::npos) << why();
  std::string before = log.substr(0, padi);
  EXPECT_EQ(before.find("Terminate-Request"), std::string::npos) << why();
  EXPECT_EQ(before.find("PADT"), std::string::npos) << why();
  EXPECT_EQ(log.find("for 00:00:00:00:00:00"), std::string::npos) << "nothing to the all-zero address\n" << why();
  EXPECT_EQ(log.find("session 0x0000 for"), std::string::npos) << why();
}

}  // namespace
