// The user-picture faces (see app_user_define.h) and their registration,
// with the weekly face's, in the idle window's table of faces.
#include "app/xol-app-idle/app_user_define.h"

#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-idle/app_calendar.h"
#include "app/xol-app-idle/app_user_define_view.h"
#include "app/xol-app-idle/app_weekly.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "app/xol-app-main/xol_app.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_image.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "target/boot.h"
#include "vx_io.h"

// the calendar look redraws the parts the calendar face does, by the same bits
static_assert(AppUserDefineCalendar::kDateBlock == AppCalendar::kDateBlock &&
                  AppUserDefineCalendar::kTime == AppCalendar::kTime && AppUserDefineCalendar::kGrid == AppCalendar::kGrid,
              "the calendar look's parts");

// Draws clock faces over a user's picture in two looks, and registers builders for them and the
// weekly face with the idle window. A builder picks the look from the font value; the face's
// constructor reads the configured background number and creates a UserDefineArt, which holds the
// images and does the painting. On each tick update_time marks changed parts in damage2_, and draw
// calls the matching art methods, which mostly restore their rectangle from the picture before
// drawing. The calendar look takes its changed parts and grid cells from AppCalendar, so the two
// must stay in step.
int AppUserDefine::g_clock_mode = JW_CLOCK_12H;
int AppUserDefineCalendar::g_clock_mode = JW_CLOCK_12H;

namespace {
#define IDLE05 "/configs/images/korvane/app/idle05/"
// digits 0..9, am, pm, colon
const char* const kCompactImages[13] = {IDLE05 "0.bmp", IDLE05 "1.bmp", IDLE05 "2.bmp",  IDLE05 "3.bmp",
                                        IDLE05 "4.bmp", IDLE05 "5.bmp", IDLE05 "6.bmp",  IDLE05 "7.bmp",
                                        IDLE05 "8.bmp", IDLE05 "9.bmp", IDLE05 "am.bmp", IDLE05 "pm.bmp",
                                        IDLE05 "colon.bmp"};
// Indexed by day minus one, so the grid loop has to stop at 31 entries.
const char* const kDayNumbers[31] = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11",
                                     "12", "13", "14", "15", "16", "17", "18", "19", "20", "21", "22",
                                     "23", "24", "25", "26", "27", "28", "29", "30", "31"};
constexpr int kAliasString = 53;
// With the terminating zero this exactly fills the char[24] buffers the callers pass.
constexpr int kAliasMax = 23;
// The ground of a face whose picture cannot be shown.
constexpr Fl_Color kPlainGround = FL_BLACK;
const Fl_Color kTickerBlue = fl_rgb_color(173, 207, 255);
constexpr Fl_Color kTickerLight = 87;

// The font-colour value of the calendar look last built (the outline reads it).
int g_font_color = 0;

// a power-on starts the faces' classes with the 12-hour mode
const bool g_reset_hook = (sim::add_reset_hook([] {
                             // The hook is added during static initialisation: the comma
                             // expression registers this lambda and then yields true for
                             // g_reset_hook. A further face class with its own static mode needs
                             // its own line here.
                             AppWeekly::g_clock_mode = JW_CLOCK_12H;
                             AppUserDefine::g_clock_mode = JW_CLOCK_12H;
                             AppUserDefineCalendar::g_clock_mode = JW_CLOCK_12H;
                             g_font_color = 0;
                           }),
                           true);

bool day_first(int lang) { return lang == 4 || lang == 2; }
// The column drawn in the marked colour, head letter and day numbers alike: the first in languages
// 0 and 1, the last in the others.
int marked_column(int lang) { return lang == 0 || lang == 1 ? 0 : 6; }

// A null or empty image counts as zero wide, so rectangles computed from it cannot turn negative.
int width_of(Zn_Pixmap* p) { return p && p->width() > 0 ? p->width() : 0; }
int height_of(Zn_Pixmap* p) { return p && p->height() > 0 ? p->height() : 0; }
}  // namespace

