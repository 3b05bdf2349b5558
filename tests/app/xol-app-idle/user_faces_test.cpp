// The faces of the user's own pictures: the three looks over a generated
// picture, a table of damaged pictures (cut short, corrupted, too large, not
// a picture at all) that leave the face drawn on its plain ground with the
// reason on the console, a font value outside its five, and the preview
// with its three looks stepped by Left and Right.
#include <gtest/gtest.h>

#include <FL/Fl_Window.H>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/xol-app-idle/app_user_define.h"
#include "app/xol-app-idle/app_user_define_view.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "common/common-conf/q_confs.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "idle_world.h"
#include "support/lcd_snapshot.h"

namespace {

constexpr int kLeft = 0xF800, kRight = 0xF801;

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class UserFaces : public IdleWorld {
 protected:
  void SetUp() override {
    IdleWorld::SetUp();
    AppUserDefine::g_clock_mode = 8;
    AppUserDefineCalendar::g_clock_mode = 8;
    q_app_user_faces_init();
  }
  void TearDown() override {
    delete preview_window;
    for (int bg = 5; bg <= 7; ++bg) q_app_cal_register_face(bg, nullptr);
    AppUserDefine::g_clock_mode = 8;
    AppUserDefineCalendar::g_clock_mode = 8;
    IdleWorld::TearDown();
  }
  std::string user_file(int n) const { return configs_ + "/images/user/user_defined" + std::to_string(n) + ".jpg"; }
  void write_user_file(int n, const std::vector<uint8_t>& bytes) {
    std::ofstream f(user_file(n), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  }
  // The face of the BackGround value and font value, built again and ticked
  // until its colon shows.
  Jw_Cal_Group* show(int background, int font_color) {
    app->font_color = font_color;
    q_confs_set(Q_CONFS_BACKGROUND, background);
    if (!window) {
      window = open_idle(background);
    } else {
      set_background_change(1);
      window->change_view();
    }
    for (int i = 0; i < 3; ++i) {
      advance_ms(501);
      pump();
    }
    auto* c = dynamic_cast<AppUserDefineCalendar*>(window->face());
    auto* d = dynamic_cast<AppUserDefine*>(window->face());
    if ((c && !c->colon()) || (d && !d->colon())) {
      advance_ms(501);
      pump();
    }
    return window->face();
  }
  // The preview of the user picture in a window of its own, in front.
  AppUserDefineCalendarView* open_preview(int picture) {
    Fl_Group::current(nullptr);
    delete preview_window;
    preview_window = new Zn_Window_Base(0, 0, 320, 240);
    preview_window->box(FL_FLAT_BOX);
    preview_window->color(7);
    auto* v = new AppUserDefineCalendarView(picture);
    preview_window->end();
    preview_window->show();
    v->take_focus();
    pump();
    return v;
  }
  static uint32_t pixel(int x, int y) { return drawn(x, y, 1, 1)[0]; }
  App_Cal_Window* window = nullptr;
  Zn_Window_Base* preview_window = nullptr;
};

TEST_F(UserFaces, TheThreeLooksOverAPicture) {
  struct Case {
    int background, font_color;
    bool calendar;
    const char* golden;
  };
  static const Case kCases[] = {
      {5, 0, true, "idle_user_light_calendar"},
      {6, 1, true, "idle_user_dark_calendar"},
      {7, 2, false, "idle_user_compact"},
  };
  static char alias[] = "2001 Desk";
  for (const Case& c : kCases) {
    Jw_Cal_Group* face = show(c.background, c.font_color);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(dynamic_cast<AppUserDefineCalendar*>(face) != nullptr, c.calendar) << c.golden;
    EXPECT_EQ(window->refresh_period(), 0.5);
    window->alias(alias);
    window->redraw();
    pump();
    // a whole redraw leaves the colon out: it comes back two ticks later
    for (int i = 0; i < 2; ++i) {
      advance_ms(501);
      pump();
    }
    expect_lcd_snapshot(c.golden);
  }
  // the band of the compact look is the picture darkened: every other pixel black
  EXPECT_EQ(pixel(200, 2), 0u);
  EXPECT_EQ(pixel(201, 3), 0u);
  EXPECT_NE(pixel(201, 2), 0u);
}

TEST_F(UserFaces, ADamagedPictureLeavesTheFaceWithoutIt) {
  std::vector<uint8_t> good = read_file(user_file(2));
  ASSERT_GT(good.size(), 2000u) << "the seed's second picture";
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + (long)n); };
  auto scribbled = [&] {
    std::vector<uint8_t> b = good;
    // a stretch of the coded picture overwritten with markers that do not belong there
    for (size_t i = b.size() / 2; i < b.size() / 2 + 64; i += 2) {
      b[i] = 0xFF;
      b[i + 1] = 0xD3;
    }
    return b;
  };
  auto wide = [&] {
    std::vector<uint8_t> b = good;
    for (size_t i = 2; i + 9 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {   // the frame header: width at +7, big-endian
        b[i + 7] = 0x0F;
        b[i + 8] = 0xA0;   // 4000 pixels
        break;
      }
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;   // in the loader's console line
  };
  const std::vector<Case> kCases = {
      {"cut in half", cut(good.size() / 2), "JPEG refused: damaged data"},
      {"cut after its headers", cut(700), "JPEG refused"},
      {"only the start marker", cut(4), "JPEG refused"},
      {"scribbled over", scribbled(), "JPEG refused"},
      {"too wide", wide(), "size out of range"},
      {"empty", {}, "neither BMP nor JPEG"},
      {"no picture at all", std::vector<uint8_t>(300, 'x'), "neither BMP nor JPEG"},
  };
  for (const Case& c : kCases) {
    write_user_file(1, c.bytes);
    for (int font : {0, 2}) {
      cap_->clear();
      Jw_Cal_Group* face = show(5, font);
      ASSERT_NE(face, nullptr) << c.name;
      std::string out = console();
      EXPECT_NE(out.find("[IDLE] the user picture /configs/images/user/user_defined1.jpg cannot be shown"),
                std::string::npos)
          << c.name << "\n" << out;
      EXPECT_NE(out.find(c.reason), std::string::npos) << c.name << "\n" << out;
      // the plain ground where the picture would be, the clock still drawn
      EXPECT_EQ(pixel(200, 140), 0u) << c.name;
      EXPECT_EQ(window->face(), face);
    }
  }
  // the picture whole again: it is shown
  write_user_file(1, good);
  cap_->clear();
  show(5, 2);
  EXPECT_EQ(console().find("cannot be shown"), std::string::npos) << console();
  EXPECT_NE(pixel(200, 140), 0u);
}

TEST_F(UserFaces, AFontValueOutsideItsFiveIsKeptWithinThem) {
  struct Case {
    int font_color;
    bool calendar, dark;
  };
  static const Case kCases[] = {{0, true, false}, {1, true, true}, {2, false, false},
                                {9, false, false}, {-3, true, false}, {4, false, false}};
  for (const Case& c : kCases) {
    Jw_Cal_Group* face = show(7, c.font_color);
    auto* cal = dynamic_cast<AppUserDefineCalendar*>(face);
    EXPECT_EQ(cal != nullptr, c.calendar) << c.font_color;
    if (cal) EXPECT_EQ(cal->colors().outline, c.dark ? FL_WHITE : FL_BLACK) << c.font_color;
  }
}

TEST_F(UserFaces, ThePreviewStepsThroughTheThreeLooks) {
  clock_word = 9;   // a 24-hour telephone: the preview still shows 12-hour time
  set_wall(kThursday0941 - (9 * 3600 + 41 * 60) + 15 * 60);   // 00:15
  app->font_color = 2;
  AppUserDefineCalendarView* v = open_preview(1);
  EXPECT_EQ(v->get_Param(), 1);
  EXPECT_EQ(v->get_value(), 2);
  EXPECT_STREQ(v->value_name(), _q_strs_get(605));
  expect_lcd_snapshot("idle_user_preview_compact");
  struct Case {
    int key, expect;
    const char* golden;
  };
  static const Case kCases[] = {
      {kRight, 0, "idle_user_preview_light"},
      {kRight, 1, "idle_user_preview_dark"},
      {kRight, 2, nullptr},
      {kRight, 0, nullptr},
      {kLeft, 2, nullptr},
      {kLeft, 1, nullptr},
  };
  for (const Case& c : kCases) {
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)c.key, 0, 0);
    pump();
    EXPECT_EQ(v->get_value(), c.expect);
    if (c.golden) expect_lcd_snapshot(c.golden);
  }
  EXPECT_STREQ(v->value_name(), _q_strs_get(611));
  // a stored value without a name; a picture index outside 0..2 is the first picture
  app->font_color = 9;
  v = open_preview(5);
  EXPECT_STREQ(v->value_name(), "");
  EXPECT_EQ(v->get_Param(), 5);
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)kRight, 0, 0);
  pump();
  EXPECT_EQ(v->get_value(), 0);
}

