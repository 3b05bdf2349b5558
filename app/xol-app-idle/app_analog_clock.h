// The analogue clock face (idle faces 1 and 2, two styles): a dial picture
// with hour, minute and second hands computed in integer arithmetic from a
// sine table in degrees, a centre cap over the hands, a date bar, the alias
// and the status-icon strip. Each redraw repaints only the box the hands
// covered last time and the date box.
#pragma once
#include "app/xol-app-idle/jw_cal_group.h"

enum _AnalogClockStyle { ANALOG_CLOCK_STYLE_0 = 0, ANALOG_CLOCK_STYLE_1 = 1 };

// The hands of a time: four points of each hand on the screen (the second
// hand's line runs from its point 0 to its point 1) and the box they cover.
struct AnalogHands {
  int x[3][4], y[3][4];   // hour, minute, second
  int x0, y0, x1, y1;
};

class AppAnalogClock : public Jw_Cal_Group {
 public:
  static constexpr uint32_t kHands = 1, kDate = 2;

  explicit AppAnalogClock(_AnalogClockStyle style);
  ~AppAnalogClock() override;
  void update_time(QTm now) override;
  void draw() override;
  int handle(int event) override { return Fl_Group::handle(event); }

  // Table look-ups scaled by 2^20.
  int sine(int degrees) const;
  int cosine(int degrees) const { return sine(degrees + 90); }
  int table(int i) const { return sine_[i]; }
  // The hands of a time around the style's pivot.
  AnalogHands hands(int hour, int minute, int second) const;
  int pivot_x() const { return pivot_x_; }
  int pivot_y() const { return pivot_y_; }
  // The box the hands covered at the last redraw: x0, y0, x1, y1.
  void hand_box(int box[4]) const {
    box[0] = box_x0_;
    box[1] = box_y0_;
    box[2] = box_x1_;
    box[3] = box_y1_;
  }
  // The date text of a time for the current language.
  void date_text(const QTm& t, char* out, int size) const;
  // The area the last redraw repainted (pixels), for the benchmark.
  long repainted() const { return repainted_; }

 private:
  void load();
  void draw_alias_and_icons();
  void draw_hands_and_date();
  void repaint(int x, int y, int w, int h);

  int style_;
  int initialised_ = 0;
  Zn_Pixmap* background_ = nullptr;
  Zn_Pixmap* center_ = nullptr;
  Zn_Pixmap* icon_[JW_ICON_SLOTS] = {};
  Zn_Pixmap* date_bar_ = nullptr;
  Fl_Color alias_colour_ = 0, hand_colour_ = 0, date_colour_ = 0;
  int center_x_ = 0, center_y_ = 0;
  int alias_x_ = 0, alias_y_ = 0;
  int date_x_ = 100, date_y_ = 144, date_w_ = 120, date_h_ = 20;
  int pivot_x_ = 0, pivot_y_ = 0;
  int box_x0_ = 0, box_y0_ = 0, box_x1_ = 0, box_y1_ = 0;
  int sine_[91] = {};
  char date_[48] = "";
  long repainted_ = 0;
};
