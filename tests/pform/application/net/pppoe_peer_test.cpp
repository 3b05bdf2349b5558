// The PPPoE set-up through the board's switch against the tests' access
// concentrator in the "lan" namespace: CHAP to an address, DNS servers and
// the default route over "ppp0", an ICMP echo through it, the pair saved; the
// concentrator's PADT closing the session and a new one following; PAP when
// the concentrator takes nothing else; a wrong password reported as an
// authentication failure.
#include <string>
#include <vector>

#include "pppoe_fixture.h"
#include "vx_resolv.h"

namespace {

// What a command run in the test's (the telephone's) namespace printed.
std::string run_here(const std::vector<std::string>& argv) {
  std::string out;
  net_world::run_here(argv, &out);
  return out;
}

class PppoeAgainstConcentrator : public PppoeWiredTest {
 protected:
  bool start_ac(const std::string& auth, const std::string& secret = "secret") {
    PppoePeer::Options o;
    o.auth = auth;
    o.secret = secret;
    o.first_session = 0x0A1B;
    return PppoeWiredTest::start_ac(o);
  }
};

TEST_F(PppoeAgainstConcentrator, ChapGivesTheAddressTheDnsServersAndTheRouteAndIpFlows) {
  ASSERT_TRUE(start_ac("chap"));
  sim::ConsoleCapture cap;
  ASSERT_EQ(windnetPPPDemoStartup(), 0);
  ASSERT_TRUE(run_until([] { return pppoe_success == 1; })) << cap.text() << "\n" << ac_->log();
  EXPECT_NE(ac_->log().find("auth ok chap user phone"), std::string::npos) << ac_->log();
  std::string out = cap.text();
  EXPECT_NE(out.find("Opened PPP connection on stack ID 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[BOOTMSG] PPPoE environment is created.\n"), std::string::npos) << out;
  EXPECT_STREQ(main_mcb.ppp_local_addr, "10.64.0.2");
  EXPECT_STREQ(main_mcb.ppp_remote_addr, "10.64.0.1");
  EXPECT_STREQ(main_mcb.ppp_dns1, "10.64.0.53");
  EXPECT_STREQ(main_mcb.ppp_dns2, "10.64.0.54");
  ASSERT_NE(ppp_get_ifName(), nullptr);
  EXPECT_STREQ(ppp_get_ifName(), "ppp0");
  vx::RESOLV_PARAMS_S r{};
  vx::resolvParamsGet(&r);
  EXPECT_STREQ(r.nameServersAddr[0], "10.64.0.53") << "the framework hands the servers to the resolver";
  // the pair of this session is saved for the next start
  EXPECT_EQ(env("PPPOE_SESSION"), "a1b");
  EXPECT_EQ(env("PPPOE_DESTMAC").size(), 17u);
  std::string route = run_here({"ip", "route", "show", "default"});
  EXPECT_NE(route.find("default via 10.64.0.1 dev ppp0"), std::string::npos) << route;
  std::string addr = run_here({"ip", "-4", "addr", "show", "dev", "ppp0"});
  EXPECT_NE(addr.find("inet 10.64.0.2 peer 10.64.0.1/32"), std::string::npos) << addr;
  // a ping over the session: the kernel's packets through the TUN device and back
  EXPECT_TRUE(net_world::icmp_echo("10.64.0.1", 250)) << ac_->log();
  EXPECT_NE(ac_->log().find("rx ICMP echo-request from 10.64.0.2 to 10.64.0.1"), std::string::npos);
  EXPECT_EQ(out.find("secret"), std::string::npos) << "the password is never printed";
  EXPECT_EQ(ac_->log().find("secret"), std::string::npos);
}

TEST_F(PppoeAgainstConcentrator, TheConcentratorsPadtClosesTheSessionAndANewOneFollows) {
  ASSERT_TRUE(start_ac("chap"));
  sim::ConsoleCapture cap;
  ASSERT_EQ(windnetPPPDemoStartup(), 0);
  ASSERT_TRUE(run_until([] { return pppoe_success == 1; })) << cap.text() << "\n" << ac_->log();
  ASSERT_TRUE(ac_->control("padt"));
  ASSERT_TRUE(run_until([&] { return cap.text().find("Stack 1 is Deleted.\n") != std::string::npos; }))
      << cap.text();
  std::string out = cap.text();
  size_t closed = out.find("Closed PPP connection on stack ID 1\n");
  EXPECT_NE(closed, std::string::npos) << out;
  EXPECT_LT(closed, out.find("Stack 1 is Deleted.\n"));
  EXPECT_NE(out.find("NETWORK_EVENT_PPPOE: LINK FAIL"), std::string::npos) << out;
  EXPECT_EQ(pppoe_auth_fail, 0u);
  EXPECT_TRUE(eventually([&] { return ac_->count("rx PADI") == 2; })) << "a session that carried IP is sought again at once";
  // the new stack's session, its own id, with the route again
  pppoe_success = 0;
  ASSERT_TRUE(run_until([&] { return cap.text().find("Opened PPP connection on stack ID 2\n") != std::string::npos; }))
      << cap.text() << "\n" << ac_->log();
  EXPECT_TRUE(run_until([] { return pppoe_success == 1; }));
  EXPECT_EQ(ac_->count("auth ok chap user phone"), 2u) << ac_->log();
  EXPECT_EQ(env("PPPOE_SESSION"), "a1c") << "the new session's pair";
  EXPECT_NE(run_here({"ip", "route", "show", "default"}).find("dev ppp0"), std::string::npos);
}

TEST_F(PppoeAgainstConcentrator, PapIsUsedWhenTheConcentratorTakesNothingElseAndChapWhenItCan) {
  struct Case { const char* auth; const char* expect; };
  const Case kCases[] = {{"pap-only", "auth ok pap user phone"}, {"pap", "auth ok chap user phone"}};
  for (const auto& c : kCases) {
    ASSERT_TRUE(start_ac(c.auth));
    sim::ConsoleCapture cap;
    if (!pppoe_framework()) ASSERT_EQ(windnetPPPDemoStartup(), 0);
    else pppOe1StackDelete();  // the second case: a new session with the new concentrator
    pppoe_success = 0;
    ASSERT_TRUE(run_until([&] { return ac_->log().find(c.expect) != std::string::npos; }))
        << c.auth << "\n" << cap.text() << "\n" << ac_->log();
    EXPECT_TRUE(run_until([] { return pppoe_success == 1; })) << c.auth;
    EXPECT_STREQ(main_mcb.ppp_local_addr, "10.64.0.2");
    EXPECT_EQ(cap.text().find("secret"), std::string::npos);
    ac_.reset();
  }
}

TEST_F(PppoeAgainstConcentrator, AWrongPasswordIsAnAuthenticationFailure) {
  ASSERT_TRUE(start_ac("chap", "other"));
  sim::ConsoleCapture cap;
  ASSERT_EQ(windnetPPPDemoStartup(), 0);
  ASSERT_TRUE(run_until([] { return pppoe_auth_fail == 1; })) << cap.text() << "\n" << ac_->log();
  EXPECT_NE(ac_->log().find("auth fail chap user phone"), std::string::npos) << ac_->log();
  EXPECT_NE(cap.text().find("NETWORK_EVENT_PPPOE: AUTH FAIL"), std::string::npos) << cap.text();
  EXPECT_EQ(pppoe_success, 0u);
  // the stack comes back, and the next attempt waits a moment first
  EXPECT_TRUE(run_until([&] { return cap.text().find("Stack 1 is Deleted.\n") != std::string::npos; }));
  size_t padis = ac_->count("rx PADI");
  EXPECT_FALSE(eventually([&] { return ac_->count("rx PADI") > padis; }, 300))
      << "no new discovery while the clock stands";
  EXPECT_TRUE(run_until([&] { return ac_->count("rx PADI") > padis; }, 5));
}

// The NAT type: the session runs on the LAN controller "cpmac" unit 0.
class PppoeAgainstConcentratorNat : public PppoeAgainstConcentrator {
 protected:
  int network_type() const override { return 1; }
};

TEST_F(PppoeAgainstConcentratorNat, TheSessionRunsOnTheLanControllerAndCarriesIp) {
  ASSERT_TRUE(start_ac("chap"));
  sim::ConsoleCapture cap;
  ASSERT_EQ(windnetPPPDemoStartup(), 0);
  EXPECT_EQ(std::string(pfwProfileValueGet(pppoe_profile(), "muxDevName")), "cpmac\n");
  ASSERT_TRUE(run_until([] { return pppoe_success == 1; })) << cap.text() << "\n" << ac_->log();
  EXPECT_STREQ(main_mcb.ppp_local_addr, "10.64.0.2");
  EXPECT_NE(run_here({"ip", "route", "show", "default"}).find("default via 10.64.0.1 dev ppp0"), std::string::npos);
  EXPECT_TRUE(net_world::icmp_echo("10.64.0.1", 250)) << ac_->log();
}

}  // namespace
