// The telephone's start in the PPPoE modes with no concentrator on the LAN:
// the session saved at the last start is ended first (its Terminate-Request
// and PADT), discovery begins, and after the minute of waiting the failure
// screen says the connection failed; an authentication failure reported
// meanwhile (network event 2, cause 1) ends the wait at once with its own
// screen. Neither reboots nor reaches ROOT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bringup_world.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/main/appmain.h"
#include "bringup/app_create.h"
#include "pform/application/net/pppoe_setup.h"
#include "sim/board.h"
#include "support/lcd_snapshot.h"
#include "vxworks.h"

namespace {

std::vector<std::vector<uint8_t>> frames_of(uint16_t type) {
  std::vector<std::vector<uint8_t>> v;
  for (const auto& f : sim::eth_frames())
    if (f.bytes.size() >= 14 && (f.bytes[12] << 8 | f.bytes[13]) == type) v.push_back(f.bytes);
  return v;
}

class PppoeBringUp : public BringUpWorld {
 protected:
  void SetUp() override {
    BringUpWorld::SetUp();
    if (HasFatalFailure()) return;
    provision({{"NETWORK_MODE", "PPPD"},
               {"NET_NAT_MODE", "FALSE"},
               {"HWA_0", "00:11:22:33:44:56"},
               {"ADSL_ID", "phone"},
               {"ADSL_PASS", "s3cret"},
               {"SYSTEM_IP", "10.0.0.1"}});
  }
};

TEST_F(PppoeBringUp, TheOldSessionIsEndedThenNoAnswerFailsTheConnectionAfterAMinute) {
  provision({{"PPPOE_SESSION", "a1b"}, {"PPPOE_DESTMAC", "02:ac:00:00:00:01"}});
  sim::eth_clear_frames();
  power_on(20000);
  std::string out = console(), missing;
  EXPECT_TRUE(in_order(out,
                       {"[BOOTMSG] Operation mode is PPPoE \n", "usrBasicPPPFrameworkInit () \n",
                        "usrBasicPPPProfileInit () \n", "usrBasicPPPClientConfig () \n", "usrBasicPPPoE1Init () \n"},
                       &missing))
      << missing << "\n"
      << out;
  auto session = frames_of(0x8864);
  ASSERT_GE(session.size(), 1u);
  EXPECT_EQ(session[0].size(), 26u);
  EXPECT_EQ(session[0][0], 0x02);
  EXPECT_EQ(session[0][16], 0x0A);
  EXPECT_EQ(session[0][17], 0x1B);
  auto discovery = frames_of(0x8863);
  ASSERT_GE(discovery.size(), 2u);
  EXPECT_EQ(discovery[0].size(), 20u);
  EXPECT_EQ(discovery[0][15], 0xA7) << "the PADT of the old session comes first";
  EXPECT_EQ(discovery[1][15], 0x09) << "then the PADI";
  EXPECT_EQ(discovery[1][0], 0xFF);
  for (int i = 0; i < 500; ++i) advance_ms(100);
  out = console();
  EXPECT_NE(out.find("Network(PPPoE) failure...\n"), std::string::npos) << out;
  expect_lcd_snapshot("bringup_pppoe_connection_failed");
  TASK_ID tm = taskNameToId("tMVX_TM");
  ASSERT_TRUE(tm != ERROR && tm != 0);
  EXPECT_TRUE(taskIsSuspended(tm)) << "the task monitor is held";
  EXPECT_FALSE(app_root_created());
  EXPECT_EQ(pppoe_success, 0u);
  EXPECT_EQ(sim::board_reset_count(), 1);
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << "the password is never printed";
}

TEST_F(PppoeBringUp, AnAuthenticationFailureEndsTheWaitWithItsScreen) {
  power_on(15000);
  ASSERT_NE(console().find("usrBasicPPPoE1Init () \n"), std::string::npos) << console();
  EXPECT_EQ(console().find("Network(PPPoE) failure"), std::string::npos);
  // what the connection's close reports when the peer refuses the password
  cm_send_to_network_message(NETWORK_EVENT_PPPOE, 1, 0, nullptr);
  for (int i = 0; i < 50; ++i) advance_ms(100);
  std::string out = console();
  EXPECT_NE(out.find("Network(PPPoE) failure...\n"), std::string::npos) << out;
  expect_lcd_snapshot("bringup_pppoe_auth_failed");
  EXPECT_FALSE(app_root_created());
}

}  // namespace
