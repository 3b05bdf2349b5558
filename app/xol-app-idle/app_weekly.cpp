// The weekly face (see app_weekly.h). Only one animation frame is held at a
// time: each step reads the next frame from its file and drops the one
// before. Areas are cleared with a stretch of the background's first column,
// whose rows are uniform, instead of drawing the whole picture again.
#include "app/xol-app-idle/app_weekly.h"

#include <FL/fl_draw.H>

#include <cstdio>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"

// Shared by all instances of this face. It holds the mode the face last drew with: finish_tick
// compares the call manager's mode with it and, when they differ, stores the new one and asks for
// a full redraw.
int AppWeekly::g_clock_mode = JW_CLOCK_12H;

#define IDLE04 "/configs/images/korvane/app/idle04/"

// Both rows begin with the same file the face rests on (sun 09, moon 07) and come back to it in
// their last named frame, so the animation starts and stops without a jump.
const char* const AppWeekly::day_night_image_path[2][kFrames] = {
    {IDLE04 "09_idle_04_day_sun_09.bmp", IDLE04 "09_idle_04_day_sun_01.bmp", IDLE04 "09_idle_04_day_sun_02.bmp",
     IDLE04 "09_idle_04_day_sun_03.bmp", IDLE04 "09_idle_04_day_sun_04.bmp", IDLE04 "09_idle_04_day_sun_05.bmp",
     IDLE04 "09_idle_04_day_sun_06.bmp", IDLE04 "09_idle_04_day_sun_07.bmp", IDLE04 "09_idle_04_day_sun_08.bmp",
     IDLE04 "09_idle_04_day_sun_09.bmp", ""},
    {IDLE04 "09_idle_04_night_moon_07.bmp", IDLE04 "09_idle_04_night_moon_01.bmp",
     IDLE04 "09_idle_04_night_moon_02.bmp", IDLE04 "09_idle_04_night_moon_03.bmp",
     IDLE04 "09_idle_04_night_moon_04.bmp", IDLE04 "09_idle_04_night_moon_05.bmp",
     IDLE04 "09_idle_04_night_moon_06.bmp", IDLE04 "09_idle_04_night_moon_07.bmp", "", "", ""},
};

namespace {
// The day numbers' texts, index = the day (0 empty).
const char* const kDayNumber[32] = {"",   "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10",
                                    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20", "21",
                                    "22", "23", "24", "25", "26", "27", "28", "29", "30", "31"};

// The colours of the day (0) and night (1) variants.
struct Ink {
  Fl_Color divider, date, weekday, alias, week, marked, today_fill, today;
};
// Indexed by night_. Plain numbers are entries of the toolkit's colour table and fl_rgb_color
// gives direct colours; Fl_Color holds either kind.
const Ink kInk[2] = {
    {fl_rgb_color(156, 121, 90), 98, 99, 84, 92, 99, 100, 57},
    {fl_rgb_color(140, 166, 181), 97, 103, 95, 88, 99, 96, 88},
};
const Fl_Color kTickerText = fl_rgb_color(173, 207, 255);
constexpr int kFontDate = 8, kFontAlias = 10;

// Languages 0 and 1 mark column 0, the Sunday of a week that starts there. In language 4, whose
// week starts on Monday, column 6 is the Sunday.
int marked_column(int lang) { return lang == 0 || lang == 1 ? 0 : 6; }
}  // namespace

// The base constructor has already put the local time into time_, so the variant can be chosen
// here, before the first tick.
AppWeekly::AppWeekly(Fl_Widget* scroll_box) : Jw_Cal_Group(0, 0, 320, 240, nullptr) {
  // Null when the widget is no Zn_Scroll_Box; the face then works without a ticker, as
  // change_scroll_color tests the pointer.
  scroll_ = dynamic_cast<Zn_Scroll_Box*>(scroll_box);
  initialised_ = 0;
  frame_ = nullptr;
  colon_ = 1;
  animation_ = -1;
  night_ = check_day_night();
  change_scroll_color();
  load();
}

