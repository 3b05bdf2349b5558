// The weekly face (idle face 4): a day or night picture with a large
// digital clock, the date and weekday, a strip of the current week with
// today marked, and a sun by day or a moon by night in the top-right corner
// that plays a short animation at the top of every hour, one frame a tick.
// The face also colours the idle window's spot-news ticker it is given.
#pragma once
#include "app/xol-app-idle/jw_cal_group.h"

class Zn_Scroll_Box;

class AppWeekly : public Jw_Cal_Group {
 public:
  // Second-mask bits of the parts.
  static constexpr uint32_t kTime = 1, kDate = 2, kWeek = 4, kAnimation = 8, kColon = 16;
  // Frames of the animation: a row per variant (day, night), each ended by
  // an empty entry.
  static constexpr int kFrames = 11;
  static const char* const day_night_image_path[2][kFrames];

  explicit AppWeekly(Fl_Widget* scroll_box);
  ~AppWeekly() override;
  // 1 when the hour of the time last shown is below 6 or 18 and later.
  int check_day_night() const;
  void change_scroll_color();
  void update_time(QTm now) override;
  void draw() override;
  int handle(int event) override { return Fl_Group::handle(event); }

  int night() const { return night_; }
  int animation() const { return animation_; }
  int colon() const { return colon_; }
  static int g_clock_mode;
  // The seven day numbers of the week strip for a date (language 4 starts
  // the week on Monday), and the column of today.
  static void week_of(int year, int month, int day, int language, int days[7], int* today_column);
  // The date line as the face writes it, by language.
  static void date_text(int year, int month, int day, int language, char* out, int size);

 private:
  void load();
  void clear(int x, int y, int w, int h);
  void draw_background();
  void draw_alias_and_icons();
  void draw_time();
  void draw_colon();
  void draw_date();
  void draw_week();
  void animation_step();

  Zn_Scroll_Box* scroll_ = nullptr;   // the idle window's ticker, not owned
  int initialised_ = 0;
  Zn_Pixmap* background_[2] = {};
  Zn_Pixmap* digit_[2][10] = {};
  Zn_Pixmap* colon_img_[2] = {};
  Zn_Pixmap* am_[2] = {};
  Zn_Pixmap* pm_[2] = {};
  Zn_Pixmap* week_[2] = {};
  Zn_Pixmap* top_[2] = {};
  Zn_Pixmap* wing_ = nullptr;
  Zn_Pixmap* frame_ = nullptr;        // the animation frame shown now
  Zn_Pixmap* sun_ = nullptr;
  Zn_Pixmap* moon_ = nullptr;
  Zn_Pixmap* icon_[2][JW_ICON_SLOTS] = {};   // status icons of sets 0 and 1
  int colon_ = 1;
  int night_ = 1;
  int animation_ = -1;
};
