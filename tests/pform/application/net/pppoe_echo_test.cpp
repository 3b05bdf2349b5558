// LCP echo between the telephone's PPPoE session and the tests' access
// concentrator on the wire: the concentrator's Echo-Request is answered, the
// telephone asks every three minutes, and when three of its requests go
// unanswered the link is down and a new session is sought.
#include <string>

#include "pppoe_fixture.h"

namespace {

class PppoeEcho : public PppoeWiredTest {
 protected:
  void SetUp() override {
    PppoeWiredTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(start_ac(PppoePeer::Options{}));
  }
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
