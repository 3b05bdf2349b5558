// The whole telephone: after it registers, the idle window shows the
// digital face at the time the PBX's date message set, and shows it again
// after a power cut.
#include <gtest/gtest.h>

#include "app/xol-app-main/xol_app.h"
#include "pform/application/uiu/kpi_report.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

class IdlePhone : public PhoneWorld {
 protected:
  // The PBX's date message: Thursday 5 March 2009, 09:41:00.
  // The board's key that gives a code (its index in the key map).
  static uint32_t index_of(uint16_t code) {
    int r, c;
    for (uint32_t i = 0; i < 128; ++i)
      if (kpi_key_code(i) == code && key_place(i, &r, &c)) return i;
    return 128;
  }
  void send_date() {
    clear_console();
    pbx().date("2009-03-05 09:41:00");
    run_ms(1200);
    EXPECT_NE(console().find("Need time refresh"), std::string::npos) << "the clock follows the PBX\n" << console();
  }
};

TEST_F(IdlePhone, AfterRegisteringTheDigitalFaceShowsThePbxTime) {
  ASSERT_TRUE(start());
  send_date();
  expect_lcd_snapshot("idle_phone_after_registering");
  ASSERT_TRUE(restart());
  send_date();
  expect_lcd_snapshot("idle_phone_after_registering");
}

TEST_F(IdlePhone, TheMenuKeyOnTheClockFaceSwitchesToTheMainMenu) {
  ASSERT_TRUE(start());
  _QApp* app = q_app_get_handle();
  ASSERT_NE(app->default_idle_win, nullptr);
  EXPECT_EQ(wm_get_current_window(), app->default_idle_win);
  uint32_t menu = index_of(0xF807);
  ASSERT_NE(menu, 128u) << "the board has a MENU key";
  press(menu);
  run_ms(500);
  // the shortcut reached the main menu's mailbox, which switches to its state
  EXPECT_EQ(app->current_window, Q_APP_STATE_MAINMENU) << console();
}

}  // namespace
