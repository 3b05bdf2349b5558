// The calendar face (idle face 3): the month's grid with today marked, a big
// month number (the day of the month in languages 2 and 4) with the month's
// name and the year under it, a small digital clock with a blinking colon
// and an am/pm mark, the alias and the status-icon strip.
#pragma once
#include "app/xol-app-idle/jw_cal_group.h"

class AppCalendar : public Jw_Cal_Group {
 public:
  static constexpr uint32_t kDateBlock = 1, kTime = 2, kGrid = 4, kColon = 8;

  AppCalendar();
  ~AppCalendar() override;
  void update_time(QTm now) override;
  void draw() override;
  int handle(int event) override { return Fl_Group::handle(event); }
  void draw_day_string(char* text, int x, int y, int w, int h, Fl_Align align, Fl_Color colour);

  int colon() const { return colon_; }
  static int g_clock_mode;
  // The parts a tick from `was` to `now` changes in the language (the big
  // number is the day of the month in languages 2 and 4).
  static uint32_t changed_parts(const QTm& was, const QTm& now, int language);
  // The grid cell (column, row) of a day of the shown month.
  static void cell_of(int year, int month, int day, int language, int* column, int* row);

 private:
  void load();
  void draw_alias_and_icons();
  void draw_date_block();
  void draw_time();
  void draw_grid();
  void draw_colon();
  void repaint(int x, int y, int w, int h);

  int initialised_ = 0;
  Zn_Pixmap* background_ = nullptr;
  Zn_Pixmap* month_[11] = {};   // 0..9 and the leading digit of 10..12
  Zn_Pixmap* digit_[10] = {};
  Zn_Pixmap* colon_img_ = nullptr;
  Zn_Pixmap* am_ = nullptr;
  Zn_Pixmap* pm_ = nullptr;
  Zn_Pixmap* icon_[JW_ICON_SLOTS] = {};
  int colon_ = 0;
};
