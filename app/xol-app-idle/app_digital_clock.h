// The digital clock face (idle face 0): four digit images with a blinking
// colon, an am/pm mark in 12-hour mode, the date line with the weekday, the
// alias at the top left and the status-icon strip at the top right.
#pragma once
#include "app/xol-app-idle/jw_cal_group.h"

class AppDigitalClock : public Jw_Cal_Group {
 public:
  // Second-mask bits.
  static constexpr uint32_t kTime = 1, kDate = 2, kIcons = 4, kColon = 8;

  AppDigitalClock();
  ~AppDigitalClock() override;
  void update_time(QTm now) override;
  void draw() override;
  int handle(int event) override { return Fl_Group::handle(event); }

  int colon() const { return colon_; }
  // The mode the class saw last (8 until a face of it first ticks).
  static int g_clock_mode;
  // The date line of the time for the current language (with its newline).
  static void date_text(const QTm& t, char* out, int size);

 private:
  void load();
  Zn_Pixmap* background() const;
  void draw_alias();
  void draw_date();
  void draw_time();
  void draw_colon();

  int initialised_ = 0;
  Zn_Pixmap* back24_ = nullptr;
  Zn_Pixmap* back12_ = nullptr;
  Zn_Pixmap* digit_[10] = {};
  Zn_Pixmap* colon_img_ = nullptr;
  Zn_Pixmap* am_ = nullptr;
  Zn_Pixmap* pm_ = nullptr;
  Zn_Pixmap* icon_[JW_ICON_SLOTS] = {};
  int colon_ = 1;
  char date_[48] = "";
};
