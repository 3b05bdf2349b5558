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
#include "app_lib/xol-app-ediary/alarm_world.h"
#include "app_lib/xol-app-ediary/q_app_memo_db.h"
#include "common/common-conf/q_confs.h"
#include "gui/gui-widget/varesco/src/zn_time_world.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/synth.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kMenu = 24, kEscape = 26, kEnter = 28, kUp = 29, kDown = 30, kLeft = 31, kRight = 32;
constexpr int kAlarmIconSlot = 2;  // where the idle faces keep icon 8

// the wall clock of the target, as the alarm engine's tests set it
using alarm_world::set_wall;
using alarm_world::wall_of;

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

// Off on a used alarm keeps its time and choices but switches it off (the
// icon goes); Off on a free one stores nothing.
TEST_F(EdiaryPhone, OffSwitchesAnAlarmOffAndStoresNothingForAFreeOne) {
  ASSERT_TRUE(start());
  if (get_protocol_type() != 1) GTEST_SKIP() << "alarms exist on a KP PBX only";
  open_ediary();
  press(2);
  run_ms(300);
  press(2);  // alarm 2, free: Off and Enter only report it
  run_ms(300);
  EXPECT_EQ(q_app_alarm_current_element(), 1);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(dialogs(), 1);
  EXPECT_EQ(znAlarmIsEmptyIndex(1), 1) << "nothing stored";
  run_ms(2500);  // back to the list
  press(1);      // alarm 1: set for 06:15
  run_ms(300);
  press(kDown);
  type("0615");
  press(kUp);
  press(kUp);
  press(kEnter);
  run_ms(2800);
  ASSERT_EQ(g_siIcon_[kAlarmIconSlot], 1);
  press(1);  // again: the used slot opens on On
  run_ms(300);
  EXPECT_EQ(q_app_alarm_current_element(), 0);
  press(kRight);  // to Off
  press(kEnter);
  run_ms(300);
  tagALARMINFO r{};
  ASSERT_EQ(znAlarmGet_Entry(0, ZN_ALARM_CLASS_ALARM, &r), 0);
  EXPECT_EQ(r.date_mode, -1) << "switched off";
  EXPECT_EQ(r.time.hour, 6);
  EXPECT_EQ(r.time.minute, 15) << "its time kept";
  EXPECT_EQ(g_siIcon_[kAlarmIconSlot], 0);
}

// On an IAP PBX the menu has no alarms: six items from the schedule on.
TEST_F(EdiaryPhone, OnAnIapPbxTheMenuStartsWithTheSchedule) {
  ASSERT_TRUE(start());
  const int family = get_protocol_type();
  set_protocol_type(0);
  open_ediary();
  EXPECT_EQ(q_app_ediary_item_count(), 6);
  EXPECT_EQ(std::string(q_app_ediary_item_text(0)).rfind("Schedule", 0), 0u) << q_app_ediary_item_text(0);
  EXPECT_STREQ(q_app_ediary_item_text(5), "Unit conversion");
  press(3);  // the calculator is the third there
  run_ms(300);
  EXPECT_STREQ(q_app_calculator_line(2), "");
  press(2);
  press(kEnter);
  run_ms(200);
  EXPECT_STREQ(q_app_calculator_line(2), "2") << "the calculator took the keys";
  set_protocol_type(family);
}

// The ring chooser previews the ring in focus with the key tone off, the
// silent choice plays nothing, and leaving the chooser stops the preview.
TEST_F(EdiaryPhone, TheRingChooserPreviewsItsRingAndTheSilentOneIsQuiet) {
  ASSERT_TRUE(start());
  if (get_protocol_type() != 1) GTEST_SKIP() << "alarms exist on a KP PBX only";
  open_ediary();
  press(2);
  run_ms(300);
  press(1);
  run_ms(300);
  ASSERT_NE(q_app_alarm_element(3), nullptr);
  sim::synth::clear_play_log();
  press(kDown);  // time
  press(kDown);  // ring: the first ring sounds
  run_ms(300);
  EXPECT_EQ(q_app_alarm_current_element(), 3);
  EXPECT_FALSE(sim::synth::now_playing().title.empty()) << "the preview of ring 1\n" << console();
  press(kLeft);  // round to the last choice, the silent one
  run_ms(300);
  EXPECT_TRUE(sim::synth::now_playing().title.empty()) << "the silent choice plays nothing";
  press(kRight);  // ring 1 again
  run_ms(300);
  EXPECT_FALSE(sim::synth::now_playing().title.empty());
  press(kDown);  // to the repeat: the preview stops
  run_ms(300);
  EXPECT_TRUE(sim::synth::now_playing().title.empty());
}

