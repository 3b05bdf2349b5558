// The clock faces' base and shared parts (see jw_cal_group.h).
#include "app/xol-app-idle/jw_cal_group.h"

#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-main/xol_app.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "vx_io.h"

namespace {
// The strip's files, slot by slot (the same names in both sets).
const char* const kIconFiles[JW_ICON_SLOTS] = {
    "07_icon_transfer.bmp", "07_icon_sms.bmp",   "07_icon_alarm.bmp", "07_icon_lock.bmp",
    "07_icon_inMsg.bmp",    "07_icon_nocall.bmp", "07_icon_mute.bmp",  "07_icon_headset.bmp",
};
// The months have consecutive ids, January 684 to December 695.
constexpr int kMonthNameFirst = 684;
}  // namespace

// The time is read at once because derived constructors already need it, AppWeekly for instance to
// choose day or night.
Jw_Cal_Group::Jw_Cal_Group(int x, int y, int w, int h, char* label) : Zn_Group_Base(x, y, w, h, label) {
  time_ = jw_local_now();
}

// Keeps the pointer and not a copy, so the buffer must outlive its use here. Passing the same
// buffer again after changing its text is how a new alias gets drawn.
void Jw_Cal_Group::alias(char* text) {
  alias_ = text;
  damage(JW_DAMAGE_PARTS);
  damage2_ |= JW_DAMAGE2_ALIAS;
}

// Call it at the end of update_time, after all comparisons with time_. With a null seen the mode
// is not looked at.
void Jw_Cal_Group::finish_tick(const QTm& now, int mode, int* seen) {
  if (damage2_) damage(JW_DAMAGE_PARTS);
  if (seen && mode != *seen) {
    damage(JW_DAMAGE_FULL);
    *seen = mode;
  }
  time_ = now;
}

// Draws every child on full damage and otherwise only the children that are damaged themselves. A
// face that paints itself, such as AppWeekly, replaces this.
void Jw_Cal_Group::draw() {
  if (damage() & FL_DAMAGE_ALL) {
    for (int i = 0; i < children(); ++i) draw_child(*child(i));
  } else {
    for (int i = 0; i < children(); ++i) update_child(*child(i));
  }
}

// ---------------------------------------------------------------- shared

int jw_clock_mode() {
  _QApp* app = q_app_get_handle();
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return JW_CLOCK_12H;
  }
  return app->clock_mode ? (int)*app->clock_mode : JW_CLOCK_12H;
}

// 0 gives 12, 12 stays 12, 13 gives 1 and 23 gives 11.
int jw_shown_hour(int hour, int mode) {
  if (mode == JW_CLOCK_24H) return hour;
  if (hour >= 13 && hour <= 23) return hour - 12;
  if (hour == 0) return 12;
  return hour;
}

int jw_checked_wday(int wday) {
  // Only the low byte counts: 259 becomes 3, while -1 becomes 255 and is reported and replaced by
  // 0.
  int d = wday & 0xFF;
  if (d > 6) {
    vx::printf("[Error] Error to receive index of wday from server. Set to 0\n");
    d = 0;
  }
  return d;
}

const char* jw_day_abbr(int language, int wday) {
  if (language < 0 || language >= Zn_Date::kLanguages) language = 0;
  // The table is flat with seven names for each language: language 4 and weekday 2 read entry 30.
  return Zn_Date::day_abbr_name[language * 7 + (wday >= 0 && wday <= 6 ? wday : 0)];
}

const char* jw_day_letter(int language, int column) {
  if (language < 0 || language >= Zn_Date::kLanguages) language = 0;
  return Zn_Date::day_letter_name[language * 7 + (column >= 0 && column <= 6 ? column : 0)];
}

void jw_month_names(char names[12][10]) {
  for (int m = 0; m < 12; ++m) {
    // Nine bytes and the terminator just fill a row of names.
    std::string s = zn_bounded_copy(_q_strs_get(kMonthNameFirst + m), 9);
    std::memcpy(names[m], s.c_str(), s.size() + 1);
  }
}

QTm jw_local_now() {
  uint32_t now = q_os_time();
  QTm tm{};
  q_os_localtime(&now, &tm);
  return tm;
}

bool jw_new_hour_minute(const QTm& was, const QTm& now) {
  return now.tm_min != was.tm_min || now.tm_hour != was.tm_hour;
}

bool jw_new_date(const QTm& was, const QTm& now) {
  return now.tm_mday != was.tm_mday || now.tm_mon != was.tm_mon || now.tm_year != was.tm_year;
}

// The caller owns the image. A path longer than 127 bytes is cut.
Zn_Pixmap* jw_load(const char* path) {
  char copy[128];
  std::snprintf(copy, sizeof copy, "%s", path);
  return new Zn_Pixmap(copy);
}

// Any set other than 0 reads folder 1. The images must be given back with jw_delete_icons.
void jw_load_icons(Zn_Pixmap* icons[JW_ICON_SLOTS], int set) {
  for (int i = 0; i < JW_ICON_SLOTS; ++i) {
    char path[96];
    std::snprintf(path, sizeof path, "/configs/images/korvane/app/idle01/%d/%s", set ? 1 : 0, kIconFiles[i]);
    icons[i] = jw_load(path);
  }
}

void jw_delete_icons(Zn_Pixmap* icons[JW_ICON_SLOTS]) {
  for (int i = 0; i < JW_ICON_SLOTS; ++i) {
    delete icons[i];
    // Nulled so that a second call, or jw_draw_icons, does not touch a deleted image.
    icons[i] = nullptr;
  }
}

void jw_icon_places(int x[JW_ICON_SLOTS]) {
  int n = 0;
  // n counts only the shown slots, so hidden ones leave no gap: with slots 0 and 2 shown the
  // places are 288, -1 and 261. With all eight shown the last is at 99.
  for (int i = 0; i < JW_ICON_SLOTS; ++i) x[i] = g_siIcon_[i] ? 288 - 27 * n++ : -1;
}

void jw_draw_icons(Zn_Pixmap* const icons[JW_ICON_SLOTS], int y) {
  int x[JW_ICON_SLOTS];
  // Worked out on every draw, so the strip follows g_siIcon_ without being told of a change.
  jw_icon_places(x);
  for (int i = 0; i < JW_ICON_SLOTS; ++i)
    if (x[i] >= 0 && icons[i]) icons[i]->draw(x[i], y);
}

void OneWidthImageStretchBlt(Zn_Pixmap* image, int x, int y, int w, int h, int src_x, int src_y) {
  if (!image) return;
  // One draw call for each column; a width of 0 or less draws nothing.
  for (int i = x; i < x + w; ++i) image->draw(i, y, 1, h, src_x, src_y);
}

void Draw_Dimmed(int x, int y, int w, int h) {
  fl_color(FL_BLACK);
  for (int py = y; py < y + h; ++py)
    for (int px = x; px < x + w; ++px)
      if ((px & 1) == (py & 1)) fl_point(px, py);
}

void jw_draw_text(const char* text, int font, Fl_Color colour, int x, int y, int w, int h, int align) {
  if (!text) return;
  // Font and colour are the toolkit's global drawing state, so both are set right before the text.
  // The size is always 14.
  fl_font(font, 14);
  fl_color(colour);
  zn_draw_text(text, x, y, w, h, align);
}