void user_define_picture_path(int background, char* out, int size) {
  const char* name = background == 6 ? "images/user/user_defined2.jpg"
                     : background == 7 ? "images/user/user_defined3.jpg"
                                        : "images/user/user_defined1.jpg";
  std::snprintf(out, (size_t)size, "%s%s", "/configs/", name);
}

// Out-of-range settings are pulled to the nearest end: -1 becomes 0 and 9 becomes 4.
int user_define_font_value(int value) { return value < 0 ? 0 : value > 4 ? 4 : value; }

// The values are positional and must follow the field order of UserDefineColors, from big_number
// to outline. Small numbers are FLTK colour-map indexes, while fl_rgb_color packs a direct colour.
// The dark set has a white outline and the light set a black one, which keeps the text readable on
// any picture.
UserDefineColors user_define_colors(int v) {
  if (v == 1) {
    return {FL_BLACK, fl_rgb_color(88, 50, 0), 100, fl_rgb_color(16, 16, 16), fl_rgb_color(88, 50, 0), FL_BLACK,
            99, 84, FL_WHITE, FL_BLACK, fl_rgb_color(88, 50, 0), FL_WHITE};
  }
  return {FL_WHITE, fl_rgb_color(64, 180, 229), FL_WHITE, fl_rgb_color(161, 214, 254), fl_rgb_color(165, 235, 255),
          FL_WHITE, 97, 96, 88, fl_rgb_color(161, 214, 254), FL_WHITE, FL_BLACK};
}

void user_define_draw_string(const char* text, int x, int y, int w, int h, Fl_Align align, Fl_Color colour,
                             Fl_Color outline) {
  // The four outline copies go first so that the final pass covers them where they overlap. The
  // font is not set here: callers select it with fl_font beforehand. The current colour is left at
  // the text colour.
  if (!text) return;
  fl_color(outline);
  zn_draw_text(text, x + 1, y + 1, w, h, align);
  zn_draw_text(text, x - 1, y - 1, w, h, align);
  zn_draw_text(text, x + 1, y - 1, w, h, align);
  zn_draw_text(text, x - 1, y + 1, w, h, align);
  fl_color(colour);
  zn_draw_text(text, x, y, w, h, align);
}

void user_define_alias_text(const char* alias, char out[24]) {
  const char* fmt = _q_strs_get(kAliasString);
  // the pattern is the string database's: used only when it takes one text
  if (!fmt || !zn_printf_format_ok(fmt, "s")) fmt = "%s";
  // The formatted text is first bounded to 255 bytes, then cut to kAliasMax. The memcpy below
  // depends on that second limit: 23 bytes plus the zero fill out completely.
  char full[256];
  std::snprintf(full, sizeof full, fmt, alias ? alias : "");
  std::string cut = zn_bounded_copy(full, kAliasMax);
  std::memcpy(out, cut.c_str(), cut.size() + 1);
}

// ---------------------------------------------------------------- the art

UserDefineArt::UserDefineArt(const char* path, bool compact) {
  char copy[96];
  std::snprintf(copy, sizeof copy, "%s", path);
  picture_ = new Zn_Pixmap(copy, GR_IMAGE_STRICT);
  if (!picture_->has_image())
    vx::printf("[IDLE] the user picture %s cannot be shown: the face is drawn without it\n", copy);
  // Without the compact images the digit, am/pm and colon pointers stay null, so an art object
  // built with false may only be used for the calendar parts, which draw their clock as text.
  if (compact) {
    for (int i = 0; i < 10; ++i) digit_[i] = jw_load(kCompactImages[i]);
    am_ = jw_load(kCompactImages[10]);
    pm_ = jw_load(kCompactImages[11]);
    colon_ = jw_load(kCompactImages[12]);
  }
  jw_load_icons(icon_, 0);
}

UserDefineArt::~UserDefineArt() {
  delete picture_;
  for (Zn_Pixmap*& p : digit_) delete p;
  delete am_;
  delete pm_;
  delete colon_;
  jw_delete_icons(icon_);
}

