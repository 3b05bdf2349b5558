// A sequence of images shown in a loop while the widget is shown (the
// registration and progress animations, the idle screen's animated parts):
// Zn_Animate_Pixmap with file or built-in frames, and Jw_Zn_Animate_Pixmap
// whose frames follow the colour scheme. A step repaints only the frame.
#pragma once
#include <FL/Fl_Widget.H>

#include <vector>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Pixmap;
class Jw_Zn_Pixmap;
struct _QBitmap16;

class Zn_Animate_Pixmap : public Zn_Ext<Fl_Widget> {
 public:
  Zn_Animate_Pixmap(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Animate_Pixmap() override;

  void add_pixmap(char* path);
  void add_pixmap(_QBitmap16* bitmap);
  void set_animate_interval(double s) { interval_ = s; }
  double get_animate_interval() const { return interval_; }
  void set_animate_enable(int on) { enabled_ = on; }
  int get_animate_enable() const { return enabled_; }
  int get_next_index() const { return current_; }
  // The next frame (modulo the frame count; a widget without frames stays at 0).
  void set_next_index();
  int frame_count() const { return frame_count_; }
  int timer_running() const { return running_; }
  virtual void draw_pixmap(int index);

  void draw() override;
  int handle(int event) override;

 protected:
  // The frames' owners add theirs through this count.
  void count_frame() { ++frame_count_; }
  void stop();

 private:
  static void step_timeout(void* self);

  int running_ = 0;
  int frame_count_ = 0;
  int current_ = 0;
  int enabled_ = 1;
  std::vector<Zn_Pixmap*> frames_;
  double interval_ = 1.0;
};

class Jw_Zn_Animate_Pixmap : public Zn_Animate_Pixmap {
 public:
  Jw_Zn_Animate_Pixmap(int x, int y, int w, int h, char* label = nullptr);
  ~Jw_Zn_Animate_Pixmap() override;
  using Zn_Animate_Pixmap::add_pixmap;
  void add_pixmap(Jw_Zn_Pixmap* frame);
  void draw_pixmap(int n) override;

 private:
  std::vector<Jw_Zn_Pixmap*> scheme_frames_;
};
