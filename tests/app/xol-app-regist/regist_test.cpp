// The registration screens on the whole telephone: the registering window
// while the PBX is silent (a golden picture), the registration that builds
// the permanent windows and hands over to the idle window, the failure and
// address-conflict screens, the unregistered window, the retry count, the
// own number's "01020" blanked under the call manager's lock and a
// registration that brings another language.
#include <FL/Fl_Window.H>

#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-regist/xol_app_regist.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sim/board.h"
#include "sim/lcd.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

class Registering : public PhoneWorld {
 protected:
  std::string pbx_extra() const override { return silent_ ? "--silent" : ""; }
  bool silent_ = true;
  // The golden pictures show the addresses: their tests take fixed ones, in
  // a range the other programs' addresses (127.1-250.x.2) never reach.
  void provision_more() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    int n = name.rfind("ASilentPbx", 0) == 0 ? 1 : name.rfind("GivingUp", 0) == 0 ? 2 : 0;
    if (!n) return;
    own_ip_ = "127.251." + std::to_string(n) + ".2";
    pbx_ip_ = "127.251." + std::to_string(n) + ".1";
    provision({{"IPA", own_ip_},
               {"SYSTEM_IP", pbx_ip_},
               {"IPA_GATEWAY", pbx_ip_},
               {"BLINE_ESWITCH", "esw(3,0)host:file e=" + own_ip_ + ":ff000000 g=127.0.0.1"}});
  }
  _QApp* app() { return q_app_get_handle(); }
  // An indication into the APP task's pipe, as the call manager writes it.
  void indicate(const uint8_t* m, size_t n) {
    ASSERT_GT(app()->ind_fd, 0);
    ASSERT_EQ(q_vxworks_pipe_send(app()->ind_fd, m, (int)n), (int)n);
    run_ms(500);
  }
  void regist_count(int32_t count, uint32_t ip) {
    uint8_t m[Q_CM_IF_MSG_MAX];
    indicate(m, q_cm_encode_ind_regist_count(QCmIndRegistCount{count, ip}, m, sizeof m));
  }
  bool registered_within(uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 200) {
      if (app()->registered == 1) return true;
      run_ms(200);
    }
    return app()->registered == 1;
  }
};

TEST_F(Registering, ASilentPbxLeavesTheRegisteringWindowAndItsAnswerTheIdleWindow) {
  power_on(100);
  run_ms(5000);
  QAppRegistView v = q_app_regist_view();
  EXPECT_EQ(v.is_registered, 0);
  EXPECT_EQ(v.animating, 1) << "the connecting animation runs";
  EXPECT_EQ(v.address_shown, 1);
  EXPECT_EQ(std::string(v.address), "   " + own_ip_ + " -> " + pbx_ip_);
  EXPECT_EQ(app()->registered, 0);
  // the picture without the moving dots (their frame depends on when the
  // animation's steps fell; that it runs is checked above)
  std::vector<uint8_t> rgb = sim::lcd_snapshot_rgb();
  for (int y = 90; y < 120; ++y)
    for (int x = 100; x < 225; ++x)
      for (int c = 0; c < 3; ++c) rgb[((size_t)y * 320 + (size_t)x) * 3 + (size_t)c] = 0xFF;
  expect_lcd_picture("regist_registering", rgb);

  pbx().silent(false);
  ASSERT_TRUE(registered_within(60000)) << console();
  run_ms(1000);
  v = q_app_regist_view();
  EXPECT_EQ(v.is_registered, 1);
  EXPECT_NE(app()->phone_setup, nullptr) << "the call manager's records are taken over";
  EXPECT_NE(app()->soft_menu, nullptr);
  EXPECT_EQ(app()->current_window, Q_APP_STATE_IDLE);
  ASSERT_NE(app()->idle_win, nullptr);
  EXPECT_EQ(wm_get_current_window(), app()->idle_win) << "the idle window is in front";
  std::string out = console();
  EXPECT_NE(out.find("q_app_regist_on"), std::string::npos) << out;
  EXPECT_EQ(v.animating, 0) << "the registering window has left the front";
}

