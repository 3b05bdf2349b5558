// The faces as the user sees them on the idle window at a fixed time of the
// target (Thursday 5 March 2009, 09:41): each BackGround value, 12- and
// 24-hour form, English and Korean, both colour schemes, the analogue face
// at three times of day, the colon's blink, and the same pictures under a
// host time zone with daylight saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "app/xol-app-idle/app_digital_clock.h"
#include "app/xol-app-idle/app_calendar.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "idle_world.h"
#include "support/lcd_snapshot.h"

namespace {

class IdlePictures : public IdleWorld {
 protected:
  void SetUp() override {
    IdleWorld::SetUp();
    AppDigitalClock::g_clock_mode = 8;
    AppCalendar::g_clock_mode = 8;
  }
  void TearDown() override {
    AppDigitalClock::g_clock_mode = 8;
    AppCalendar::g_clock_mode = 8;
    IdleWorld::TearDown();
  }
  // The face of the value rebuilt on the window, as the settings ask it
  // ("chid"), ticked until its colon shows.
  void show(int background, int mode) {
    clock_word = (uint32_t)mode;
    if (!window) window = open_idle(background);
    q_confs_set(Q_CONFS_BACKGROUND, background);
    set_background_change(1);
    q_simplemsg_send_with_name(0, "idle-win", Q_SIMPLEMSG_CMD('c', 'h', 'i', 'd'), nullptr, 0);
    pump();
    ASSERT_NE(window->face(), nullptr);
    // the first tick takes the call manager's mode (a whole redraw, which
    // leaves the colon out); the colon then shows at every other tick
    for (int i = 0; i < 4; ++i) {
      advance_ms((uint64_t)(window->refresh_period() * 1000) + 1);
      pump();
      if (i > 0 && has_colon(window)) break;
    }
  }
  App_Cal_Window* window = nullptr;
  static bool has_colon(App_Cal_Window* w) {
    if (auto* d = dynamic_cast<AppDigitalClock*>(w->face())) return d->colon() == 1;
    if (auto* c = dynamic_cast<AppCalendar*>(w->face())) return c->colon() == 1;
    return true;
  }
};

TEST_F(IdlePictures, EachFaceAtThursdayMorning) {
  struct {
    const char* name;
    int background, mode, language, scheme;
  } const kPictures[] = {
      {"idle_digital_12h_en", 0, 8, 0, 0},     {"idle_digital_24h_en", 0, 9, 0, 0},
      {"idle_digital_12h_ko", 0, 8, 1, 0},     {"idle_digital_12h_en_orange", 0, 8, 0, 1},
      {"idle_analogue_c_en", 1, 8, 0, 0},      {"idle_analogue_b_en", 2, 8, 0, 0},
      {"idle_analogue_c_ko", 1, 8, 1, 0},      {"idle_calendar_12h_en", 3, 8, 0, 0},
      {"idle_calendar_24h_ko", 3, 9, 1, 0},    {"idle_calendar_12h_en_orange", 3, 8, 0, 1},
  };
  for (const auto& c : kPictures) {
    language(c.language);
    ZnFl::SetGuiColorScheme(c.scheme ? FL_GUI_COLOR_SCHEME_ORANGE : FL_GUI_COLOR_SCHEME_BLUE);
    set_wall(kThursday0941);
    show(c.background, c.mode);
    expect_lcd_snapshot(c.name);
  }
}

TEST_F(IdlePictures, TheAnalogueHandsAtThreeTimesOfDay) {
  struct {
    const char* name;
    uint32_t wall;
  } const kTimes[] = {
      {"idle_analogue_c_0300", 1236222000},   // 03:00:00
      {"idle_analogue_c_1825", 1236277540},   // 18:25:40
      {"idle_analogue_c_2359", 1236297599},   // 23:59:59
  };
  for (const auto& t : kTimes) {
    set_wall(t.wall);
    show(1, 8);
    // the clock moved by the ticks of show(): the hands are those of its second
    set_wall(t.wall);
    advance_ms(340);
    pump();
    expect_lcd_snapshot(t.name);
  }
}

TEST_F(IdlePictures, TheAliasTheIconsAndTheTickerOnTheFaces) {
  char alias[] = "2001 Reception";
  app->alias = alias;
  show(0, 8);
  q_simplemsg_send_with_name(0, "cm-spot", Q_SIMPLEMSG_CMD('a', 'l', 'i', 'a'), nullptr, 0);
  wm_icon_show(9, 1);   // a short message
  wm_icon_show(7, 1);   // the microphone muted
  char news[] = "Fire drill at 10:30";
  q_simplemsg_send_with_name(0, "cm-spot", Q_SIMPLEMSG_CMD('o', 'n', '_', 0), news, (int)sizeof news);
  pump();
  advance_ms(1000);
  pump();
  expect_lcd_snapshot("idle_digital_alias_icons_news");
  show(2, 8);
  advance_ms(330);
  pump();
  expect_lcd_snapshot("idle_analogue_b_alias_icons_news");
  app->alias = nullptr;
}

TEST_F(IdlePictures, TheColonBlinksAtEachTick) {
  show(0, 8);
  auto colon = [] { return drawn(172 + 7, 88 + 8, 1, 1)[0]; };
  uint32_t on = colon();
  EXPECT_NE(on, 0x000000u) << "the colon shows";
  for (int i = 0; i < 4; ++i) {
    advance_ms(500);
    pump();
    EXPECT_EQ(colon(), i % 2 == 0 ? 0x000000u : on) << "tick " << i;
  }
}

TEST_F(IdlePictures, AHostTimeZoneWithDaylightSavingChangesNothing) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  show(0, 8);
  expect_lcd_snapshot("idle_digital_12h_en");
  if (old) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
