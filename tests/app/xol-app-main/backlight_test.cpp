// The backlight rules of the idle hook in manual time: each time-out mode
// darkens the LCD at the first wall-clock minute at or after its time-out,
// the rule runs at most once a minute, a call keeps it lit, and mode 3
// darkens only in its night window, which the table walks hour by hour.
#include <cstdint>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-conf/q_confs.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "shell_world.h"
#include "sim/lcd.h"

namespace {

constexpr int kDark = 20;

class Backlight : public ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    q_confs_set(Q_CONFS_BRIGHTNESS, 5);
    q_app_backlight_reset();
  }
  // The wall clock at hh:mm:00 of 1 January 2026 (the OS clock keeps running on).
  void wall(int hour, int minute) {
    QTimespec t{};
    t.tv_sec = 1767225600u + (uint32_t)(hour * 3600 + minute * 60);
    q_os_clock_set_time(&t);
  }
  static int dac() { return (int)(sim::lcd_dac_value(0) & 0x3F); }
  static bool lit() { return q_app_backlight_state().on == 1; }
  // Seconds pass on the clock, with the idle hook called every second.
  void idle_for(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      advance_ms(1000);
      q_app_idle();
    }
  }
  void set_mode(int mode, int timeout, int from = 8, int until = 7) {
    app->backlight_mode = mode;
    app->backlight_timeout = timeout;
    app->backlight_from = from;
    app->backlight_until = until;
  }
};

TEST_F(Backlight, EachModeDarkensAtTheFirstMinuteAfterItsTimeOut) {
  struct Case { int mode, timeout; };
  const Case kCases[] = {{0, 600}, {1, 1800}, {2, 3600}, {3, 60}};
  for (const Case& c : kCases) {
    set_mode(c.mode, c.timeout);
    wall(22, 0);   // night: mode 3 may darken too
    q_app_idle();  // the minute is taken
    q_app_reset_backlight_state();
    EXPECT_TRUE(lit());
    EXPECT_EQ(dac(), pm_brightness_dac_value(5));
    idle_for(c.timeout - 1);
    EXPECT_TRUE(lit()) << "mode " << c.mode << " at " << c.timeout - 1 << " s";
    idle_for(1);
    EXPECT_FALSE(lit()) << "mode " << c.mode << " at " << c.timeout << " s";
    EXPECT_EQ(dac(), pm_brightness_dac_value(kDark));
    // the next activity lights it again at the stored brightness
    q_app_reset_backlight_state();
    EXPECT_TRUE(lit());
    EXPECT_EQ(dac(), pm_brightness_dac_value(5));
  }
}

TEST_F(Backlight, TheRuleRunsOncePerWallClockMinute) {
  set_mode(3, 60);
  wall(23, 10);
  q_app_idle();
  q_app_reset_backlight_state();
  // 59 s into the minute nothing is due; the activity at :10 is 59 s old
  idle_for(59);
  EXPECT_TRUE(lit());
  EXPECT_EQ(q_app_backlight_state().minute, 10);
  // the clock turns to :11 and the rule runs once there
  idle_for(1);
  EXPECT_EQ(q_app_backlight_state().minute, 11);
  EXPECT_FALSE(lit());
  // lit again inside the same minute: it stays lit until the minute turns
  q_app_reset_backlight_state();
  idle_for(59);
  EXPECT_TRUE(lit()) << "the rule does not run again within minute 11";
}

TEST_F(Backlight, ACallOrAConferenceKeepsItLit) {
  set_mode(3, 60);
  wall(2, 0);
  for (int state : {Q_APP_STATE_CALL, Q_APP_STATE_CONFERENCE}) {
    q_app_set_current_window(app, state);
    q_app_idle();
    q_app_reset_backlight_state();
    idle_for(600);
    EXPECT_TRUE(lit()) << state;
  }
  q_app_set_current_window(app, Q_APP_STATE_IDLE);
  idle_for(120);
  EXPECT_FALSE(lit());
}

TEST_F(Backlight, ModeThreeDarkensOnlyFromItsEveningHourToItsMorningHour) {
  // from 8 p.m. until 7 a.m.: lit from 07:00 to 19:59, dark after a minute
  // from 20:00 to 06:59, the hour after midnight among them
  for (int hour = 0; hour < 24; ++hour) {
    bool day = hour >= 7 && hour <= 19;
    EXPECT_EQ(q_app_backlight_day_window(3, 8, 7, hour), day ? 1 : 0) << hour;
    set_mode(3, 60);
    wall(hour, 30);
    q_app_idle();
    q_app_reset_backlight_state();
    idle_for(120);
    EXPECT_EQ(lit(), day) << "at " << hour << ":32";
  }
  // the other modes have no day window
  for (int mode : {0, 1, 2}) EXPECT_EQ(q_app_backlight_day_window(mode, 8, 7, 12), 0);
  // dark at night, the day window's first minute lights it again
  set_mode(3, 60);
  wall(6, 58);
  q_app_idle();
  q_app_reset_backlight_state();
  idle_for(61);
  EXPECT_FALSE(lit());
  idle_for(60);
  EXPECT_TRUE(lit()) << "07:00 brightens it";
  EXPECT_EQ(dac(), pm_brightness_dac_value(5));
}

TEST_F(Backlight, ABrightnessOutsideItsRangeIsTakenAsSix) {
  for (int b : {0, 9}) {
    q_confs_set(Q_CONFS_BRIGHTNESS, b);
    q_app_backlight_reset();
    q_app_reset_backlight_state();
    EXPECT_EQ(dac(), pm_brightness_dac_value(6)) << b;
  }
}

}  // namespace