// Frees the images loaded by load() and the frame still held; the ticker belongs to the idle
// window and is left alone.
AppWeekly::~AppWeekly() {
  for (int v = 0; v < 2; ++v) {
    delete background_[v];
    for (Zn_Pixmap*& p : digit_[v]) delete p;
    delete colon_img_[v];
    delete am_[v];
    delete pm_[v];
    delete week_[v];
    delete top_[v];
    jw_delete_icons(icon_[v]);
  }
  delete wing_;
  delete frame_;
  delete sun_;
  delete moon_;
  initialised_ = 0;
}

// Reads both variants at once, so the change at 6 and 18 needs no file access; while the face
// runs, only animation frames are read. The flag keeps a second call from overwriting, and so
// leaking, the images.
void AppWeekly::load() {
  if (initialised_) return;
  static const char* const kVariant[2] = {"day", "night"};
  char path[112];
  for (int v = 0; v < 2; ++v) {
    const char* n = kVariant[v];
    std::snprintf(path, sizeof path, IDLE04 "09_idle_04_%s_bg.bmp", n);
    background_[v] = jw_load(path);
    for (int d = 0; d < 10; ++d) {
      std::snprintf(path, sizeof path, IDLE04 "09_idle_04_%s_time_%d.bmp", n, d);
      digit_[v][d] = jw_load(path);
    }
    std::snprintf(path, sizeof path, IDLE04 "09_idle_04_%s_time_am.bmp", n);
    am_[v] = jw_load(path);
    std::snprintf(path, sizeof path, IDLE04 "09_idle_04_%s_time_pm.bmp", n);
    pm_[v] = jw_load(path);
    std::snprintf(path, sizeof path, IDLE04 "09_idle_04_%s_time_clock.bmp", n);
    colon_img_[v] = jw_load(path);
    std::snprintf(path, sizeof path, IDLE04 "09_idle_04_%s_week.bmp", n);
    week_[v] = jw_load(path);
    std::snprintf(path, sizeof path, IDLE04 "09_idle_04_%s_top_phone.bmp", n);
    top_[v] = jw_load(path);
    jw_load_icons(icon_[v], v);
  }
  wing_ = jw_load(IDLE04 "09_idle_04_day_wing.bmp");
  sun_ = jw_load(IDLE04 "09_idle_04_day_sun_09.bmp");
  moon_ = jw_load(IDLE04 "09_idle_04_night_moon_07.bmp");
  initialised_ = 1;
}

// Hours 6 to 17 are day: 05:59 gives 1, 06:00 gives 0, 17:59 gives 0 and 18:00 gives 1.
int AppWeekly::check_day_night() const { return time_.tm_hour < 6 || time_.tm_hour >= 18 ? 1 : 0; }

void AppWeekly::change_scroll_color() {
  if (!scroll_) return;
  // the same colours by day and by night
  scroll_->color(0);
  scroll_->labelcolor(kTickerText);
  scroll_->init_position();
}

// Compares the new time with time_, which still holds the previous tick's, to name the parts that
// changed. finish_tick must stay last, because it overwrites time_.
void AppWeekly::update_time(QTm now) {
  // the variant follows the time of the tick before: it changes one tick
  // after the hour turns to 6 or 18
  int n = check_day_night();
  int mode = jw_clock_mode();
  if (n == night_) {
    // The colon turns over on each tick that keeps the variant, so damage2_ is never zero here and
    // every such tick causes a partial redraw.
    colon_ = !colon_;
    damage2_ |= kColon;
    if (jw_new_date(time_, now)) damage2_ |= kDate | kWeek;
    if (jw_new_hour_minute(time_, now)) damage2_ |= kTime;
    if (damage2_) damage(JW_DAMAGE_PARTS);
  } else {
    // The background, digits and inks all change with the variant, so single parts cannot be
    // patched and the whole face is drawn again.
    night_ = n;
    change_scroll_color();
    damage(JW_DAMAGE_FULL);
  }
  // the top of the hour starts the animation; any other minute stops it
  if (now.tm_min != time_.tm_min && time_.tm_min != 0 && now.tm_min == 0) animation_ = 0;
  if (now.tm_min != 0) animation_ = -1;
  if (animation_ != -1) {
    damage2_ |= kAnimation;
    damage(JW_DAMAGE_PARTS);
  }
  finish_tick(now, mode, &g_clock_mode);
}

// Takes column 0 at the same y as the target, so each cleared row gets the background colour of
// its own height.
void AppWeekly::clear(int x, int y, int w, int h) { OneWidthImageStretchBlt(background_[night_], x, y, w, h, 0, y); }

