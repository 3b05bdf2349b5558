// The analogue clock face (see app_analog_clock.h).
#include "app/xol-app-idle/app_analog_clock.h"

#include <FL/fl_draw.H>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"

namespace {
// Draws the dial picture and puts the hands, cap and date over it, erasing by copying pieces of
// the same picture back. The constructor has load() fill the sine table and the pictures once.
// update_time() compares the new time with the stored one and sets damage bits; draw() then acts
// on those bits, or paints everything on a full redraw. The hand box stored by one draw is the
// area the next one erases, so the box must be updated whenever hands are drawn.
#define IDLE02 "/configs/images/korvane/app/idle02/"
// hand shapes in a frame where the hand points along +y
const int kShape[3][4][2] = {
    {{-5, 0}, {0, 50}, {5, 0}, {0, -5}},
    {{-5, 0}, {0, 70}, {5, 0}, {0, -5}},
    {{0, 0}, {0, 75}, {0, 0}, {0, -10}},
};
}  // namespace

AppAnalogClock::AppAnalogClock(_AnalogClockStyle style) : Jw_Cal_Group(0, 0, 320, 240, nullptr), style_(style) {
  initialised_ = 0;
  load();
}

AppAnalogClock::~AppAnalogClock() {
  delete background_;
  delete center_;
  delete date_bar_;
  jw_delete_icons(icon_);
  initialised_ = 0;
}

void AppAnalogClock::load() {
  if (initialised_) return;
  box_x0_ = box_y0_ = box_x1_ = box_y1_ = 0;
  // computed once per face: no floating point on a tick
  for (int i = 0; i <= 90; ++i) sine_[i] = (int)(std::sin(i * 3.1415926535 / 180) * 1024 * 1024);
  bool s1 = style_ == ANALOG_CLOCK_STYLE_1;
  background_ = jw_load(s1 ? IDLE02 "09_idle_02b_back.jpg" : IDLE02 "09_idle_02c_back.jpg");
  center_ = jw_load(s1 ? IDLE02 "09_idle_02b_center.bmp" : IDLE02 "09_idle_02c_center.bmp");
  bool en = ZnFl::language() == 0;
  date_bar_ = jw_load(s1 ? (en ? IDLE02 "date_bar_en.bmp" : IDLE02 "date_bar_eu.bmp")
                         : (en ? IDLE02 "date_bar2_en.bmp" : IDLE02 "date_bar2_eu.bmp"));
  jw_load_icons(icon_, s1 ? 1 : 0);
  center_x_ = 154;
  center_y_ = s1 ? 108 : 103;
  pivot_x_ = s1 ? 159 : 164;
  pivot_y_ = 113;
  alias_x_ = s1 ? 21 : 23;
  alias_y_ = s1 ? 6 : 8;
  alias_colour_ = s1 ? 7 : 0;
  hand_colour_ = s1 ? 201 : 0;
  date_colour_ = 0;
  initialised_ = 1;
}

// The table holds only 0 to 90 degrees and the other quadrants mirror it: 150 reads entry 30, and
// 210 reads entry 30 with the sign turned. 360 skips the modulo and ends at entry 0, which gives
// the same result.
int AppAnalogClock::sine(int a) const {
  a = std::abs(a);
  if (a >= 361) a %= 360;
  if (a <= 90) return sine_[a];
  if (a <= 180) return sine_[180 - a];
  if (a <= 270) return -sine_[a - 180];
  return -sine_[360 - a];
}

// Turns each hand's points around the pivot. The shapes point along +y, which is down the screen,
// so 180 degrees is added to start at 12. At 3:00 the hour angle is 90 + 180 = 270, with cosine 0
// and sine -1, and the tip (0, 50) lands 50 pixels right of the pivot. Each two minutes move the
// hour hand one degree, so 3:30 adds 15.
AnalogHands AppAnalogClock::hands(int hour, int minute, int second) const {
  AnalogHands h{};
  const int angle[3] = {(hour % 12) * 30 + minute / 2 + 180, minute * 6 + second / 10 + 180, second * 6 + 180};
  h.x0 = h.y0 = (1 << 28) - 1;
  h.x1 = h.y1 = 0;
  for (int k = 0; k < 3; ++k) {
    int c = cosine(angle[k]), s = sine(angle[k]);
    for (int p = 0; p < 4; ++p) {
      int px = kShape[k][p][0], py = kShape[k][p][1];
      // Products stay scaled by 2^20 until the shift; the longest reach, 75, gives about 79
      // million, well inside 32 bits.
      int x = ((int32_t)(c * px - s * py) >> 20) + pivot_x_;
      int y = ((int32_t)(s * px + c * py) >> 20) + pivot_y_;
      h.x[k][p] = x;
      h.y[k][p] = y;
      if (x < h.x0) h.x0 = x;
      if (y < h.y0) h.y0 = y;
      if (x > h.x1) h.x1 = x;
      if (y > h.y1) h.y1 = y;
    }
  }
  return h;
}