TEST_F(Registering, GivingUpAndAnAddressConflictShowTheFailurePicture) {
  power_on(100);
  run_ms(5000);
  // the call manager gives up on the server: the failure picture, no address line
  regist_count(-1, 0);
  regist_count(1234, 0);
  QAppRegistView v = q_app_regist_view();
  EXPECT_EQ(v.fail_shown, 1);
  EXPECT_EQ(v.address_shown, 0);
  EXPECT_EQ(v.animating, 0);
  // then an address conflict: its text under the picture
  regist_count(5678, 0);
  v = q_app_regist_view();
  EXPECT_EQ(v.fail_shown, 1);
  const char* id = sys_getenv("PHONE_ID");
  const char* ipa = sys_getenv("IPA");
  EXPECT_EQ(std::string(v.notice), std::string("[") + (id ? id : "") + " : " + (ipa ? ipa : "") + "]");
  expect_lcd_snapshot("regist_ip_conflict");
}

TEST_F(Registering, NoServerAtAllOpensTheUnregisteredWindowThatTakesEveryKey) {
  power_on(100);
  run_ms(5000);
  regist_count(-1, 0xFFFFFFFF);
  Fl_Window* w = wm_get_current_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->w(), 320);
  EXPECT_EQ(w->h(), 216) << "the window under the status bar";
  press(5);
  EXPECT_EQ(wm_get_current_window(), w) << "a key leaves it in front";
}

TEST_F(Registering, RetryCountsAreDrawnOnlyAfterTheFirstRegistration) {
  power_on(100);
  run_ms(5000);
  regist_count(3, 0);
  EXPECT_STREQ(q_app_regist_view().notice, "") << "before any registration the count is only printed";
  pbx().silent(false);
  ASSERT_TRUE(registered_within(60000)) << console();
  // the server is lost again: the registering window comes back
  regist_count(-1, 0);
  regist_count(4, 0);
  EXPECT_STREQ(q_app_regist_view().notice, "Connection retry count:4");
  EXPECT_EQ(q_app_regist_view().animating, 1) << "shown again, it animates again";
}

// The registration record of a test: its own number and settings records.
char g_alias[24];
QCmPhoneSetup g_setup;

TEST_F(Registering, TheOwnNumbersPrefixIsBlankedAndAnotherLanguageRestartsTheTelephone) {
  power_on(100);
  run_ms(5000);
  std::strcpy(g_alias, "0102012345");
  std::memset(&g_setup, 0, sizeof g_setup);
  QCmIndRegist r;
  r.registered = 1;
  r.alias = g_alias;
  r.app_cm_mutex = q_vxworks_mutex_create(0);
  r.phone_setup = &g_setup;
  uint8_t m[Q_CM_IF_MSG_MAX];
  size_t n = q_cm_encode_ind_regist(r, m, sizeof m);
  indicate(m, n);
  EXPECT_STREQ(g_alias, "     12345");
  EXPECT_EQ(app()->registered, 1);
  EXPECT_EQ(app()->phone_setup, &g_setup);
  // the same language again: nothing but a refresh
  int resets = sim::board_reset_count();
  indicate(m, n);
  run_ms(3000);
  EXPECT_EQ(sim::board_reset_count(), resets);
  // an extension login brought Korean: a notice, then the restart
  g_setup.language = 1;
  indicate(m, n);
  const char* change = sys_getenv("HOTDESK_LAN_CHANGE");
  EXPECT_STREQ(change ? change : "", "1");
  for (int i = 0; i < 50 && sim::board_reset_count() == resets; ++i) run_ms(100);
  EXPECT_GT(sim::board_reset_count(), resets) << console();
  EXPECT_NE(console().find("[HOTDESK] Login...Language Changed. Reboot!!"), std::string::npos);
}

}  // namespace