// picture_ is set even when loading failed, so has_image is the test that decides between the
// picture and the plain ground.
bool UserDefineArt::has_picture() const { return picture_ && picture_->has_image(); }

void UserDefineArt::draw_picture() {
  if (!has_picture()) {
    fl_rectf(0, 0, 320, 240, kPlainGround);
    return;
  }
  picture_->draw(0, 0);
}

// Every partial redraw erases through here. With a picture 200 pixels wide, a rectangle at x 122
// of width 192 reaches 314, so it is filled with the plain ground first and the picture then
// covers what it can. Dimming comes last and works on freshly restored pixels; darkening what is
// already on screen would make it darker at each tick.
void UserDefineArt::repaint(int x, int y, int w, int h, bool dim) {
  if (has_picture()) {
    // the parts the picture does not cover are the plain ground
    if (x + w > picture_->width() || y + h > picture_->height()) fl_rectf(x, y, w, h, kPlainGround);
    picture_->draw(x, y, w, h, x, y);
  } else {
    fl_rectf(x, y, w, h, kPlainGround);
  }
  if (dim) Draw_Dimmed(x, y, w, h);
}

void UserDefineArt::draw_compact_alias(const char* alias) {
  if (!alias) return;
  char text[24];
  user_define_alias_text(alias, text);
  repaint(255, 27, 60, 18, true);
  jw_draw_text(text, 8, FL_WHITE, 255, 27, 100, 18, FL_ALIGN_TOP_LEFT);
}

void UserDefineArt::draw_compact_icons() {
  repaint(99, 5, 221, 20, true);
  jw_draw_icons(icon_, 5);
}

void UserDefineArt::draw_icons(int y) { jw_draw_icons(icon_, y); }

void UserDefineArt::draw_compact_date(const QTm& t) {
  repaint(138, 26, 100, 16, true);
  char text[32];
  int wday = jw_checked_wday(t.tm_wday);
  // Day before month whatever the language; only the weekday's name changes. The 5th of March
  // starts "5.3(".
  std::snprintf(text, sizeof text, "%d.%d(%s)", t.tm_mday, t.tm_mon + 1, jw_day_abbr(ZnFl::language(), wday));
  jw_draw_text(text, 8, FL_WHITE, 138, 26, 100, 16, FL_ALIGN_TOP_LEFT);
}

void UserDefineArt::draw_compact_time(const QTm& t, int mode) {
  int hour = jw_shown_hour(t.tm_hour, mode);
  // Room for two digits and a pixel between them: digits 17 wide give 35. The same size serves the
  // hour and the minutes.
  int w = 2 * width_of(digit_[0]) + 1, h = height_of(digit_[0]);
  repaint(10, 15, w, h, true);
  // A zero tens digit is left out, so a shown hour of 9 puts its one digit at x 28. The repaint
  // above is what removes the old tens digit when 12 turns into 1.
  if (hour / 10) digit_[hour / 10 % 10]->draw(10, 15);
  digit_[hour % 10]->draw(28, 15);
  repaint(52, 15, w, h, true);
  // Minutes outside 0..59 leave the place blank, since they could index past the ten digit images.
  if (t.tm_min >= 0 && t.tm_min <= 59) {
    digit_[t.tm_min / 10]->draw(52, 15);
    digit_[t.tm_min % 10]->draw(69, 15);
  }
  if (mode != JW_CLOCK_24H) (t.tm_hour < 12 ? am_ : pm_)->draw(93, 15);
}

void UserDefineArt::draw_compact_colon(int on) {
  // The ground is restored in both states; the off state is just this repaint with nothing drawn
  // over it.
  repaint(47, 15, width_of(colon_), height_of(colon_), true);
  if (on) colon_->draw(47, 15);
}

void UserDefineArt::draw_calendar_alias(const char* alias, const UserDefineColors& c, int box_w) {
  if (!alias) return;
  char text[24];
  user_define_alias_text(alias, text);
  // the whole box the text takes: a shorter alias leaves nothing behind
  repaint(10, 6, box_w, 30, false);
  fl_font(10, 14);
  user_define_draw_string(text, 10, 6, box_w, 30, FL_ALIGN_TOP_LEFT, c.alias, c.outline);
}

