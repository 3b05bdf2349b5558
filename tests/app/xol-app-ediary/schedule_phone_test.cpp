// The schedules, D-days and the morning call on the whole telephone, keys
// on the board's matrix and the wall clock set by the test: a schedule
// entered on the calendar's day, marked and listed there and reminded at its
// time minus its lead; five schedules of a day all in the day list and a
// sixth refused; a D-day rung at its minute; the morning call of Monday to
// Friday silent on a Saturday.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-main/xol_app.h"
#include "app_lib/xol-app-ediary/alarm_world.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_schedule.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sim/synth.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

constexpr uint32_t kMenu = 24, kEscape = 26, kEnter = 28, kUp = 29, kDown = 30, kLeft = 31, kRight = 32;
constexpr uint32_t kSoftL3 = 98;  // the soft keys L1..L6 are 96..101

// the wall clock of the target, as the alarm engine's tests set it
using alarm_world::set_wall;
using alarm_world::wall_of;

class SchedulePhone : public PhoneWorld {
 protected:
  int kp() { return get_protocol_type() == 1 ? 0 : 2; }
  void open_item(int kp_position) {
    press(kMenu);
    run_ms(300);
    press(2);
    run_ms(300);
    press((uint32_t)(kp_position + 1 - kp()));
    run_ms(300);
  }
  // The telephone started, its wall clock set, the e-diary item open.
  bool start_at(uint32_t wall, int kp_position) {
    if (!start()) return false;
    set_wall(wall);
    run_ms(1000);
    open_item(kp_position);
    return true;
  }
  void run_until(uint32_t wall) {
    while (q_os_time() < wall) run_ms(1000);
  }
  int dialogs() { return Zn_Wmanager::get_dialog_num(); }
  // In the open entry window: the time, a content of one key, the lead.
  void fill_entry(const char* hhmm, uint32_t content_key, int lead_steps) {
    press(kDown);  // date -> time
    type(hhmm);
    press(kDown);  // -> content
    press(content_key);
    run_ms(1500);
    press(kDown);  // -> lead
    for (int i = 0; i < lead_steps; ++i) press(kRight);
    press(kEnter);
    run_ms(300);
  }
  // A new schedule from the calendar's menu; the result code's pop-up goes.
  void add_from_menu(const char* hhmm) {
    press(kMenu);
    run_ms(300);
    press(1);  // new
    run_ms(300);
    fill_entry(hhmm, 2, 0);
    run_ms(2500);
  }
};

TEST_F(SchedulePhone, AScheduleIsMarkedListedAndRemindedAtItsTimeMinusItsLead) {
  ASSERT_TRUE(start_at(wall_of(2026, 3, 5, 9, 0, 10), 2)) << console();
  ASSERT_NE(q_app_schedule_calendar(), nullptr) << console();
  EXPECT_EQ(q_app_schedule_calendar()->day(), 5);
  EXPECT_EQ(q_app_schedule_listed(), 0);
  press(kEnter);  // an empty day: the entry window of a new schedule
  run_ms(300);
  fill_entry("1000", 2, 1);  // 10:00, 30 minutes before
  EXPECT_EQ(dialogs(), 1) << "saved";
  run_ms(2500);
  tagALARMINFO r{};
  ASSERT_EQ(znAlarmGet_Entry(ZN_ALARM_SCHEDULE_FIRST, ZN_ALARM_CLASS_SCHEDULE, &r), 0) << console();
  EXPECT_EQ(r.time.hour, 9);
  EXPECT_EQ(r.time.minute, 30) << "stored with the reminder's time";
  EXPECT_EQ(r.repeat, 1);
  EXPECT_EQ(q_app_schedule_listed(), 1) << "listed on its own day";
  EXPECT_EQ(std::string(q_app_schedule_day_text(0)).substr(0, 5), "10:00");
  expect_lcd_snapshot("ediary_schedule_calendar");
  // L3 gives the focus to the first per-day button; ENTER shows its details
  press(kSoftL3);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(dialogs(), 1) << "the detail pop-up";
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(dialogs(), 0);
  set_wall(wall_of(2026, 3, 5, 9, 28, 30));  // the clock set on, as the PBX's time does
  run_until(wall_of(2026, 3, 5, 9, 29, 59));
  EXPECT_EQ(_alarm_dialog, nullptr);
  run_until(wall_of(2026, 3, 5, 9, 30, 1));
  EXPECT_NE(_alarm_dialog, nullptr) << "the reminder at 09:30\n" << console();
}

