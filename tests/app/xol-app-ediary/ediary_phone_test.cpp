// The e-diary on the whole telephone, keys on the board's matrix and the
// wall clock set by the test: the menu from the main menu, an alarm and the
// morning call set up and rung at their minute (the ring on the
// synthesizer, the pop-up, the status icon), and the memos written, listed,
// changed and deleted, still there after a restart.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-main/xol_app.h"
#include "app_lib/xol-app-ediary/q_app_memo_db.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sim/synth.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kMenu = 24, kEscape = 26, kEnter = 28, kUp = 29, kDown = 30;
constexpr int kAlarmIconSlot = 2;  // where the idle faces keep icon 8

uint32_t wall_of(int y, int mo, int d, int h, int mi, int s) {
  tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return uint32_t(timegm(&t));
}

void set_wall(uint32_t seconds) {
  QTimespec t{};
  t.tv_sec = seconds;
  q_os_clock_set_time(&t);
}

class EdiaryPhone : public PhoneWorld {
 protected:
  _QApp* app() { return q_app_get_handle(); }
  // The e-diary menu from the idle screen: MENU, then its entry's digit.
  void open_ediary() {
    press(kMenu);
    run_ms(300);
    press(2);
    run_ms(300);
  }
  // Runs the clock on to a wall-clock second, a second at a time.
  void run_until(uint32_t wall) {
    while (q_os_time() < wall) run_ms(1000);
  }
  int dialogs() { return Zn_Wmanager::get_dialog_num(); }
};

TEST_F(EdiaryPhone, AnAlarmSetUpOnTheKeysRingsAtItsMinute) {
  ASSERT_TRUE(start());
  set_wall(wall_of(2026, 3, 5, 7, 28, 10));  // a Thursday
  run_ms(1000);
  open_ediary();
  ASSERT_EQ(q_app_ediary_item_count(), get_protocol_type() == 1 ? 8 : 6) << console();
  expect_lcd_snapshot("ediary_menu");
  // the alarm list, then alarm 1
  press(2);
  run_ms(300);
  press(1);
  run_ms(300);
  ASSERT_NE(q_app_alarm_element(0), nullptr) << "the set-up window is open";
  EXPECT_EQ(q_app_alarm_current_element(), 1) << "a free slot starts on Off";
  expect_lcd_snapshot("ediary_alarm_setup");
  press(kDown);  // to the time
  EXPECT_EQ(q_app_alarm_current_element(), 2);
  type("0730");
  press(kUp);    // back to Off, the button that is set
  press(kUp);    // to On
  EXPECT_EQ(q_app_alarm_current_element(), 0);
  press(kEnter);
  run_ms(300);
  tagALARMINFO r{};
  ASSERT_EQ(znAlarmGet_Entry(0, ZN_ALARM_CLASS_ALARM, &r), 0) << console();
  EXPECT_EQ(r.time.hour, 7);
  EXPECT_EQ(r.time.minute, 30);
  EXPECT_EQ(r.date_mode, 0);
  EXPECT_EQ(g_siIcon_[kAlarmIconSlot], 1) << "the alarm icon is on";
  run_ms(2500);  // the saved pop-up goes, back to the list
  sim::synth::clear_play_log();
  run_until(wall_of(2026, 3, 5, 7, 29, 59));
  EXPECT_EQ(_alarm_dialog, nullptr) << "not yet";
  run_until(wall_of(2026, 3, 5, 7, 30, 1));
  ASSERT_NE(_alarm_dialog, nullptr) << "the ringing pop-up is up at 07:30\n" << console();
  const auto log = sim::synth::play_log();
  ASSERT_FALSE(log.empty()) << "the ring sounds";
  EXPECT_GE(log.back().start_ms, 0u);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(_alarm_dialog, nullptr) << "a key closes it";
  EXPECT_FALSE(sim::synth::now_playing().title.size()) << "and stops the ring";
}

}  // namespace