void UserDefineArt::draw_calendar_date(const QTm& t, const UserDefineColors& c, int month_y) {
  char months[12][10];
  jw_month_names(months);
  repaint(24, 41, 78, 64, false);
  // Languages 2 and 4 show the day here, the others the month, so in those two the block changes
  // daily. AppCalendar::changed_parts has to know the same rule.
  int value = day_first(ZnFl::language()) ? t.tm_mday : t.tm_mon + 1;
  char big[8];
  std::snprintf(big, sizeof big, "%d", value);
  fl_font(18, 14);
  // A single digit gets a narrower box starting further right (x 61 instead of 25), which places
  // it where the second digit of a longer number falls.
  if (value < 10) user_define_draw_string(big, 61, 42, 39, 61, FL_ALIGN_TOP_LEFT, c.big_number, c.outline);
  else user_define_draw_string(big, 25, 42, 78, 61, FL_ALIGN_TOP_LEFT, c.big_number, c.outline);
  repaint(28, 120, 80, 18, false);
  fl_font(8, 14);
  int mon = t.tm_mon >= 0 && t.tm_mon < 12 ? t.tm_mon : 0;
  // the name ends before the year begins (a long name is cut, never inside
  // a two-byte character)
  char name[16];
  int n = 0;
  double width = 0;
  // The name may take 28 pixels: it starts at 25 and must end two short of the year at 55.
  // fl_expand measures with the current font, so fl_font(8, 14) has to come before it. month_y
  // moves only the name; the year stays at 120.
  fl_expand(months[mon], name, sizeof name, 55 - 25 - 2, n, width, 0);
  user_define_draw_string(name, 25, month_y, 40, 18, FL_ALIGN_TOP_LEFT, c.month_year, c.outline);
  char year[12];
  std::snprintf(year, sizeof year, "%d", t.tm_year + 1900);
  user_define_draw_string(year, 55, 120, 40, 18, FL_ALIGN_TOP_LEFT, c.month_year, c.outline);
}

void UserDefineArt::draw_calendar_time(const QTm& t, const UserDefineColors& c, int mode) {
  char text[8];
  // One pixel larger on each side than the text box at 18, 170, because the outline is drawn one
  // pixel outside the text. The minutes' rectangle below follows the same rule.
  repaint(17, 169, 34, 24, false);
  std::snprintf(text, sizeof text, "%d", jw_shown_hour(t.tm_hour, mode));
  fl_font(14, 14);
  user_define_draw_string(text, 18, 170, 32, 22, (Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_RIGHT), c.time, c.outline);
  repaint(68, 169, 34, 24, false);
  if (t.tm_min >= 0 && t.tm_min <= 59) {
    std::snprintf(text, sizeof text, "%02d", t.tm_min);
    fl_font(14, 14);
    user_define_draw_string(text, 69, 170, 32, 22, FL_ALIGN_TOP_LEFT, c.time, c.outline);
  }
  fl_font(8, 14);
  // Restored in both modes, so a switch to the 24-hour form removes the old mark.
  repaint(18, 148, 32, 16, false);
  if (mode != JW_CLOCK_24H)
    user_define_draw_string(t.tm_hour < 12 ? "AM" : "PM", 18, 148, 32, 16, FL_ALIGN_TOP_LEFT, c.ampm, c.outline);
}

void UserDefineArt::draw_calendar_colon(int on, const UserDefineColors& c) {
  // Off restores the picture and on draws straight over it. The alternating ticks make each
  // drawing land on restored ground.
  if (!on) {
    repaint(51, 172, 18, 32, false);
    return;
  }
  fl_font(11, 14);
  user_define_draw_string(":", 51, 172, 18, 32, FL_ALIGN_TOP_LEFT, c.colon, c.outline);
}