// A full redraw starts with the background, which covers everything; a partial one draws only the
// parts named in damage2_, and each of those must remove its own old content.
void AppWeekly::draw() {
  if (full_redraw()) {
    draw_background();
    draw_alias_and_icons();
    draw_date();
    draw_time();
    draw_week();
  } else {
    if (damage2_ & JW_DAMAGE2_ALIAS) draw_alias_and_icons();
    if (damage2_ & kTime) draw_time();
    if (damage2_ & kDate) draw_date();
    if (damage2_ & kWeek) draw_week();
    if (damage2_ & kColon) draw_colon();
  }
  // Runs on every draw, whatever was damaged, so a redraw for another reason also moves a running
  // animation on by one frame.
  animation_step();
  // Cleared only after the parts are drawn; the bits set from now on belong to the next draw.
  damage2_ = 0;
}

void AppWeekly::draw_background() {
  int v = night_;
  Zn_Pixmap* bg = background_[v];
  bg->draw(0, 0, 320, 240, 0, 0);
  top_[v]->draw(15, 9);
  week_[v]->draw(8, 146);
  wing_->draw(13, 192);
  wing_->draw(301, 192);
  fl_color(kInk[v].divider);
  fl_line(207, 69, 207, 129);
}

void AppWeekly::draw_alias_and_icons() {
  int v = night_;
  if (alias_) {
    // a changed alias must not land on the old one: the picture under it first
    clear(28, 8, 100, 20);
    // The source offset maps the box back into the picture that draw_background puts at (15, 9): x
    // 28 lies at its column 13, and y 8 lies one row above it.
    top_[v]->draw(28, 8, 100, 20, 28 - 15, 8 - 9);
    jw_draw_text(alias_, kFontAlias, kInk[v].alias, 28, 8, 100, 20, FL_ALIGN_TOP_LEFT);
  }
  // the day shows icon set 1, the night set 0
  jw_draw_icons(icon_[v ? 0 : 1], 6);
}

// Example in 12-hour mode at 13:05: the shown hour is 1, so the tens place is cleared, 1 goes to x
// 60, 0 and 5 to x 118 and 160, and the pm mark is drawn.
void AppWeekly::draw_time() {
  int v = night_;
  int hour = jw_shown_hour(time_.tm_hour, g_clock_mode);
  Zn_Pixmap** d = digit_[v];
  if (hour / 10) {
    d[hour / 10 % 10]->draw(18, 68);
  } else {
    // Going from 12:59 to 1:00 would leave the old 1 standing, so the tens place is wiped with the
    // size of a digit. A width or height that is not positive counts as 0 and clears nothing.
    int w = d[0]->width() > 0 ? d[0]->width() : 0, h = d[0]->height() > 0 ? d[0]->height() : 0;
    clear(18, 68, w, h);
  }
  d[hour % 10]->draw(60, 68);
  // A minute outside 0 to 59 would index past the digits, so it is shown as 00.
  int m = time_.tm_min >= 0 && time_.tm_min <= 59 ? time_.tm_min : 0;
  d[m / 10]->draw(118, 68);
  d[m % 10]->draw(160, 68);
  // Tests the real hour, as the shown one is 12 both at midnight and at noon. A switch to 24-hour
  // mode redraws the whole face, which removes the mark.
  if (g_clock_mode != JW_CLOCK_24H) (time_.tm_hour < 12 ? am_[v] : pm_[v])->draw(217, 69);
}

void AppWeekly::draw_colon() {
  Zn_Pixmap* c = colon_img_[night_];
  if (colon_) c->draw(105, 81);
  else if (c->width() > 0) clear(105, 81, c->width(), c->height());
}

// Takes the full year and a month from 1. For 5 March 2024 language 1 gives "2024. 3.5", language
// 0 "3.5. 2024" and the others "5.3. 2024", each with a line end.
void AppWeekly::date_text(int year, int month, int day, int lang, char* out, int size) {
  if (lang == 1) std::snprintf(out, (size_t)size, "%04d. %d.%d\n", year, month, day);
  else if (lang == 0) std::snprintf(out, (size_t)size, "%d.%d. %04d\n", month, day, year);
  else std::snprintf(out, (size_t)size, "%d.%d. %04d\n", day, month, year);
}

