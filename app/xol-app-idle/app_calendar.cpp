// The calendar face (see app_calendar.h).
#include "app/xol-app-idle/app_calendar.h"

#include <FL/fl_draw.H>

#include <cstdio>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

// Draws a calendar page: a big month or day number with month name and year, the time in digit
// pictures with a blinking colon, and a grid of the current month. update_time() turns the
// difference between the stored and the new time into damage bits, and draw() repaints only the
// parts whose bits are set unless a full redraw is due. g_clock_mode is shared by all faces of
// this class; update_time() hands it to finish_tick, and draw_time() only reads it.
int AppCalendar::g_clock_mode = JW_CLOCK_12H;

namespace {
#define IDLE03 "/configs/images/korvane/app/idle03/"
const char* const kDayNumbers[31] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                                     "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22",
                                     "23", "24", "25", "26", "27", "28", "29", "30", "31"};
constexpr Fl_Color kMarked = 97, kToday = 96, kNameInk = 95, kAliasInk = 94;
const Fl_Color kHeadInk = fl_rgb_color(165, 235, 255);

// Languages that show the day of the month as the big number.
bool day_first(int lang) { return lang == 4 || lang == 2; }
// The column the heads and days mark (Sunday's).
int marked_column(int lang) { return lang == 0 || lang == 1 ? 0 : 6; }
}  // namespace

AppCalendar::AppCalendar() : Jw_Cal_Group(0, 0, 320, 240, nullptr) {
  initialised_ = 0;
  colon_ = 0;
  load();
}

AppCalendar::~AppCalendar() {
  delete background_;
  for (Zn_Pixmap*& p : month_) delete p;
  for (Zn_Pixmap*& p : digit_) delete p;
  delete colon_img_;
  delete am_;
  delete pm_;
  jw_delete_icons(icon_);
  initialised_ = 0;
}

void AppCalendar::load() {
  if (initialised_) return;
  background_ = jw_load(IDLE03 "09_idle_03_back.jpg");
  char path[96];
  // Entries 0 to 9 are the last digit of the month, and 10 is the leading 1 of October to
  // December.
  for (int i = 0; i <= 10; ++i) {
    std::snprintf(path, sizeof path, IDLE03 "09_idle_03_month_%d.bmp", i);
    month_[i] = jw_load(path);
  }
  for (int i = 0; i < 10; ++i) {
    std::snprintf(path, sizeof path, IDLE03 "09_idle_03_time_%d.bmp", i);
    digit_[i] = jw_load(path);
  }
  am_ = jw_load(IDLE03 "09_idle_03_time_am.bmp");
  pm_ = jw_load(IDLE03 "09_idle_03_time_pm.bmp");
  colon_img_ = jw_load(IDLE03 "09_idle_03_time_clock.bmp");
  jw_load_icons(icon_, 0);
  initialised_ = 1;
}

void AppCalendar::update_time(QTm now) {
  int mode = jw_clock_mode();
  // Flips on each call, so the colon blinks at the pace of the ticks.
  colon_ = !colon_;
  damage2_ |= kColon;
  damage2_ |= changed_parts(time_, now, ZnFl::language());
  finish_tick(now, mode, &g_clock_mode);
}

// The month's number and name sit in the date block, so a month change redraws that; a day change
// moves the mark in the grid and, where the day is the big number, redraws the date block too.
// From 31 January to 1 February both are due, the grid because the day changed.
uint32_t AppCalendar::changed_parts(const QTm& was, const QTm& now, int lang) {
  uint32_t bits = 0;
  if (now.tm_year != was.tm_year) bits |= kDateBlock | kGrid;
  if (now.tm_mon != was.tm_mon) bits |= kDateBlock;
  if (now.tm_mday != was.tm_mday) bits |= kGrid | (day_first(lang) ? kDateBlock : 0);
  if (jw_new_hour_minute(was, now)) bits |= kTime;
  return bits;
}

void AppCalendar::repaint(int x, int y, int w, int h) { background_->draw(x, y, w, h, x, y); }

void AppCalendar::draw() {
  if (full_redraw()) {
    background_->draw(0, 0, background_->width(), background_->height(), 0, 0);
    draw_alias_and_icons();
    draw_date_block();
    draw_time();
    draw_grid();
  } else {
    if (damage2_ & JW_DAMAGE2_ALIAS) draw_alias_and_icons();
    if (damage2_ & kDateBlock) draw_date_block();
    if (damage2_ & kTime) draw_time();
    if (damage2_ & kGrid) draw_grid();
    if (damage2_ & kColon) draw_colon();
  }
  damage2_ = 0;
}

void AppCalendar::draw_day_string(char* text, int x, int y, int w, int h, Fl_Align align, Fl_Color colour) {
  fl_color(colour);
  zn_draw_text(text, x, y, w, h, align);
}

