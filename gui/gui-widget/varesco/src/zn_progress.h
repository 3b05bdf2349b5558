// The level and progress bar of the settings and registration screens: a
// value in a range with a step and optional wrapping, changed by the arrow
// and volume keys, drawn as a staircase of columns (style 0), a plain bar
// (style 1) or 50 segments (style 2). A range of zero width or a zero
// maximum draws an empty bar instead of dividing by it.
#pragma once
#include <FL/Fl_Widget.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Progress : public Zn_Ext<Fl_Widget> {
 public:
  enum { STAIRCASE = 0, PLAIN = 1, SEGMENTED = 2 };
  Zn_Progress(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Progress() override = default;

  int value(int v);
  int value() const { return value_; }
  void increment(int d);
  void range(int min, int max) {
    minimum_ = min;
    maximum_ = max;
  }
  void bounds(int min, int max) { range(min, max); }
  void minimum(int m) { minimum_ = m; }
  int minimum() const { return minimum_; }
  void maximum(int m) { maximum_ = m; }
  int maximum() const { return maximum_; }
  void step(int s) { step_ = s; }
  int step() const { return step_; }
  void set_value_round(int on) { wrap_ = on; }
  int get_value_round() const { return wrap_; }
  void set_style(int s) { style_ = s; }
  int get_style() const { return style_; }
  int horizontal() const { return type() & 1; }

  // The segments style 2 lights (0..level), as its drawing computes it.
  int segment_level() const;

  void draw() override;
  int handle(int event) override;

  static constexpr int kSegments = 50;

 private:
  int style_ = STAIRCASE;
  int wrap_ = 0;
  int value_ = 0;
  int minimum_ = 0;
  int maximum_ = 5;
  int step_ = 1;
};
