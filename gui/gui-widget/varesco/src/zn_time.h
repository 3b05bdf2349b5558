// The clock and duration widgets: Zn_Time_Label, a title-bar label showing
// the clock through a strftime pattern that refreshes itself every second,
// and Zn_Time_Counter, the call window's minutes-and-seconds duration that
// counts on the target's monotonic clock (a wall-clock set by the PBX never
// moves it) and blinks its colon. Also the checks that a pattern from the
// string database holds only the conversions its caller feeds it.
#pragma once
#include <FL/Fl_Widget.H>

#include <cstddef>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

// 1 when fmt is a printf pattern whose conversions are exactly `expected`
// in order (each 'd' an int with optional '0' flag and a width of at most
// two digits, 's' a string without flags; "%%" is a plain percent), else 0.
int zn_printf_format_ok(const char* fmt, const char* expected);
// 1 when fmt is a strftime pattern of the date and time conversions only
// (a b d e H I j m M p S y Y A B Z and %%), else 0.
int zn_strftime_format_ok(const char* fmt);
// strftime of a broken-down time into out (size bytes, always terminated);
// a pattern that is null or fails the check above gives fallback instead.
// The length written.
size_t zn_strftime(char* out, size_t size, const char* fmt, const QTm& t, const char* fallback);

class Zn_Time_Label : public Zn_Title_Label {
 public:
  static constexpr int kTextSize = 50;
  Zn_Time_Label(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Time_Label() override;

  void time_format(char* f) { format_ = f; }
  char* time_format() const { return format_; }
  void timeout_interval(double s) { interval_ = s; }
  double timeout_interval() const { return interval_; }
  void timer_run_enable(int on) { run_ = on; }
  int timer_run_enable() const { return run_; }
  void user_time(unsigned long t) { user_time_ = t; }
  unsigned long user_time() const { return user_time_; }
  const char* text() const { return text_; }
  // Formats the time again when its minute changed; redraw != 0 damages the label.
  void update(char redraw);

  void draw() override;
  int handle(int event) override;

 private:
  static void tick(void* self);
  int run_ = 1;
  double interval_ = 1.0;
  unsigned long user_time_ = 0;
  char* format_ = nullptr;
  char text_[kTextSize] = {};
  QTm last_{};
};

class Zn_Time_Counter : public Zn_Ext<Fl_Widget> {
 public:
  Zn_Time_Counter(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Time_Counter() override;

  // Counts on from minutes:seconds (0, 0: from the stored start).
  void start(int minutes, int seconds);
  // Stops; a non-zero value becomes the shown duration.
  void stop(int minutes, int seconds);
  // Stops and shows 00:00.
  void clear();
  // Shows the time elapsed from the start to the given moment of the
  // monotonic clock.
  void value(unsigned long now_s, unsigned long now_us);
  int minute() const { return minute_; }
  int second() const { return second_; }
  void time_format(char* f) { format_ = f; }
  const char* time_format() const { return format_; }
  void blink_colon(int on) { blink_ = on; }
  int blink_colon() const { return blink_; }
  const char* text() const { return text_; }
  int ticking() const;

  void draw() override;
  int handle(int event) override;

 private:
  static void clock_tick(void* self);
  int blink_ = 1;
  int colon_phase_ = 0;
  int minute_ = 0, second_ = 0;
  long long start_s_ = 0, start_us_ = 0;
  int started_ = 0;
  const char* format_ = "%02d:%02d";
  char text_[20] = "00:00";
};
