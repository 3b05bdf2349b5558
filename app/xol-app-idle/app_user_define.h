// The idle faces made of the user's own pictures (BackGround 5, 6 and 7:
// /configs/images/user/user_defined1.jpg, 2 or 3) with the clock drawn over
// them, in one of two looks chosen by UserDefinedFontColor: AppUserDefineCalendar
// (0 light text, 1 dark text: a month calendar, a date block and a clock in
// outlined text) and AppUserDefine (2: a compact clock, the date and the
// status icons over a darkened top strip). The pictures come from outside
// the telephone (the PC link, user-data downloads): they are read through
// the toolkit's checked image loader, and a damaged or oversized one leaves
// the face drawn on a plain ground with the reason on the console.
// Also what the preview of the looks (app_user_define_view.h) draws with.
#pragma once
#include "app/xol-app-idle/jw_cal_group.h"

// The picture of a BackGround value (6: the second, 7: the third, any other
// the first), as "/configs/images/user/user_definedN.jpg".
void user_define_picture_path(int background, char* out, int size);
// UserDefinedFontColor kept within its five values (0..4).
int user_define_font_value(int value);

// The eleven colours of the calendar look and its outline, for a font value
// (1 the dark set, any other the light set).
struct UserDefineColors {
  Fl_Color big_number, month_year, ampm, time, weekday_head, day_number, marked, today_fill, today, colon, alias,
      outline;
};
UserDefineColors user_define_colors(int font_value);

// The user's picture, the compact clock's images and the status icons, as
// both looks and the preview draw them.
class UserDefineArt {
 public:
  UserDefineArt(const char* picture_path, bool compact_images);
  ~UserDefineArt();
  UserDefineArt(const UserDefineArt&) = delete;
  UserDefineArt& operator=(const UserDefineArt&) = delete;
  // Whether the picture could be read.
  bool has_picture() const;
  // The picture at its own size (or the plain ground without it).
  void draw_picture();
  // The rectangle again from the picture, then darkened when asked.
  void repaint(int x, int y, int w, int h, bool dim);

  // The compact look's parts (each repaints and darkens its place first).
  void draw_compact_alias(const char* alias);
  void draw_compact_icons();
  // The status-icon strip at y, over what is there.
  void draw_icons(int y);
  void draw_compact_date(const QTm& t);
  void draw_compact_time(const QTm& t, int mode);
  void draw_compact_colon(int on);
  // The calendar look's parts, in outlined text of the colours.
  void draw_calendar_alias(const char* alias, const UserDefineColors& c, int box_w);
  void draw_calendar_date(const QTm& t, const UserDefineColors& c, int month_y);
  void draw_calendar_time(const QTm& t, const UserDefineColors& c, int mode);
  void draw_calendar_colon(int on, const UserDefineColors& c);
  void draw_calendar_grid(const QTm& t, const UserDefineColors& c);

  Zn_Pixmap* icon(int slot) const { return slot >= 0 && slot < JW_ICON_SLOTS ? icon_[slot] : nullptr; }
  Zn_Pixmap* colon_image() const { return colon_; }

 private:
  Zn_Pixmap* picture_ = nullptr;
  Zn_Pixmap* digit_[10] = {};
  Zn_Pixmap* colon_ = nullptr;
  Zn_Pixmap* am_ = nullptr;
  Zn_Pixmap* pm_ = nullptr;
  Zn_Pixmap* icon_[JW_ICON_SLOTS] = {};
};

// Outlined text: the text in the outline colour at the four diagonal
// neighbours of (x, y), then in the colour at (x, y), all in the same box.
void user_define_draw_string(const char* text, int x, int y, int w, int h, Fl_Align align, Fl_Color colour,
                             Fl_Color outline);
// The alias through string 53 of the string database (a format of one
// text; a pattern with other conversions is not used), at most 23 bytes.
void user_define_alias_text(const char* alias, char out[24]);

class AppUserDefine : public Jw_Cal_Group {
 public:
  static constexpr uint32_t kDate = 1, kTime = 2, kColon = 8;
  AppUserDefine();
  ~AppUserDefine() override;
  void update_time(QTm now) override;
  void draw() override;
  int handle(int event) override { return Fl_Group::handle(event); }
  int colon() const { return colon_; }
  static int g_clock_mode;

 private:
  int initialised_ = 0;
  UserDefineArt* art_ = nullptr;
  int colon_ = 0;
};

class AppUserDefineCalendar : public Jw_Cal_Group {
 public:
  static constexpr uint32_t kDateBlock = 1, kTime = 2, kGrid = 4, kColon = 8;
  AppUserDefineCalendar();
  ~AppUserDefineCalendar() override;
  void font_set_color();
  void update_time(QTm now) override;
  void draw() override;
  int handle(int event) override { return Fl_Group::handle(event); }
  int colon() const { return colon_; }
  const UserDefineColors& colors() const { return colors_; }
  static int g_clock_mode;

 private:
  int initialised_ = 0;
  UserDefineArt* art_ = nullptr;
  int colon_ = 0;
  UserDefineColors colors_{};
};

// Registers the weekly face (BackGround 4) and the user-picture faces
// (5..7) with the idle window.
void q_app_user_faces_init();
