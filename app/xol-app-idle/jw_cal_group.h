// The base of the idle window's clock faces: Jw_Cal_Group holds the time a
// face shows, a second damage mask naming the parts to redraw at the next
// draw(), and the alias shown near the top edge. Beside it, what every face
// shares: the 12/24-hour mode of the call manager, the hour rule, the
// weekday check, the month names, the status-icon strip and two drawing
// aids. A face is 320 x 240 at (0, 0) and has no children; the idle window
// ticks it (update_time) two or three times a second.
#pragma once
#include <cstdint>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

class Zn_Pixmap;

// Widget damage bits of a face: 0x40 parts named by the second mask only,
// 0x80 everything.
constexpr uchar JW_DAMAGE_PARTS = 0x40;
constexpr uchar JW_DAMAGE_FULL = FL_DAMAGE_ALL;
// The second mask's bit of the alias line, in every face.
constexpr uint32_t JW_DAMAGE2_ALIAS = 0x800000;

// The call manager's mode words: 9 a 24-hour display, any other 12-hour.
constexpr int JW_CLOCK_24H = 9;
constexpr int JW_CLOCK_12H = 8;

// Status-icon slots of the strip.
constexpr int JW_ICON_SLOTS = 8;

class Jw_Cal_Group : public Zn_Group_Base {
 public:
  Jw_Cal_Group(int x, int y, int w, int h, char* label);
  ~Jw_Cal_Group() override = default;

  void alias(char* text);
  const char* alias() const { return alias_; }
  void damage2(int bits) { damage2_ |= (uint32_t)bits; }
  int damage2() const { return (int)damage2_; }
  void clear_damage2(int value) { damage2_ = (uint32_t)value; }
  const QTm& time() const { return time_; }

  void draw() override;
  // The new local time, on every tick of the idle window.
  virtual void update_time(QTm now) = 0;

 protected:
  // Whether the widget damage asks for everything (any bit but 0x40).
  bool full_redraw() const { return (damage() & ~JW_DAMAGE_PARTS) != 0; }
  // The end of every face's tick: the parts named in the second mask marked
  // for redraw, everything when the 12/24-hour mode differs from the class's
  // copy `seen` (which then takes it), and the new time kept.
  void finish_tick(const QTm& now, int mode, int* seen);

  QTm time_{};
  uint32_t damage2_ = 0;
  char* alias_ = nullptr;
};

// ---- what the faces share ----

// The call manager's 12/24-hour word, JW_CLOCK_12H while it has none.
int jw_clock_mode();
// The hour shown: unchanged in 24-hour mode, 12 for 0 and hour - 12 for
// 13..23 in 12-hour mode.
int jw_shown_hour(int hour, int mode);
// The weekday's low byte, 0 (Sunday) with the console's error line when it
// lies outside 0..6.
int jw_checked_wday(int wday);
// The date class's abbreviated weekday name (language 0..10, weekday 0..6
// from Sunday; an id outside them reads language 0 or Sunday).
const char* jw_day_abbr(int language, int wday);
// The date class's one-letter weekday head of a calendar column (language 4 from
// Monday, the others from Sunday).
const char* jw_day_letter(int language, int column);
// The twelve month names of the string database, each cut to at most 9
// bytes (never inside a two-byte character).
void jw_month_names(char names[12][10]);
// The current local time of the target.
QTm jw_local_now();
// Whether the hour and minute shown, or the date shown, differ between two
// times. A clock set anew (the PBX's time) can change the hour or the day
// and keep the minute, so a face compares more than the minute.
bool jw_new_hour_minute(const QTm& was, const QTm& now);
bool jw_new_date(const QTm& was, const QTm& now);

// The eight status-icon images of set 0 or 1, slot by slot.
void jw_load_icons(Zn_Pixmap* icons[JW_ICON_SLOTS], int set);
void jw_delete_icons(Zn_Pixmap* icons[JW_ICON_SLOTS]);
// The shown slots' images from x 288 leftwards, 27 pixels apart, at y.
void jw_draw_icons(Zn_Pixmap* const icons[JW_ICON_SLOTS], int y);
// The x of each shown slot's icon in the strip, -1 for a hidden slot.
void jw_icon_places(int x[JW_ICON_SLOTS]);
// An image of the flash volume (the path is copied for the loader).
Zn_Pixmap* jw_load(const char* path);

// Fills the rectangle with copies of the image's column src_x, one
// h-high strip from (src_x, src_y) per column.
void OneWidthImageStretchBlt(Zn_Pixmap* image, int x, int y, int w, int h, int src_x, int src_y);
// A 50 % black chequer over the rectangle: every pixel whose x and y are
// both even or both odd.
void Draw_Dimmed(int x, int y, int w, int h);
// Draws the text with the font and colour in the box.
void jw_draw_text(const char* text, int font, Fl_Color colour, int x, int y, int w, int h, int align);
