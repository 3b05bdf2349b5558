// Protect mode on the whole telephone: with the setting on, the idle keys
// pressed on the board's matrix go to the password pop-up before they act;
// a wrong password is refused (and after three, held back), the right one
// hands the held key on as if protect mode were off.
#include <gtest/gtest.h>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "common/common-conf/q_confs.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kAom = 18, kMenu = 24, kSend = 25, kEscape = 26, kOk = 28, kUp = 29, kDown = 30, kLeft = 31,
                   kRight = 32;

class ProtectPhone : public PhoneWorld {
 protected:
  // Protect mode on and the password 1357, as the PBX and the My-phone menu leave them.
  void lock() {
    ASSERT_EQ(set_password("1357"), 0);
    q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_YES);
    q_app_passwd_reset();
  }
  // The password typed into the open pop-up, then OK.
  void answer(const std::string& digits) {
    ASSERT_NE(q_app_protect_popup(), nullptr) << "the password pop-up is open\n" << console();
    type(digits);
    press(kOk);
    run_ms(200);
  }
  static int state() { return q_app_get_handle()->current_window; }
};

TEST_F(ProtectPhone, MenuAsksForThePasswordAndOpensTheMainMenuOnlyAfterTheRightOne) {
  ASSERT_TRUE(start());
  lock();
  press(kMenu);
  run_ms(300);
  EXPECT_NE(q_app_protect_popup(), nullptr) << "MENU is held for the password\n" << console();
  EXPECT_EQ(state(), Q_APP_STATE_IDLE) << "the main menu waits";

  // a wrong password: refused for 2 s, then the pop-up again for the same key
  answer("2468");
  EXPECT_EQ(q_app_protect_popup(), nullptr) << "the error pop-up is up";
  EXPECT_EQ(state(), Q_APP_STATE_IDLE);
  run_ms(2500);
  EXPECT_NE(q_app_protect_popup(), nullptr) << "the prompt comes back after the error\n" << console();

  // three more wrong ones: after the third the waits begin (2 s, then 4 s),
  // and the report stays up for the wait
  for (int i = 0; i < 2; ++i) {
    answer("2468");
    run_ms(2500);
  }
  answer("2468");
  EXPECT_EQ(q_app_passwd_failures(), 4);
  EXPECT_GT(q_app_passwd_hold_ms(), 3000u) << "the fourth wrong try holds the next back 4 s";
  run_ms(2500);
  EXPECT_EQ(q_app_protect_popup(), nullptr) << "no prompt during the wait";
  run_ms(2000);
  EXPECT_EQ(q_app_passwd_hold_ms(), 0u);
  EXPECT_EQ(state(), Q_APP_STATE_IDLE);

  answer("1357");
  run_ms(500);
  EXPECT_EQ(q_app_protect_popup(), nullptr);
  EXPECT_EQ(state(), Q_APP_STATE_MAINMENU) << "the held MENU was replayed\n" << console();
}

TEST_F(ProtectPhone, EveryIdleKeyIsHeldAndEscapeDropsIt) {
  ASSERT_TRUE(start());
  lock();
  _QApp* app = q_app_get_handle();
  Fl_Window* idle = app->default_idle_win;
  const uint32_t keys[] = {kLeft, kRight, kUp, kDown, kSend};
  for (uint32_t k : keys) {
    press(k);
    run_ms(300);
    ASSERT_NE(q_app_protect_popup(), nullptr) << "key " << k << " is held for the password\n" << console();
    press(kEscape);   // on the empty field: the pop-up closes, the key is gone
    run_ms(500);
    EXPECT_EQ(q_app_protect_popup(), nullptr) << k;
    EXPECT_EQ(state(), Q_APP_STATE_IDLE) << k;
    EXPECT_EQ(wm_get_current_window(), idle) << k;
  }

  // protect mode off: MENU opens the main menu at once
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_NO);
  press(kMenu);
  run_ms(500);
  EXPECT_EQ(q_app_protect_popup(), nullptr);
  EXPECT_EQ(state(), Q_APP_STATE_MAINMENU) << console();

  // back in idle from the main menu, the keys are held again
  press(kEscape);
  run_ms(500);
  ASSERT_EQ(state(), Q_APP_STATE_IDLE) << console();
  q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_YES);
  press(kMenu);
  run_ms(300);
  EXPECT_NE(q_app_protect_popup(), nullptr) << "MENU is held after the way back\n" << console();
  EXPECT_EQ(state(), Q_APP_STATE_IDLE);
  press(kEscape);
  run_ms(500);

  // and after a call the PBX offered and cleared
  pbx().incoming("2001", "Bob");
  run_ms(1500);
  EXPECT_EQ(state(), Q_APP_STATE_CALL);
  pbx().clear_call();
  run_ms(1500);
  ASSERT_EQ(state(), Q_APP_STATE_IDLE) << console();
  press(kMenu);
  run_ms(300);
  EXPECT_NE(q_app_protect_popup(), nullptr) << "MENU is held after a call\n" << console();
  EXPECT_EQ(state(), Q_APP_STATE_IDLE);
}

// The other idle screens hold their keys too, and the right password hands
// the key to the routine of the screen in front: the hotel board, the
// add-on module's grid and the soft-key list (reached in that order by the
// add-on key) each open the main menu with the held MENU.
class HotelProtectPhone : public ProtectPhone {
  std::string pbx_extra() const override { return "--hotel 1"; }
};

TEST_F(HotelProtectPhone, EveryIdleScreenHoldsMenuAndReplaysItToItsOwnRoutine) {
  ASSERT_TRUE(start());
  _QApp* app = q_app_get_handle();
  Fl_Window* const screens[] = {app->hotel_win, app->aom_win, app->soft_win};
  const char* const names[] = {"hotel", "add-on grid", "soft keys"};
  lock();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      press(kAom);
      run_ms(300);
    }
    ASSERT_EQ(app->idle_win, screens[i]) << names[i] << "\n" << console();
    ASSERT_EQ(wm_get_current_window(), screens[i]) << names[i];
    press(kMenu);
    run_ms(300);
    EXPECT_EQ(state(), Q_APP_STATE_IDLE) << names[i] << ": held";
    answer("1357");
    run_ms(500);
    EXPECT_EQ(state(), Q_APP_STATE_MAINMENU) << names[i] << ": replayed\n" << console();
    press(kEscape);
    run_ms(500);
    ASSERT_EQ(state(), Q_APP_STATE_IDLE) << names[i];
  }
}

}  // namespace