void AppAnalogClock::update_time(QTm now) {
  if (now.tm_hour != time_.tm_hour || now.tm_min != time_.tm_min || now.tm_sec != time_.tm_sec) damage2_ |= kHands;
  if (now.tm_year != time_.tm_year || now.tm_mday != time_.tm_mday) damage2_ |= kDate;
  if (damage2_) damage(JW_DAMAGE_PARTS);
  time_ = now;
}

void AppAnalogClock::repaint(int x, int y, int w, int h) {
  background_->draw(x, y, w, h, x, y);
  repainted_ += (long)w * h;
}

void AppAnalogClock::draw() {
  repainted_ = 0;
  if (full_redraw()) {
    background_->draw(0, 0, background_->width(), background_->height(), 0, 0);
    repainted_ = 320L * 240;
    draw_alias_and_icons();
    draw_hands_and_date();
  } else {
    if (damage2_ & kHands) draw_hands_and_date();
    if (damage2_ & JW_DAMAGE2_ALIAS) draw_alias_and_icons();
  }
  damage2_ = 0;
}

void AppAnalogClock::draw_alias_and_icons() {
  if (alias_) {
    repaint(23, 7, 50, 20);
    jw_draw_text(alias_, 10, alias_colour_, alias_x_, alias_y_, 100, 20, FL_ALIGN_TOP_LEFT);
  }
  jw_draw_icons(icon_, 7);
}

void AppAnalogClock::date_text(const QTm& t, char* out, int size) const {
  int lang = ZnFl::language();
  const char* day = jw_day_abbr(lang, jw_checked_wday(t.tm_wday));
  char months[12][10];
  jw_month_names(months);
  // the first three bytes, never half of a two-byte character
  std::string cut = zn_bounded_copy(months[t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0], 3);
  const char* mon = cut.c_str();
  int d = t.tm_mday;
  if (lang == 0) {
    // A one-digit day gets a second space before it, which keeps the text as long as with two
    // digits.
    std::snprintf(out, (size_t)size, d < 10 ? "%s  %d %s" : "%s %d %s", day, d, mon);
  } else if (lang == 1) {
    // year first, as the other faces put it for this language
    std::snprintf(out, (size_t)size, "%04d.%02d.%02d %s", t.tm_year + 1900, t.tm_mon + 1, d, day);
  } else if (lang >= 2 && lang <= 10) {
    bool shorter = std::strlen(day) < 3;
    if (shorter)
      std::snprintf(out, (size_t)size, d < 10 ? " %d  %s %s" : "%d  %s %s", d, day, mon);
    else
      std::snprintf(out, (size_t)size, d < 10 ? " %d %s %s" : "%d %s %s", d, day, mon);
  } else {
    q_assert_failed("language", __FILE__, __LINE__);
  }
}

void AppAnalogClock::draw_hands_and_date() {
  AnalogHands h = hands(time_.tm_hour, time_.tm_min, time_.tm_sec);
  // Erases the previous hands. Both corners lie inside the box, so width and height need 1 more
  // than the difference; 2 leaves a pixel to spare.
  repaint(box_x0_, box_y0_, box_x1_ - box_x0_ + 2, box_y1_ - box_y0_ + 2);
  repaint(date_x_, date_y_, date_w_, date_h_);
  date_bar_->draw(115, 143);
  for (int k = 0; k < 2; ++k) {
    fl_color(hand_colour_);
    fl_polygon(h.x[k][0], h.y[k][0], h.x[k][1], h.y[k][1], h.x[k][2], h.y[k][2], h.x[k][3], h.y[k][3]);
  }
  fl_line(h.x[2][0], h.y[2][0], h.x[2][1], h.y[2][1]);
  // The cap goes on after the hands and covers the place where they meet; the date text comes
  // last, so no hand crosses it.
  center_->draw(center_x_, center_y_);
  date_text(time_, date_, sizeof date_);
  jw_draw_text(date_, 8, date_colour_, date_x_, date_y_, date_w_, date_h_, FL_ALIGN_CENTER);
  box_x0_ = h.x0;
  box_y0_ = h.y0;
  box_x1_ = h.x1;
  box_y1_ = h.y1;
}
