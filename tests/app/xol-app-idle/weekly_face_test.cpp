// The weekly face: its week strip for a table of dates and over every day
// of 1970..2035 against plain day counting, its date line by language, the
// change to the night picture one tick after 18:00 with the sun's and then
// the moon's frames one a tick (one frame held at a time), a minute that is
// not the hour's first stopping the animation, and its pictures by day and
// by night.
#include <gtest/gtest.h>

#include <string>

#include "app/xol-app-idle/app_user_define.h"
#include "app/xol-app-idle/app_weekly.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "gui/gui-microwin/nanox/nano_image.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "idle_world.h"
#include "support/lcd_snapshot.h"

namespace {

TEST(WeeklyStrip, TheWeekOfADate) {
  struct Case {
    int y, m, d, lang;
    int expect[7];
    int expect_today;
  };
  static const Case kCases[] = {
      {2009, 9, 30, 0, {27, 28, 29, 30, 1, 2, 3}, 3},    // Wednesday
      {2009, 10, 2, 0, {27, 28, 29, 30, 1, 2, 3}, 5},    // Friday, the week from September
      {2009, 10, 2, 4, {28, 29, 30, 1, 2, 3, 4}, 4},     // the same Friday from Monday
      {2009, 3, 1, 8, {1, 2, 3, 4, 5, 6, 7}, 0},         // a Sunday that starts the month
      {2009, 3, 1, 4, {23, 24, 25, 26, 27, 28, 1}, 6},   // from Monday: February's last days
      {2008, 3, 1, 0, {24, 25, 26, 27, 28, 29, 1}, 6},   // a leap February before
      {2010, 1, 1, 0, {27, 28, 29, 30, 31, 1, 2}, 5},    // the week from December
      {2009, 12, 31, 0, {27, 28, 29, 30, 31, 1, 2}, 4},  // into January
  };
  for (const Case& c : kCases) {
    int days[7], today = -1;
    AppWeekly::week_of(c.y, c.m, c.d, c.lang, days, &today);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(days[i], c.expect[i]) << c.y << "-" << c.m << "-" << c.d << " column " << i;
    EXPECT_EQ(today, c.expect_today) << c.y << "-" << c.m << "-" << c.d;
  }
}

// Days since 1970-01-01 to a civil date (an algorithm of its own).
void civil_of(long z, int* y, int* m, int* d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  *d = (int)(doy - (153 * mp + 2) / 5 + 1);
  *m = (int)(mp < 10 ? mp + 3 : mp - 9);
  *y = (int)(yoe + era * 400 + (*m <= 2));
}

TEST(WeeklyStrip, EveryDayOfTheCalendarShowsItsRealWeek) {
  int bad = 0;
  for (long z = 0; z < 24107; ++z) {   // 1970-01-01 .. 2035-12-31
    int y, m, d;
    civil_of(z, &y, &m, &d);
    int wday = (int)((z + 4) % 7);      // 1 January 1970 was a Thursday
    for (int lang : {0, 4}) {
      int first = lang == 4 ? (wday + 6) % 7 : wday;
      int days[7], today = -1;
      AppWeekly::week_of(y, m, d, lang, days, &today);
      for (int c = 0; c < 7; ++c) {
        int ey, em, ed;
        civil_of(z - first + c, &ey, &em, &ed);
        if (days[c] != ed && ++bad < 5) ADD_FAILURE() << y << "-" << m << "-" << d << " lang " << lang << " col " << c;
      }
      if (today != first && ++bad < 5) ADD_FAILURE() << y << "-" << m << "-" << d << " today's column";
    }
  }
  EXPECT_EQ(bad, 0);
}

TEST(WeeklyStrip, TheDateLineByLanguage) {
  struct Case {
    int lang;
    const char* expect;
  };
  static const Case kCases[] = {{1, "2009. 3.5\n"}, {0, "3.5. 2009\n"}, {4, "5.3. 2009\n"}, {8, "5.3. 2009\n"}};
  for (const Case& c : kCases) {
    char text[40];
    AppWeekly::date_text(2009, 3, 5, c.lang, text, sizeof text);
    EXPECT_STREQ(text, c.expect) << c.lang;
  }
}

class WeeklyFace : public IdleWorld {
 protected:
  void SetUp() override {
    IdleWorld::SetUp();
    AppWeekly::g_clock_mode = 8;
    q_app_user_faces_init();
  }
  void TearDown() override {
    for (int bg = 5; bg <= 7; ++bg) q_app_cal_register_face(bg, nullptr);
    AppWeekly::g_clock_mode = 8;
    IdleWorld::TearDown();
  }
  AppWeekly* face() { return window ? dynamic_cast<AppWeekly*>(window->face()) : nullptr; }
  void tick() {
    advance_ms(500);
    pump();
  }
  App_Cal_Window* window = nullptr;
  // 2009-03-05 00:00:00 on the target's clock.
  static constexpr uint32_t kMarch5 = kThursday0941 - (9 * 3600 + 41 * 60);
};

TEST_F(WeeklyFace, AtSixInTheEveningTheSunPlaysAndTheMoonTakesOver) {
  set_wall(kMarch5 + 17 * 3600 + 59 * 60 + 58, 200000000);
  window = open_idle(4);
  ASSERT_NE(face(), nullptr) << "BackGround 4 is the weekly face";
  EXPECT_EQ(window->refresh_period(), 0.5);
  EXPECT_EQ(face()->night(), 0);
  EXPECT_EQ(face()->animation(), -1);
  // the ticker takes the face's colours
  EXPECT_EQ(window->spot_box()->labelcolor(), fl_rgb_color(173, 207, 255));
  tick();
  expect_lcd_snapshot("idle_weekly_1759");
  struct Step {
    int sec, night, animation;
  };
  std::vector<Step> seen;
  int images = -1;
  bool one_frame_held = true;
  for (int i = 0; i < 24; ++i) {
    tick();
    seen.push_back({face()->time().tm_min == 0 ? face()->time().tm_sec : -1, face()->night(), face()->animation()});
    // each step reads its frame and drops the one before: the number of
    // images held stays the same while the animation runs
    if (face()->animation() > 1) {
      if (images < 0) images = GrImageCount();
      else one_frame_held = one_frame_held && GrImageCount() == images;
    }
  }
  EXPECT_TRUE(one_frame_held);
  // the night picture with the moon at rest, some seconds after six
  expect_lcd_snapshot("idle_weekly_1800");
  // the tick that brings 18:00:00 starts the sun (still the day picture);
  // the next one changes to the night picture and goes on with the moon's
  // frames from the same place, one a tick, until the row ends
  size_t at = 0;
  while (at < seen.size() && seen[at].sec != 0) ++at;
  ASSERT_LT(at + 9, seen.size());
  EXPECT_EQ(seen[at].night, 0);
  EXPECT_EQ(seen[at].animation, 1);
  for (int k = 1; k <= 7; ++k) {
    EXPECT_EQ(seen[at + k].night, 1) << k;
    EXPECT_EQ(seen[at + k].animation, k + 1) << k;
  }
  EXPECT_EQ(seen[at + 8].animation, -1) << "the moon rests again";
  EXPECT_EQ(seen[at + 9].animation, -1);
  for (size_t i = 0; i < at; ++i) EXPECT_EQ(seen[i].animation, -1);
}

TEST_F(WeeklyFace, AtSixInTheMorningTheDayComesBackAndAnotherMinuteStopsTheSun) {
  set_wall(kMarch5 + 5 * 3600 + 59 * 60 + 59, 700000000);
  window = open_idle(4);
  ASSERT_NE(face(), nullptr);
  EXPECT_EQ(face()->night(), 1);
  tick();   // 06:00:00 (with the moon's first frame), still the night
  ASSERT_EQ(face()->time().tm_hour, 6);
  EXPECT_EQ(face()->night(), 1);
  EXPECT_EQ(face()->animation(), 1);
  tick();
  EXPECT_EQ(face()->night(), 0) << "one tick after the hour";
  EXPECT_EQ(face()->animation(), 2);
  // the clock set to 06:01 stops the animation at once
  set_wall(kMarch5 + 6 * 3600 + 60 + 5);
  tick();
  EXPECT_EQ(face()->animation(), -1);
}

// A clock set anew (the PBX's time) that keeps the minute.
TEST_F(WeeklyFace, TheClockSetAnewAtTheSameMinuteRedrawsTheTimeOrTheWeek) {
  set_wall(kMarch5 + 10 * 3600 + 41 * 60);
  window = open_idle(4);
  ASSERT_NE(face(), nullptr);
  struct {
    const char* name;
    int hour, mon;
    uint32_t bits;
  } const kSets[] = {
      {"another hour", 11, 2, AppWeekly::kTime},
      {"another month on the same day", 11, 3, AppWeekly::kDate | AppWeekly::kWeek},
  };
  for (const auto& c : kSets) {
    QTm t = face()->time();
    t.tm_hour = c.hour;
    t.tm_mon = c.mon;
    face()->clear_damage2(0);
    face()->update_time(t);
    EXPECT_EQ((uint32_t)face()->damage2() & (AppWeekly::kTime | AppWeekly::kDate | AppWeekly::kWeek), c.bits)
        << c.name;
  }
}

TEST_F(WeeklyFace, PicturesByDayAndByNight) {
  struct Case {
    uint32_t wall;
    const char* golden;
  };
  static const Case kCases[] = {
      {kThursday0941, "idle_weekly_day"},
      {kMarch5 + 21 * 3600 + 41 * 60, "idle_weekly_night"},
  };
  static char alias[] = "2001 Desk";
  for (const Case& c : kCases) {
    set_wall(c.wall);
    if (!window) {
      window = open_idle(4);
    } else {
      // the face built again at the new time
      set_background_change(1);
      window->change_view();
    }
    ASSERT_NE(face(), nullptr);
    window->alias(alias);
    window->redraw();
    tick();   // the clock's mode, a whole redraw
    tick();   // the colon
    if (!face()->colon()) tick();
    expect_lcd_snapshot(c.golden);
  }
}

}  // namespace
