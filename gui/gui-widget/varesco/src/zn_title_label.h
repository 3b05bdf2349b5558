// The bar across the top of every application window and dialog: the
// background of the current colour scheme, an optional application icon, the
// title text and an optional clock that keeps itself current. A paged list
// writes its page position into the title's type; type 4 is the add-on-module
// look with its up and down arrows.
#pragma once
#include <FL/Fl_Widget.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

// The damage bit of a redraw of the clock alone.
constexpr unsigned char ZN_DAMAGE_CLOCK = FL_DAMAGE_USER1;

class Zn_Title_Label : public Zn_Ext<Fl_Widget> {
 public:
  Zn_Title_Label(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Title_Label() override;

  void value(char* v) { value_ = v; }
  char* value() const { return value_; }
  void popup(char p) { popup_ = p; }
  char popup() const { return popup_; }
  void use_icon_time_label(int icon, char use_time);
  void icon_image(int icon) { icon_ = (char)icon; }
  void use_time_labele(char on) { use_time_ = on; }
  void timer_run_enable(int on) { timer_enable_ = on; }
  int timer_run_enable() const { return timer_enable_; }
  void timeout_interval(double s) { interval_ = s; }
  double timeout_interval() const { return interval_; }
  // Formats the clock text again; with redraw set, marks the clock area
  // damaged when the text changed.
  void update(char redraw);
  const char* time_text() const { return time_text_; }

  void draw() override;
  int handle(int event) override;

 private:
  static void time_label_cb(void* self);
  void start_clock();
  void stop_clock();

  char* value_;
  int timer_enable_ = 0;
  char popup_ = 0;
  char icon_ = 0;
  char use_time_ = 0;
  double interval_ = 1.0;
  char time_text_[52] = {};
  QTm cache_{};
  char running_ = 0;
};