// A schedule at 00:10 with a 30-minute lead is stored with the previous
// day's 23:40, and listed, marked and counted on its own day.
TEST_F(SchedulePhone, AScheduleJustAfterMidnightBelongsToItsOwnDay) {
  ASSERT_TRUE(start_at(wall_of(2026, 3, 5, 9, 0, 0), 2)) << console();
  ASSERT_NE(q_app_schedule_calendar(), nullptr);
  press(kRight);  // the calendar moves to the 6th
  run_ms(200);
  EXPECT_EQ(q_app_schedule_calendar()->day(), 6);
  press(kEnter);
  run_ms(300);
  fill_entry("0010", 2, 1);
  run_ms(2500);
  tagALARMINFO r{};
  ASSERT_EQ(znAlarmGet_Entry(ZN_ALARM_SCHEDULE_FIRST, ZN_ALARM_CLASS_SCHEDULE, &r), 0) << console();
  EXPECT_EQ(r.time.day, 5);
  EXPECT_EQ(r.time.hour, 23);
  EXPECT_EQ(r.time.minute, 40);
  EXPECT_EQ(sched_check_cnt_by_day(2026, 3, 6), 1);
  EXPECT_EQ(sched_check_cnt_by_day(2026, 3, 5), 0);
  EXPECT_EQ(q_app_schedule_listed(), 1) << "listed on the 6th";
  EXPECT_EQ(std::string(q_app_schedule_day_text(0)).substr(0, 5), "00:10");
}

TEST_F(SchedulePhone, FiveSchedulesOfADayAreAllInTheDayListAndASixthIsRefused) {
  ASSERT_TRUE(start_at(wall_of(2026, 3, 5, 8, 0, 0), 2)) << console();
  ASSERT_NE(q_app_schedule_calendar(), nullptr);
  for (const char* t : {"1100", "1200", "1300", "1400", "1500"}) add_from_menu(t);
  EXPECT_EQ(qapp_schedule_get_msgtotal_cnt(), 5);
  EXPECT_EQ(q_app_schedule_listed(), 4) << "the calendar's buttons hold four";
  // the sixth of the day is refused before the entry opens
  press(kMenu);
  run_ms(300);
  press(1);
  run_ms(300);
  EXPECT_EQ(dialogs(), 1) << "no room";
  run_ms(2500);
  EXPECT_EQ(qapp_schedule_get_msgtotal_cnt(), 5);
  // the day list holds all five; its first opens the entry window, and
  // a lead of 30 minutes given to it on the full day is no sixth: the
  // edited one is not counted
  press(kEnter);
  run_ms(300);
  press(kEnter);
  run_ms(300);
  for (int i = 0; i < 3; ++i) press(kDown);  // date -> time -> content -> lead
  press(kRight);
  press(kEnter);
  run_ms(300);
  tagALARMINFO first{};
  ASSERT_EQ(znAlarmGet_Entry(ZN_ALARM_SCHEDULE_FIRST, ZN_ALARM_CLASS_SCHEDULE, &first), 0) << console();
  EXPECT_EQ(first.time.hour, 10);
  EXPECT_EQ(first.time.minute, 30) << "changed: reminded 30 minutes before 11:00";
  EXPECT_EQ(first.repeat, 1);
  EXPECT_EQ(qapp_schedule_get_msgtotal_cnt(), 5);
  run_ms(2500);  // saved: back to the day list
  for (int i = 0; i < 4; ++i) press(kDown);
  press(kMenu);
  run_ms(300);
  press(3);  // delete
  run_ms(300);
  press(kLeft);  // Yes
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(qapp_schedule_get_msgtotal_cnt(), 4) << console();
  EXPECT_EQ(sched_check_cnt_by_day(2026, 3, 5, -1), 4);
  tagALARMINFO r{};
  EXPECT_NE(znAlarmGet_Entry(ZN_ALARM_SCHEDULE_FIRST + 4, ZN_ALARM_CLASS_SCHEDULE, &r), 0)
      << "the fifth, reachable only in the day list, is the one deleted";
}