void AppCalendar::draw_alias_and_icons() {
  if (alias_) {
    repaint(23, 7, 50, 20);
    jw_draw_text(alias_, 10, kAliasInk, 23, 6, 100, 20, FL_ALIGN_TOP_LEFT);
  }
  jw_draw_icons(icon_, 6);
}

void AppCalendar::draw_date_block() {
  char months[12][10];
  jw_month_names(months);
  repaint(25, 42, 102, 91);
  int lang = ZnFl::language();
  if (day_first(lang)) {
    char day[8];
    std::snprintf(day, sizeof day, "%d", time_.tm_mday);
    fl_font(18, 14);
    if (time_.tm_mday < 10)
      draw_day_string(day, 61, 42, 39, 61, FL_ALIGN_TOP_LEFT, 7);
    else
      draw_day_string(day, 25, 42, 78, 61, FL_ALIGN_TOP_LEFT, 7);
  } else {
    int m = time_.tm_mon + 1;
    // December draws the leading 1 and then entry 2; March draws only entry 3, at the same
    // right-hand place.
    if (m >= 10) month_[10]->draw(25, 42);
    month_[m % 10]->draw(61, 42);
  }
  repaint(23, 115, 40, 18);
  jw_draw_text(months[time_.tm_mon >= 0 && time_.tm_mon < 12 ? time_.tm_mon : 0], 8, kNameInk, 25, 115, 40, 18,
               FL_ALIGN_TOP_LEFT);
  repaint(64, 115, 40, 18);
  char year[12];
  std::snprintf(year, sizeof year, "%d", time_.tm_year + 1900);
  jw_draw_text(year, 8, kNameInk, 64, 115, 40, 18, FL_ALIGN_TOP_LEFT);
}

void AppCalendar::draw_time() {
  int hour = jw_shown_hour(time_.tm_hour, g_clock_mode);
  repaint(9, 170, 42, 32);
  // An hour below 10 leaves its first place blank, while minutes keep both digits: 9:05 shows 9
  // and 05.
  if (hour / 10) digit_[hour / 10 % 10]->draw(9, 170);
  digit_[hour % 10]->draw(30, 170);
  repaint(62, 170, 42, 32);
  digit_[time_.tm_min / 10 % 10]->draw(62, 170);
  digit_[time_.tm_min % 10]->draw(83, 170);
  // The choice uses the 24-hour tm_hour, as a 12-hour figure alone cannot tell morning from
  // evening.
  if (g_clock_mode != JW_CLOCK_24H) (time_.tm_hour < 12 ? am_ : pm_)->draw(10, 151);
}

void AppCalendar::draw_colon() {
  if (colon_)
    colon_img_->draw(54, 177);
  else
    repaint(54, 177, colon_img_->width(), colon_img_->height());
}

// Counts cells from the first column: with the 1st in column 3, day 15 is 3 + 14 = 17, so column 3
// of row 2. Language 4 starts its week a day later, so column 0 becomes 6 and the rest move one
// left. The last row can be 5, as 6 + 30 = 36.
void AppCalendar::cell_of(int year, int month, int day, int language, int* column, int* row) {
  int first = Zn_Date::day_of_week(year, month, 1);
  if (language == 4) first = first == 0 ? 6 : first - 1;
  int k = first + day - 1;
  *column = k % 7;
  *row = k / 7;
}

void AppCalendar::draw_grid() {
  int lang = ZnFl::language();
  int year = time_.tm_year + 1900, month = time_.tm_mon + 1;
  int days = Zn_Date::days_in_month(month, Zn_Date::leap_year(year));
  fl_font(8, 14);
  // Without this the box around the previous day would stay beside the new one.
  if (background_->has_image()) repaint(123, 77, 190, 130);
  int marked = marked_column(lang);
  for (int c = 0; c < 7; ++c) {
    fl_color(c == marked ? kMarked : kHeadInk);
    zn_draw_text(jw_day_letter(lang, c), 123 + 28 * c, 43, 16, 16, FL_ALIGN_CENTER);
  }
  for (int i = 0; i < days; ++i) {
    int column, row;
    cell_of(year, month, i + 1, lang, &column, &row);
    int bx = 123 + 28 * column, by = 77 + 22 * row;
    if (i + 1 == time_.tm_mday) {
      fl_color(kToday);
      // Two overlapping rectangles, 15 by 16 and 17 by 14, make a 17 by 16 box without its four
      // corner pixels.
      fl_rectf(bx + 1, by, 15, 16);
      fl_rectf(bx, by + 1, 17, 14);
      fl_color(FL_BLACK);
    } else {
      fl_color(column == marked ? kMarked : color());
    }
    zn_draw_text(kDayNumbers[i], bx, by, 16, 16, FL_ALIGN_CENTER);
  }
}