void UserDefineArt::draw_calendar_grid(const QTm& t, const UserDefineColors& c) {
  int lang = ZnFl::language();
  int year = t.tm_year + 1900, month = t.tm_mon + 1;
  int days = Zn_Date::days_in_month(month, Zn_Date::leap_year(year));
  // Covers six rows of cells with a pixel to spare for the outline: the last row starts at 77 + 22
  // * 5 = 187. The weekday letters at y 43 lie outside it and are drawn over themselves.
  repaint(122, 76, 192, 132, false);
  fl_font(8, 14);
  int marked = marked_column(lang);
  for (int col = 0; col < 7; ++col)
    user_define_draw_string(jw_day_letter(lang, col), 123 + 28 * col, 43, 16, 16, FL_ALIGN_CENTER,
                            col == marked ? c.marked : c.weekday_head, c.outline);
  for (int i = 0; i < days && i < 31; ++i) {
    int column, row;
    AppCalendar::cell_of(year, month, i + 1, lang, &column, &row);
    // Cells are 28 pixels apart across and 22 down: column 3, row 2 lands at 207, 121.
    int bx = 123 + 28 * column, by = 77 + 22 * row;
    if (i + 1 == t.tm_mday) {
      fl_color(c.today_fill);
      // Two crossed rectangles, 15 by 17 and 17 by 15, fill a 17-pixel square except its four
      // corner pixels, which gives a rounded mark. The number on it is drawn without an outline.
      fl_rectf(bx + 1, by, 15, 17);
      fl_rectf(bx, by + 1, 17, 15);
      fl_color(c.today);
      zn_draw_text(kDayNumbers[i], bx, by, 16, 16, FL_ALIGN_CENTER);
    } else {
      user_define_draw_string(kDayNumbers[i], bx, by, 16, 16, FL_ALIGN_CENTER,
                              column == marked ? c.marked : c.day_number, c.outline);
    }
  }
}

// ---------------------------------------------------------------- compact look

AppUserDefine::AppUserDefine() : Jw_Cal_Group(0, 0, 320, 240, nullptr) {
  initialised_ = 0;
  colon_ = 0;
  char path[96];
  // The background number is read once, at construction; showing another picture takes a new face
  // object.
  user_define_picture_path((int)q_confs_get(Q_CONFS_BACKGROUND), path, sizeof path);
  art_ = new UserDefineArt(path, true);
  initialised_ = 1;
}

AppUserDefine::~AppUserDefine() {
  delete art_;
  initialised_ = 0;
}

void AppUserDefine::update_time(QTm now) {
  int mode = jw_clock_mode();
  colon_ = !colon_;
  damage2_ |= kColon;
  if (jw_new_date(time_, now)) damage2_ |= kDate;
  // A new minute flags only the time here, because draw_compact_time restores its own ground.
  if (jw_new_hour_minute(time_, now)) damage2_ |= kTime;
  finish_tick(now, mode, &g_clock_mode);
}

void AppUserDefine::draw() {
  if (full_redraw()) {
    art_->draw_picture();
    // Darkens the whole top strip once. The part methods then restore and darken their own
    // rectangles, all within these 50 rows, so no place is dimmed twice.
    Draw_Dimmed(0, 0, 320, 50);
    art_->draw_compact_alias(alias_);
    art_->draw_compact_icons();
    art_->draw_compact_date(time_);
    art_->draw_compact_time(time_, g_clock_mode);
  } else {
    if (damage2_ & JW_DAMAGE2_ALIAS) art_->draw_compact_alias(alias_);
    if (damage2_ & kDate) art_->draw_compact_date(time_);
    if (damage2_ & kTime) art_->draw_compact_time(time_, g_clock_mode);
    if (damage2_ & kColon) art_->draw_compact_colon(colon_);
  }
  damage2_ = 0;
}

// ---------------------------------------------------------------- calendar look