// Hour 24 is refused; a once-only alarm whose time has passed today goes to
// tomorrow (across the month's end), rings once there and switches itself
// off: its check mark and the status icon go.
TEST_F(EdiaryPhone, AOnceOnlyAlarmPastItsTimeRingsTomorrowOnceAndAWrongHourIsRefused) {
  ASSERT_TRUE(start());
  if (get_protocol_type() != 1) GTEST_SKIP() << "alarms exist on a KP PBX only";
  set_wall(wall_of(2026, 3, 31, 23, 58, 30));
  run_ms(1000);
  open_ediary();
  press(2);
  run_ms(300);
  press(1);
  run_ms(300);
  auto set_up = [&](const char* hhmm) {
    press(kDown);
    type(hhmm);
    press(kDown);  // ring
    press(kDown);  // repeat
    press(kRight);  // once
    for (int i = 0; i < 4; ++i) press(kUp);  // ring, time, Off, On
    press(kEnter);
    run_ms(300);
  };
  set_up("2400");
  EXPECT_EQ(dialogs(), 1) << "the wrong-time message";
  EXPECT_EQ(znAlarmIsEmptyIndex(0), 1) << "nothing stored";
  run_ms(2500);
  ASSERT_NE(q_app_alarm_element(0), nullptr) << "the window stays";
  // back to the list and into alarm 1 afresh
  q_app_alarm_element(0)->take_focus();
  press(kEscape);
  run_ms(300);
  press(1);
  run_ms(300);
  set_up("0000");
  tagALARMINFO r{};
  ASSERT_EQ(znAlarmGet_Entry(0, ZN_ALARM_CLASS_ALARM, &r), 0) << console();
  EXPECT_EQ(r.date_mode, 1);
  EXPECT_EQ(r.time.month, 4);
  EXPECT_EQ(r.time.day, 1) << "tomorrow, the first of April";
  EXPECT_EQ(g_siIcon_[kAlarmIconSlot], 1);
  run_ms(2500);
  // the engine's midnight look arms the 00:00 slot with its same-minute delay
  run_until(wall_of(2026, 4, 1, 0, 0, 10));
  ASSERT_NE(_alarm_dialog, nullptr) << console();
  ASSERT_EQ(znAlarmGet_Entry(0, ZN_ALARM_CLASS_ALARM, &r), 0);
  EXPECT_EQ(r.date_mode, -1) << "rung once, it switched itself off";
  EXPECT_EQ(g_siIcon_[kAlarmIconSlot], 0) << "and the icon with it";
}

}  // namespace

namespace {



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
  // its view, and the view's delete row: asked, yes; the last memo gone, the
  // e-diary menu comes back
  press(kEnter);
  run_ms(300);
  press(kMenu);
  run_ms(300);
  press(2);
  run_ms(300);
  press(kLeft);  // from No to Yes
  press(kEnter);
  run_ms(300);
  q_app_memo_read(&n);
  EXPECT_EQ(n, 0);
  auto* menu = dynamic_cast<Zn_App_Sub_Menu*>(wm_get_current_window());
  ASSERT_NE(menu, nullptr) << console();
  EXPECT_EQ(menu->item_count(), q_app_ediary_item_count()) << "the e-diary menu";
}

TEST_F(EdiaryPhone, WithFiveMemosTheListsNewRowIsRefusedAndDeleteAllRemovesTheFile) {
  ASSERT_TRUE(start());
  open_ediary();
  press(item_key(3));  // the editor of the first memo
  run_ms(300);
  for (int i = 0; i < Q_MEMO_MAX; ++i) {
    if (i > 0) {  // the list's menu, row "new"
      press(kMenu);
      run_ms(300);
      press(1);
      run_ms(300);
    }
    ASSERT_NE(q_app_memo_editor_field(), nullptr) << "memo " << i << "\n" << console();
    type("2");
    run_ms(1500);
    press(kEnter);
    run_ms(2800);
  }
  int n = 0;
  q_app_memo_read(&n);
  ASSERT_EQ(n, Q_MEMO_MAX);
  press(kMenu);
  run_ms(300);
  press(1);
  run_ms(300);
  EXPECT_EQ(q_app_memo_editor_field(), nullptr) << "no editor opens";
  EXPECT_EQ(dialogs(), 1) << "the five-memos message";
  q_app_memo_read(&n);
  EXPECT_EQ(n, Q_MEMO_MAX);
  run_ms(2500);
  // delete all from the list's menu: the store and its file are gone
  EXPECT_TRUE(q_io_com_is_file(Q_MEMO_FILE));
  press(kMenu);
  run_ms(300);
  press(4);
  run_ms(300);
  press(kLeft);
  press(kEnter);
  run_ms(300);
  q_app_memo_read(&n);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(q_io_com_is_file(Q_MEMO_FILE));
}

TEST_F(EdiaryPhone, TheUnitConversionDialogConvertsAndRefuses) {
  ASSERT_TRUE(start());
  open_ediary();
  press(item_key(7));
  run_ms(300);
  struct Case {
    uint32_t category;   // its digit in the category menu
    const char* value;   // typed; '.' is the star key
    int to_steps;        // Right presses on the to-unit chooser (from the first unit)
    const char* result;  // null: refused with a message
  };
  static const Case kCases[] = {
      {1, "100", 1, "1"},        // centimetres to metres
      {1, "0", 1, nullptr},      // zero
      {1, "254", 2, "99.9998"},  // centimetres to inches (0.3937)
      {1, "1.5", 1, "0.015"},    // the star key's decimal point
      {5, "0", 1, "32"},         // 0 Celsius in Fahrenheit: zero is a temperature
  };
  for (const Case& c : kCases) {
    press(c.category);
    run_ms(300);
    ASSERT_NE(q_app_unit_field(1), nullptr) << c.value << "\n" << console();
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
    // ESCAPE closes the dialog, back to the category menu
    press(kEscape);
    run_ms(300);
    EXPECT_EQ(q_app_unit_field(1), nullptr);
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