TEST_F(SchedulePhone, ADdayRingsAtItsMinuteAndTheMorningCallOfWeekdaysIsSilentOnSaturday) {
  ASSERT_TRUE(start());
  set_wall(wall_of(2026, 3, 7, 6, 58, 10));  // a Saturday
  run_ms(1000);
  open_item(6);
  press(2);  // new D-day
  run_ms(300);
  press(kDown);  // date -> time
  type("0705");
  press(kDown);
  press(2);  // a name of one key
  run_ms(1500);
  press(kEnter);
  run_ms(300);
  ASSERT_EQ(q_app_dday_count(), 1) << console();
  run_ms(2500);
  if (get_protocol_type() == 1) {
    for (int i = 0; i < 3; ++i) {
      press(kEscape);
      run_ms(300);
    }
    open_item(0);  // the morning call
    press(kDown);
    type("0700");
    press(kDown);  // ring
    press(kDown);  // repeat
    press(kRight);
    press(kRight);  // Monday to Friday
    for (int i = 0; i < 4; ++i) press(kUp);  // ring, time, Off (the one set), On
    press(kEnter);
    run_ms(300);
    tagALARMINFO m{};
    ASSERT_EQ(znAlarmGet_Entry(ZN_ALARM_MORNING_SLOT, ZN_ALARM_CLASS_MORNING, &m), 0) << console();
    EXPECT_EQ(m.repeat, 2);
    run_ms(2500);
    sim::synth::clear_play_log();
    run_until(wall_of(2026, 3, 7, 7, 0, 30));
    EXPECT_EQ(_alarm_dialog, nullptr) << "no morning call on a Saturday";
    EXPECT_TRUE(sim::synth::play_log().empty());
  }
  set_wall(wall_of(2026, 3, 7, 7, 4, 20));
  run_until(wall_of(2026, 3, 7, 7, 5, 1));
  EXPECT_NE(_alarm_dialog, nullptr) << "the D-day rings at 07:05\n" << console();
}

// A D-day tomorrow at 08:00 seen today at 09:30 is 0 days, 22 hours and 30
// minutes away; deleting the last D-day from its view opens the D-day menu.
TEST_F(SchedulePhone, ADdayViewCountsTheTimeToGoAndItsDeletionLeadsBackToTheDdayMenu) {
  ASSERT_TRUE(start_at(wall_of(2026, 3, 5, 9, 30, 10), 6)) << console();
  press(2);  // new
  run_ms(300);
  type("03062026");  // 6 March, month first in English
  press(kDown);
  type("0800");
  press(kDown);
  press(2);
  run_ms(1500);
  press(kEnter);
  run_ms(300);
  ASSERT_EQ(q_app_dday_count(), 1) << console();
  run_ms(2500);  // stored: back to the D-day menu
  press(1);      // the list
  run_ms(300);
  press(kEnter);  // the view of the first
  run_ms(300);
  const std::string view = q_app_dday_view_text();
  EXPECT_NE(view.find("03/06/2026 08:00"), std::string::npos) << view;
  EXPECT_NE(view.find("0 days 22 h 30 min"), std::string::npos) << view;
  press(kMenu);
  run_ms(300);
  press(2);  // delete
  run_ms(300);
  press(kLeft);
  press(kEnter);
  run_ms(300);
  EXPECT_EQ(q_app_dday_count(), 0);
  auto* menu = dynamic_cast<Zn_App_Sub_Menu*>(wm_get_current_window());
  ASSERT_NE(menu, nullptr) << "a menu is in front";
  EXPECT_EQ(menu->item_count(), 3) << "the D-day menu";
}

}  // namespace