AppUserDefineCalendar::AppUserDefineCalendar() : Jw_Cal_Group(0, 0, 320, 240, nullptr) {
  initialised_ = 0;
  colon_ = 0;
  char path[96];
  user_define_picture_path((int)q_confs_get(Q_CONFS_BACKGROUND), path, sizeof path);
  art_ = new UserDefineArt(path, false);
  initialised_ = 1;
  // colors_ is all zeros until this call, so it has to happen before the first draw.
  font_set_color();
}

AppUserDefineCalendar::~AppUserDefineCalendar() {
  delete art_;
  initialised_ = 0;
}

// The colours are cached in colors_, so after a change of the application's font colour this must
// run again, followed by a full redraw to recolour every part. Without an application handle the
// light set of value 0 is used.
void AppUserDefineCalendar::font_set_color() {
  _QApp* app = q_app_get_handle();
  g_font_color = user_define_font_value(app ? app->font_color : 0);
  colors_ = user_define_colors(g_font_color);
}

void AppUserDefineCalendar::update_time(QTm now) {
  int mode = jw_clock_mode();
  colon_ = !colon_;
  damage2_ |= kColon;
  // the parts of the calendar face, bit for bit
  damage2_ |= AppCalendar::changed_parts(time_, now, ZnFl::language());
  finish_tick(now, mode, &g_clock_mode);
}

void AppUserDefineCalendar::draw() {
  if (full_redraw()) {
    art_->draw_picture();
    art_->draw_calendar_alias(alias_, colors_, 100);
    art_->draw_icons(6);
    art_->draw_calendar_date(time_, colors_, 120);
    art_->draw_calendar_time(time_, colors_, g_clock_mode);
    art_->draw_calendar_grid(time_, colors_);
  } else {
    if (damage2_ & JW_DAMAGE2_ALIAS) art_->draw_calendar_alias(alias_, colors_, 100);
    if (damage2_ & kDateBlock) art_->draw_calendar_date(time_, colors_, 120);
    if (damage2_ & kTime) art_->draw_calendar_time(time_, colors_, g_clock_mode);
    if (damage2_ & kGrid) art_->draw_calendar_grid(time_, colors_);
    if (damage2_ & kColon) art_->draw_calendar_colon(colon_, colors_);
  }
  // Cleared after both branches, so parts already covered by a full redraw are not painted again
  // on the next one.
  damage2_ = 0;
}

// ---------------------------------------------------------------- registration

namespace {
QAppFaceBuild build_weekly(int, int, Zn_Scroll_Box* spot) { return {new AppWeekly(spot), 0.5, FL_BLACK, kTickerBlue}; }

QAppFaceBuild build_user(int, int font_color, Zn_Scroll_Box*) {
  int v = user_define_font_value(font_color);
  // Values 0 and 1 build the calendar look; 2 to 4 build the compact one, so a stored 9, clamped
  // to 4, is compact too. The first argument is unused because the constructors read the
  // background number from the configuration themselves.
  if (v < 2) return {new AppUserDefineCalendar(), 0.5, FL_BLACK, kTickerLight};
  return {new AppUserDefine(), 0.5, FL_BLACK, kTickerBlue};
}
}  // namespace

namespace {
Fl_Widget* make_preview(int picture) { return new AppUserDefineCalendarView(picture); }
int preview_value(Fl_Widget* view) {
  auto* v = dynamic_cast<AppUserDefineCalendarView*>(view);
  // A widget that is not the preview, or a null one, yields the stored font colour, so the setting
  // stays as it was.
  return v ? v->get_value() : q_app_get_handle()->font_color;
}
}  // namespace

void q_app_user_faces_init() {
  q_app_cal_register_face(4, build_weekly);
  // Backgrounds 5 to 7 share one builder, since they differ only in the picture the constructor
  // looks up.
  for (int bg = 5; bg <= 7; ++bg) q_app_cal_register_face(bg, build_user);
  // The empty braces zero any hook not assigned below.
  QAppIdleHooks hooks{};
  hooks.font_color_view = make_preview;
  hooks.font_color_value = preview_value;
  q_app_idle_register_hooks(&hooks);
}
