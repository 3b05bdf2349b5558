// The digits-only entry field for a time, a date or both: the digits are
// typed over a fixed count of places and shown with separators from a
// pattern of the string database, the date in the order of the language
// (zn_date_order), the field filled from the clock when its style is set.
#pragma once
#include "gui/gui-widget/varesco/src/zn_text_input.h"

enum { ZN_TIME_STYLE_TIME = 1, ZN_TIME_STYLE_DATE = 2, ZN_TIME_STYLE_DATE_TIME = 3 };

struct Zn_Time_Text_Style {
  int style;
  int digits;
  int width;     // character cells of the shown text
  int string_id; // the pattern's string
};
// The three styles and a terminating entry of zeros.
extern const Zn_Time_Text_Style time_text_style_info[4];

class Zn_Text_Time : public Zn_Text {
 public:
  static constexpr int kDigits = 28;
  Zn_Text_Time(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Text_Time() override = default;

  void set_style(int style);
  int get_style() const { return style_; }
  // The digits of the style, terminated after the digit count.
  char* get_time();
  // Copies up to 28 characters of s over the start of the digits.
  void set_time(const char* s);
  int get_ampm_status() const { return ampm_; }
  void set_ampm_status(int s) { ampm_ = s; }
  int cursor_position() const { return pos_; }
  int digit_count() const { return digit_count_; }
  const char* display_text() const { return display_; }
  // Parses the digits into the fields, lays the shown text out and places
  // the cursor (what a drawing does); the cursor's x relative to the text's
  // left edge in cells of width cw.
  int layout(int cw);
  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }
  int hour() const { return hour_; }
  int minute() const { return minute_; }

  void draw() override;
  int handle(int event) override;

 private:
  int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, minute_ = 0;
  int width_ = 7;
  int ampm_ = 0;
  int style_ = 0;
  int digit_count_ = 4;
  int pos_ = 0;
  const char* format_ = "";
  char display_[30] = {};
  char digits_[kDigits + 1] = {};
  char formats_[3][32] = {};
};