void AppWeekly::draw_date() {
  int v = night_;
  // Covers both lines, the date from y 94 and the weekday from 116 to 136, so a shorter text
  // leaves nothing of the old one.
  clear(218, 94, 90, 42);
  char text[40];
  date_text(time_.tm_year + 1900, time_.tm_mon + 1, time_.tm_mday, ZnFl::language(), text, sizeof text);
  jw_draw_text(text, kFontDate, kInk[v].date, 218, 94, 90, 20, FL_ALIGN_TOP_LEFT);
  int wday = jw_checked_wday(time_.tm_wday);
  jw_draw_text(jw_day_abbr(ZnFl::language(), wday), kFontDate, kInk[v].weekday, 218, 116, 35, 20, FL_ALIGN_TOP_LEFT);
}

// Steps back from the date to the first column, then counts seven days forward. For Wednesday 1
// May 2024 with a Sunday start, w is 3 and start is -2; April's 30 days make it 28, so the row is
// 28, 29, 30, 1, 2, 3, 4 with today in column 3.
void AppWeekly::week_of(int year, int month, int day, int lang, int days[7], int* today_column) {
  int w = Zn_Date::day_of_week(year, month, day);
  if (lang == 4) w = w == 0 ? 6 : w - 1;   // the week from Monday
  int length = Zn_Date::days_in_month(month, Zn_Date::leap_year(year));
  int start = day - w;
  if (start <= 0) {
    // the week begins in the month before
    length = month == 1 ? 31 : Zn_Date::days_in_month(month - 1, Zn_Date::leap_year(year));
    start += length;
  }
  int d = start;
  for (int c = 0; c < 7; ++c) {
    days[c] = d;
    // Seven days in a row cannot repeat a number, since a month has at least 28, so one column at
    // most matches.
    if (d == day && today_column) *today_column = c;
    // length is that of the month the row begins in, which is where the count has to wrap to 1.
    if (++d > length) d = 1;
  }
}

void AppWeekly::draw_week() {
  const Ink& ink = kInk[night_];
  int lang = ZnFl::language();
  int marked = marked_column(lang);
  for (int c = 0; c < 7; ++c)
    jw_draw_text(jw_day_letter(lang, c), kFontDate, c == marked ? ink.marked : ink.week, 34 + 39 * c, 152, 17, 17,
                 FL_ALIGN_CENTER);
  clear(34, 186, 260, 20);
  int days[7];
  // Stays -1 when no column matches; no day is then highlighted.
  int today = -1;
  week_of(time_.tm_year + 1900, time_.tm_mon + 1, time_.tm_mday, lang, days, &today);
  for (int c = 0; c < 7; ++c) {
    int x = 34 + 39 * c;
    Fl_Color colour = c == marked ? ink.marked : ink.week;
    if (c == today) {
      fl_color(ink.today_fill);
      // The two rectangles overlap to a box 18 wide and 17 high whose four corner pixels stay
      // uncovered, which rounds it.
      fl_rectf(x + 1, 186, 16, 17);
      fl_rectf(x, 187, 18, 15);
      colour = ink.today;
    }
    int d = days[c] >= 0 && days[c] <= 31 ? days[c] : 0;
    jw_draw_text(kDayNumber[d], kFontDate, colour, x, 186, 17, 17, FL_ALIGN_CENTER);
  }
}

// Shows the resting sun or moon while animation_ is -1, otherwise the frame it counts, and then
// moves the count on.
void AppWeekly::animation_step() {
  int v = night_;
  Zn_Pixmap* rest = v ? moon_ : sun_;
  if (animation_ == -1) {
    rest->draw(250, 27);
    return;
  }
  // The old frame goes before the next is read, so two are never in memory together.
  delete frame_;
  frame_ = nullptr;
  // The count is kept when the variant changes, so at 18:00 the night row goes on from the frame
  // the day row had reached. An index outside the table ends the animation.
  const char* path = animation_ >= 0 && animation_ < kFrames ? day_night_image_path[v][animation_] : "";
  if (path && *path) {
    frame_ = jw_load(path);
    ++animation_;
    frame_->draw(250, 27);
  } else {
    animation_ = -1;
    rest->draw(250, 27);
  }
}
