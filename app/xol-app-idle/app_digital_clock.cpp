// The digital clock face (see app_digital_clock.h).
#include "app/xol-app-idle/app_digital_clock.h"

#include <cstdio>

#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

// Draws a 320x240 digital clock from bitmaps loaded once by the constructor. Each tick enters
// through update_time, which compares the stored time_ with the new one and sets bits in damage2_,
// or asks for full damage when the hour or minute changes. draw then paints the whole face or just
// the flagged parts and clears the bits. Alias, date and colon are erased by copying their
// rectangle back from the background picture. The static g_clock_mode, shared by all instances,
// picks the background, the digit positions and the am/pm mark.
int AppDigitalClock::g_clock_mode = JW_CLOCK_12H;

namespace {
#define IDLE01 "/configs/images/korvane/app/idle01/"
// digits 0..9, am, pm, colon
const char* const kImages[13] = {
    IDLE01 "09_idle_01_0.bmp", IDLE01 "09_idle_01_1.bmp", IDLE01 "09_idle_01_2.bmp", IDLE01 "09_idle_01_3.bmp",
    IDLE01 "09_idle_01_4.bmp", IDLE01 "09_idle_01_5.bmp", IDLE01 "09_idle_01_6.bmp", IDLE01 "09_idle_01_7.bmp",
    IDLE01 "09_idle_01_8.bmp", IDLE01 "09_idle_01_9.bmp", IDLE01 "09_idle_01_am.bmp", IDLE01 "09_idle_01_pm.bmp",
    IDLE01 "09_idle_01_colon.bmp",
};
constexpr Fl_Color kInk = 66;
constexpr int kDigitY = 69;
constexpr int kDigitX12[4] = {71, 120, 190, 239};
constexpr int kDigitX24[4] = {55, 104, 174, 223};
}  // namespace

AppDigitalClock::AppDigitalClock() : Jw_Cal_Group(0, 0, 320, 240, nullptr) {
  initialised_ = 0;
  colon_ = 1;
  load();
}

AppDigitalClock::~AppDigitalClock() {
  delete back24_;
  delete back12_;
  for (Zn_Pixmap*& d : digit_) delete d;
  delete colon_img_;
  delete am_;
  delete pm_;
  jw_delete_icons(icon_);
  initialised_ = 0;
}

void AppDigitalClock::load() {
  if (initialised_) return;
  back24_ = jw_load(IDLE01 "09_idle_01_back.jpg");
  back12_ = jw_load(IDLE01 "09_idle_01_back_ampm.jpg");
  for (int i = 0; i < 10; ++i) digit_[i] = jw_load(kImages[i]);
  am_ = jw_load(kImages[10]);
  pm_ = jw_load(kImages[11]);
  colon_img_ = jw_load(kImages[12]);
  jw_load_icons(icon_, 0);
  initialised_ = 1;
}

// Both backgrounds stay loaded, so a change of mode only switches the pointer returned. Erasing
// has to go through this call to match the picture on screen.
Zn_Pixmap* AppDigitalClock::background() const { return g_clock_mode == JW_CLOCK_24H ? back24_ : back12_; }

void AppDigitalClock::update_time(QTm now) {
  int mode = jw_clock_mode();
  // the colon changes state on every tick
  colon_ = !colon_;
  damage2_ |= kColon;
  // These tests need time_ still holding the previous tick, so they come before finish_tick, which
  // is handed the new time and mode.
  if (jw_new_date(time_, now)) damage2_ |= kDate;
  // draw_time relies on this full damage: it lays digits down without restoring the ground beneath
  // them.
  if (jw_new_hour_minute(time_, now)) damage(JW_DAMAGE_FULL);
  finish_tick(now, mode, &g_clock_mode);
}

void AppDigitalClock::draw() {
  if (full_redraw()) {
    background()->draw(0, 0, 320, 240, 0, 0);
    draw_alias();
    jw_draw_icons(icon_, 7);
    draw_date();
    draw_time();
  } else {
    if (damage2_ & kIcons) jw_draw_icons(icon_, 7);
    if (damage2_ & JW_DAMAGE2_ALIAS) draw_alias();
    if (damage2_ & kDate) draw_date();
    if (damage2_ & kTime) draw_time();
    if (damage2_ & kColon) draw_colon();
  }
  damage2_ = 0;
}

void AppDigitalClock::draw_alias() {
  if (!alias_) return;
  background()->draw(23, 7, 50, 20, 23, 7);
  jw_draw_text(alias_, 10, kInk, 23, 6, 100, 20, FL_ALIGN_TOP_LEFT);
}

void AppDigitalClock::date_text(const QTm& t, char* out, int size) {
  const char* day = jw_day_abbr(ZnFl::language(), jw_checked_wday(t.tm_wday));
  int lang = ZnFl::language();
  // The language sets the field order: 5 March 2024 starts "2024.03.05." in language 1,
  // "03.05.2024." in language 0 and "05.03.2024." in languages 2 to 10.
  if (lang == 1)
    std::snprintf(out, (size_t)size, "%04d.%02d.%02d. %s\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, day);
  else if (lang == 0)
    std::snprintf(out, (size_t)size, "%02d.%02d.%04d. %s\n", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, day);
  else if (lang >= 2 && lang <= 10)
    std::snprintf(out, (size_t)size, "%02d.%02d.%04d. %s\n", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, day);
  else
    q_assert_failed("language", __FILE__, __LINE__);
}

void AppDigitalClock::draw_date() {
  date_text(time_, date_, sizeof date_);
  background()->draw(172, 165, 170, 20, 172, 165);
  jw_draw_text(date_, 8, kInk, 172, 165, 170, 20, FL_ALIGN_LEFT);
}

void AppDigitalClock::draw_time() {
  bool h24 = g_clock_mode == JW_CLOCK_24H;
  int hour = jw_shown_hour(time_.tm_hour, g_clock_mode);
  // A shown hour of 9 at 5 minutes past gives 0, 9, 0, 5: the leading zero of the hour is drawn.
  int digits[4] = {hour / 10, hour % 10, time_.tm_min / 10, time_.tm_min % 10};
  const int* xs = h24 ? kDigitX24 : kDigitX12;
  for (int i = 0; i < 4; ++i) digit_[digits[i] % 10]->draw(xs[i], kDigitY);
  if (!h24) (time_.tm_hour < 12 ? am_ : pm_)->draw(23, 69);
}

void AppDigitalClock::draw_colon() {
  // In both modes the colon starts 18 pixels left of the third digit (174 or 190).
  int x = g_clock_mode == JW_CLOCK_24H ? 156 : 172;
  if (colon_)
    colon_img_->draw(x, 88);
  else
    background()->draw(x, 88, colon_img_->width(), colon_img_->height(), x, 88);
}