TEST_F(UserFaces, TheFontColourWindowStoresTheLookChosenInThePreview) {
  Jw_Cal_Group* face = show(6, 2);
  ASSERT_NE(dynamic_cast<AppUserDefine*>(face), nullptr);
  Fl_Window* w = wm_add_app_with_arg(app_user_define_window, reinterpret_cast<void*>(1));
  ASSERT_NE(w, nullptr);
  wm_add_app_attr(w, 0, 1, app_cal_window);
  wm_set_focus(w);
  pump();
  auto* view = w->children() ? dynamic_cast<AppUserDefineCalendarView*>(w->child(0)) : nullptr;
  ASSERT_NE(view, nullptr) << "the preview is the window's";
  EXPECT_EQ(view->get_Param(), 1);
  EXPECT_EQ(view->get_value(), 2);
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)kRight, 0, 0);
  pump();
  EXPECT_EQ(view->get_value(), 0) << "the first key reaches the preview";
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)kRight, 0, 0);
  pump();
  EXPECT_EQ(view->get_value(), 1);
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, 0xF806, 0, 0);
  pump();
  EXPECT_EQ(app->font_color, 1);
  EXPECT_EQ(q_confs_get(Q_CONFS_USER_DEFINED_FONT_COLOR), 1);
  // the idle face is built again in the look chosen
  auto* cal = dynamic_cast<AppUserDefineCalendar*>(window->face());
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->colors().outline, FL_WHITE) << "the dark look";
  advance_ms(1100);
  pump();
  EXPECT_EQ(wm_get_current_window(), window) << "back on the idle face";
}

// A clock set on by a whole hour keeps the minute: the time is drawn again
// all the same.
TEST_F(UserFaces, TheCompactLookRedrawsTheTimeOfAClockSetOnByAnHour) {
  auto* face = dynamic_cast<AppUserDefine*>(show(7, 2));   // font value 2: the compact look
  ASSERT_NE(face, nullptr);
  QTm t = face->time();
  face->clear_damage2(0);
  t.tm_hour = (t.tm_hour + 1) % 24;
  face->update_time(t);
  EXPECT_NE(face->damage2() & AppUserDefine::kTime, 0);
}

}  // namespace
