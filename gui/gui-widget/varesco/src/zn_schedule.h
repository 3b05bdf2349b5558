// The month calendar of the e-diary: a grid of day buttons under a row of
// weekday names, with the year and month labels, moved by the arrow keys and
// the first soft keys; the chosen day reaches the calendar's callback (its
// argument is the day number). English and Korean start the week on Sunday,
// the other languages on Monday, header and grid alike.
#pragma once
#include <FL/Fl_Box.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/varesco/src/zn_date.h"

class Zn_Button;
class Zn_Label;

class Zn_Schedule_Base : public Zn_Group_Base, public Zn_Date {
 public:
  static constexpr int kButtons = 42;  // 6 rows of 7
  Zn_Schedule_Base(int x, int y, int w, int h, const char* label = nullptr);
  ~Zn_Schedule_Base() override = default;
  Zn_Date_Base* copy() const override { return Zn_Date::copy(); }

  // Lays the shown month out over the grid.
  virtual void update();
  // The button of today when the current year and month are shown, else null.
  Zn_Button* today_button();
  // The button of day n of the shown month; null outside 1..length.
  Zn_Button* day_button(int n);
  Zn_Button* button(int i) const { return (i >= 0 && i < kButtons) ? buttons_[i] : nullptr; }
  int current_day() const { return current_day_; }
  // The grid column of a weekday (0 Sunday): 0..6.
  static int column_of(int weekday);

  // The two looks of a day button: the number alone, and the rounded
  // double frame around the shown day.
  static void plain_drawer(Zn_Button* b);
  static void focus_drawer(Zn_Button* b);

 protected:
  static void day_button_cb(Fl_Widget* w, void* calendar);
  int current_day_ = -1;
  Zn_Button* buttons_[kButtons] = {};
  char day_texts_[32][10] = {};
};

class Zn_Schedule : public Zn_Schedule_Base {
 public:
  Zn_Schedule(int x, int y, int w, int h, const char* label = nullptr);
  ~Zn_Schedule() override = default;

  void update() override;
  void next_month();
  void previous_month();
  void next_year();
  void previous_year();
  int selected_day() const { return selected_day_; }
  void selected_day(int d);
  void set_key_handle_enable(int on) { key_handling_ = on; }
  int get_key_handle_enable() const { return key_handling_; }
  Zn_Label* month_label() const { return month_label_; }
  Zn_Label* year_label() const { return year_label_; }
  Fl_Box* weekday_box(int i) const { return (i >= 0 && i < 7) ? weekday_boxes_[i] : nullptr; }

  void draw() override;
  int handle(int event) override;

 private:
  // Moves the shown day by step days, across month ends.
  void step_days(int step);

  char year_text_[10] = {};
  char month_text_[10] = {};
  Fl_Box* weekday_boxes_[7] = {};
  Zn_Label* month_label_ = nullptr;
  Zn_Label* year_label_ = nullptr;
  char* weekday_names_[7] = {};
  int key_handling_ = 0;
  int selected_day_ = 0;
};
