// The two boxes that show a text longer than their space by moving it under
// a timer: Zn_Scroll_Box runs one line from right to left like a ticker (the
// idle screen's spot news, the weekly face), Zn_VScroll_Box wraps a text into
// lines and rolls it upward (message dialogs), or with keys enabled takes
// the focus and moves it a line at a time on the arrows. Both keep their own copy of the text: it
// often comes from the PBX or a file and must not be read after its owner
// has let it go.
#pragma once
#include <cstddef>
#include <string>

#include "gui/gui-widget/varesco/src/zn_scroll.h"

class Zn_Button;

class Zn_Scroll_Box : public Zn_Scroll {
 public:
  Zn_Scroll_Box(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Scroll_Box() override;

  void init_position();
  void timer_interval(double s) { interval_ = s; }
  double timer_interval() const { return interval_; }
  void key_enable(int on) { key_enable_ = on; }
  int key_enable() const { return key_enable_; }
  Zn_Button* message_box() const { return inner_; }
  int text_width() const { return text_width_; }
  int running() const { return running_; }
  // One move of the text (what the timer does each interval).
  void step();

  void draw() override;
  int handle(int event) override;

 private:
  static void step_timeout(void* self);

  Zn_Button* inner_;
  int positioned_ = 0;
  int running_ = 0;
  int key_enable_ = 0;
  double interval_ = 0.2;
  int text_width_ = 0;
};

class Zn_VScroll_Box : public Zn_Scroll {
 public:
  Zn_VScroll_Box(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_VScroll_Box() override;

  void init_position(int = 0, int = 0);
  int get_lines();
  void set_internal_scroll_area(int x, int y, int w, int h);
  void set_start_position(int x, int y) {
    start_x_ = x;
    start_y_ = y;
  }
  void height_per_timeout(int px) { height_step_ = px; }
  int height_per_timeout() const { return height_step_; }
  void width_per_timeout(int px) { width_step_ = px; }
  int width_per_timeout() const { return width_step_; }
  void timer_interval(double s) { interval_ = s; }
  double timer_interval() const { return interval_; }
  void key_enable(int on) { key_enable_ = on; }
  int key_enable() const { return key_enable_; }
  void line_scroll_enable(int on) { line_scroll_ = on; }
  int line_scroll_enable() const { return line_scroll_; }
  Zn_Button* message_box() const { return inner_; }
  int text_height() const { return text_height_; }
  int running() const { return running_; }
  void step();

  void draw() override;
  int handle(int event) override;

  // Pixels a wrapped line takes.
  static constexpr int kLinePitch = 24;

 private:
  static void step_timeout(void* self);

  Zn_Button* inner_;
  int positioned_ = 0;
  int running_ = 0;
  int height_step_ = 1;
  int width_step_ = 0;
  int key_enable_ = 0;
  int text_height_ = 0;
  double interval_ = 0.1;
  int area_x_, area_y_, area_w_, area_h_;
  int start_x_ = 0, start_y_ = 0;
  int line_scroll_ = 0;
};

// The longest text a scrolling box keeps and measures (bytes).
constexpr size_t ZN_SCROLL_TEXT_MAX = 4096;

// A copy of a text shown in place (from the PBX or a file) cut at `max`
// bytes; a pair of bytes of a two-byte character is never cut in half. A
// null text gives an empty copy.
std::string zn_bounded_copy(const char* text, size_t max);
