// LCP echo between the telephone's PPPoE session and the tests' access
// concentrator on the wire: the concentrator's Echo-Request is answered, the
// telephone asks every three minutes, and when three of its requests go
// unanswered the link is down and a new session is sought.
#include <memory>
#include <string>

#include "pform/application/main/appmain.h"
#include "pform/application/main/net_services.h"
#include "pform/application/net/pppoe_setup.h"
#include "support/pppoe_peer.h"
#include "wired_fixture.h"

namespace {

class PppoeEcho : public WiredPhoneTest {
 protected:
  void SetUp() override {
    WiredPhoneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sys_setenv("ADSL_ID", "phone");
    sys_setenv("ADSL_PASS", "secret");
    main_mcb.network.network_mode = 3;
    pppoe_success = 0;
    pppoe_auth_fail = 0;
    ASSERT_EQ(appmain_task_create(), 1);  // MAIN takes the network events
    ac_.reset(new PppoePeer(lan_, dir_.path, PppoePeer::Options{}));
    ASSERT_TRUE(ac_->started()) << ac_->error();
  }
  void TearDown() override {
    ac_.reset();
    WiredPhoneTest::TearDown();
  }
  // Moves the clock in steps of `step_ms`, with a moment of real time for
  // the concentrator after each, until its log holds `text`.
  bool until_peer(const std::string& text, int seconds, int step_ms = 100) {
    return ac_->step_until(text, [step_ms] { eventually([] { return false; }, 5); sim::advance_ms(step_ms); },
                           seconds * 1000 / step_ms);
  }
  std::unique_ptr<PppoePeer> ac_;
};

TEST_F(PppoeEcho, EchoesBothWaysAndThreeUnansweredEndTheSession) {
  sim::ConsoleCapture cap;
  ASSERT_EQ(windnetPPPDemoStartup(), 0);
  ASSERT_TRUE(until_peer("ipcp opened session 0x0001", 20)) << cap.text() << "\n" << ac_->log();

  // the concentrator asks, the telephone answers
  ASSERT_TRUE(ac_->control("echo-request"));
  EXPECT_TRUE(until_peer("rx LCP Echo-Reply", 5)) << ac_->log();

  // the telephone asks every 180 s and is answered
  ASSERT_TRUE(until_peer("tx LCP Echo-Reply", 200, 1000)) << ac_->log();
  EXPECT_EQ(ac_->count("rx LCP Echo-Request"), 1u);

  // unanswered, it asks three times and then gives the link up
  ASSERT_TRUE(ac_->control("echo off"));
  ASSERT_TRUE(until_peer("control echo off", 2));
  ASSERT_TRUE(until_peer("tx PADS session 0x0002", 800, 1000)) << cap.text() << "\n" << ac_->log();
  EXPECT_EQ(ac_->count("lcp echo not answered"), 3u) << ac_->log();
  std::string out = cap.text();
  EXPECT_NE(out.find("Closed PPP connection on stack ID 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("NETWORK_EVENT_PPPOE: LINK FAIL"), std::string::npos) << out;
  EXPECT_EQ(pppoe_auth_fail, 0u);
  ASSERT_TRUE(ac_->control("echo on"));
  EXPECT_TRUE(until_peer("ipcp opened session 0x0002", 20)) << ac_->log();
}

}  // namespace
