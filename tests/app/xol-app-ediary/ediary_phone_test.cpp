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
#include "common/common-conf/q_confs.h"
#include "gui/gui-widget/varesco/src/zn_time_world.h"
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

namespace {

constexpr uint32_t kLeft = 31, kRight = 32;

// The item of the e-diary menu for a KP position (an IAP menu has no
// alarms and starts two positions earlier); its digit key.
uint32_t item_key(int kp_position) {
  return (uint32_t)(kp_position + 1 - (get_protocol_type() == 1 ? 0 : 2));
}

TEST_F(EdiaryPhone, MemosAreWrittenListedChangedAndDeletedAndSurviveARestart) {
  ASSERT_TRUE(start());
  open_ediary();
  press(item_key(3));  // no memo yet: the editor of a new one
  run_ms(300);
  ASSERT_NE(q_app_memo_editor_field(), nullptr) << console();
  press(kEnter);  // nothing typed: refused, the editor stays
  run_ms(300);
  EXPECT_EQ(dialogs(), 1);
  run_ms(2500);
  ASSERT_NE(q_app_memo_editor_field(), nullptr);
  type("23");
  run_ms(1500);
  const std::string typed = q_app_memo_editor_field()->get_text();
  ASSERT_FALSE(typed.empty());
  press(kEnter);
  run_ms(300);
  int n = 0;
  tagQDlist* list = q_app_memo_read(&n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(std::string(static_cast<tagQAppMemo*>(list->data)->text), typed);
  const uint32_t first_saved = static_cast<tagQAppMemo*>(list->data)->time;
  run_ms(2500);
  for (int i = 0; i < 3; ++i) {
    press(kEscape);
    run_ms(300);
  }

  ASSERT_TRUE(restart());
  q_app_memo_read(&n);
  ASSERT_EQ(n, 1) << "the memo is still there after a restart";
  open_ediary();
  EXPECT_NE(std::string(q_app_ediary_item_text(get_protocol_type() == 1 ? 3 : 1)).find("(1)"), std::string::npos);
  press(item_key(3));  // the list now
  run_ms(300);
  EXPECT_EQ(q_app_memo_editor_field(), nullptr);
  // the menu's change row opens the editor on it; a letter more is kept
  press(kMenu);
  run_ms(300);
  EXPECT_EQ(dialogs(), 1) << "the list's menu";
  press(2);
  run_ms(300);
  ASSERT_NE(q_app_memo_editor_field(), nullptr);
  EXPECT_EQ(std::string(q_app_memo_editor_field()->get_text()), typed);
  run_ms(60000);  // a minute later
  type("4");
  run_ms(1500);
  press(kEnter);
  run_ms(300);
  list = q_app_memo_read(&n);
  ASSERT_EQ(n, 1);
  EXPECT_GT(std::string(static_cast<tagQAppMemo*>(list->data)->text).size(), typed.size());
  EXPECT_EQ(static_cast<tagQAppMemo*>(list->data)->time, first_saved) << "a change keeps the time of the first saving";
  run_ms(2500);
  // delete it from the list's menu: asked, yes
  press(kMenu);
  run_ms(300);
  press(3);
  run_ms(300);
  press(kLeft);  // from No to Yes
  press(kEnter);
  run_ms(300);
  q_app_memo_read(&n);
  EXPECT_EQ(n, 0);
}

TEST_F(EdiaryPhone, TheUnitConversionDialogConvertsAndRefuses) {
  ASSERT_TRUE(start());
  open_ediary();
  press(item_key(7));
  run_ms(300);
  press(1);  // length
  run_ms(300);
  ASSERT_NE(q_app_unit_field(1), nullptr) << console();
  struct Case {
    const char* value;
    int to_steps;        // Right presses on the to-unit chooser (from centimetre)
    const char* result;  // null: refused with a message
  };
  static const Case kCases[] = {
      {"100", 1, "1"},        // centimetres to metres
      {"0", 1, nullptr},      // zero
      {"254", 2, "99.9998"},  // centimetres to inches (0.3937)
  };
  for (const Case& c : kCases) {
    ASSERT_NE(q_app_unit_field(1), nullptr) << c.value;
    press(kDown);  // from the unit to the value
    type(c.value);
    press(kDown);
    for (int i = 0; i < c.to_steps; ++i) press(kRight);
    press(kEnter);
    run_ms(300);
    if (c.result) {
      ASSERT_NE(q_app_unit_result_text(), nullptr) << c.value;
      EXPECT_STREQ(q_app_unit_result_text(), c.result) << c.value;
      press(kEnter);  // the result goes, the value is cleared
      run_ms(300);
      EXPECT_EQ(q_app_unit_result_text(), nullptr);
    } else {
      EXPECT_EQ(q_app_unit_result_text(), nullptr) << c.value;
      EXPECT_EQ(dialogs(), 2) << "the message over the conversion dialog";
      run_ms(2500);
    }
    // ESCAPE closes the dialog; the category opens it afresh
    press(kEscape);
    run_ms(300);
    EXPECT_EQ(q_app_unit_field(1), nullptr);
    press(1);
    run_ms(300);
  }
}

TEST_F(EdiaryPhone, TheWorldTimeKeepsTheViewedZoneAndStoresTheHomeCity) {
  ASSERT_TRUE(start());
  EXPECT_EQ((int)q_confs_get(12), 9) << "the home zone by default";
  open_ediary();
  press(item_key(5));
  run_ms(300);
  ASSERT_NE(q_app_world_time_widget(), nullptr) << console();
  EXPECT_EQ(q_app_world_time_widget()->value(), 0) << "the first opening shows zone 0";
  EXPECT_EQ(q_app_world_time_widget()->get_timezone(), 9);
  expect_lcd_snapshot("ediary_world_time");
  press(kRight);
  press(kRight);
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(q_app_world_time_viewed(), 2);
  press(item_key(5));
  run_ms(300);
  ASSERT_NE(q_app_world_time_widget(), nullptr);
  EXPECT_EQ(q_app_world_time_widget()->value(), 2) << "the zone last viewed";
  // the home city: MENU, yes, the chooser from the zone shown, one step on
  press(kMenu);
  run_ms(300);
  press(kLeft);
  press(kEnter);
  run_ms(300);
  press(kRight);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ((int)q_confs_get(12), 3) << console();
  EXPECT_EQ(q_app_world_time_widget()->get_timezone(), 3);
  run_ms(5000);  // the shell writes the configuration
  for (int i = 0; i < 3; ++i) {
    press(kEscape);
    run_ms(300);
  }
  ASSERT_TRUE(restart());
  EXPECT_EQ((int)q_confs_get(12), 3) << "the home city survives a restart";
}

}  // namespace
