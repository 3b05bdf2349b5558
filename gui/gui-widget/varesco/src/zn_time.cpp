// The clock label and the duration counter (see zn_time.h).
#include "gui/gui-widget/varesco/src/zn_time.h"

#include <FL/fl_draw.H>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"

namespace {
constexpr const char* kDefaultClock = "%Y %m %d %H:%M";
constexpr const char* kCounterPattern = "%02d:%02d";
constexpr const char* kCounterBlank = "%02d %02d";
constexpr double kFirstTick = 0.2, kTick = 0.45;
}  // namespace

int zn_printf_format_ok(const char* fmt, const char* expected) {
  if (!fmt || !expected) return 0;
  const char* want = expected;
  // A lone '%' at the end leaves p on the terminator, which fails each test below, so the loop
  // never steps past the string.
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    if (*want == 'd') {
      // "%04d" passes, while "%123d" fails on its third digit.
      if (*p == '0') ++p;
      for (int digits = 0; std::isdigit((unsigned char)*p); ++p)
        if (++digits > 2) return 0;
      if (*p != 'd') return 0;
    } else if (*want == 's') {
      if (*p != 's') return 0;
    } else {
      return 0;  // more conversions than the caller gives
    }
    ++want;
  }
  // Expected conversions left over also fail, so "%02d" is refused for "dd".
  return *want == 0;
}

int zn_strftime_format_ok(const char* fmt) {
  if (!fmt) return 0;
  for (const char* p = fmt; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    // The end of the string is tested first because strchr() also finds the terminator and would
    // accept a lone '%'.
    if (!*p || !std::strchr("abdeHIjmMpSyYABZ%", *p)) return 0;
  }
  return 1;
}

size_t zn_strftime(char* out, size_t size, const char* fmt, const QTm& t, const char* fallback) {
  if (!out || !size) return 0;
  std::tm c{};
  c.tm_sec = t.tm_sec, c.tm_min = t.tm_min, c.tm_hour = t.tm_hour, c.tm_mday = t.tm_mday;
  c.tm_mon = t.tm_mon, c.tm_year = t.tm_year, c.tm_wday = t.tm_wday, c.tm_yday = t.tm_yday;
  // The fallback is used as it stands, without the check; with none, the text is empty.
  if (!zn_strftime_format_ok(fmt)) fmt = fallback ? fallback : "";
  // strftime() leaves the buffer's contents undefined when it returns 0, so the terminator must
  // then be written by hand.
  size_t n = std::strftime(out, size, fmt, &c);
  if (n == 0) out[0] = 0;  // too long for the buffer: nothing rather than a cut text
  return n;
}

// ---- the clock label ----

Zn_Time_Label::Zn_Time_Label(int x, int y, int w, int h, char* label) : Zn_Title_Label(x, y, w, h, label) {
  widget_type(ZN_TYPE_TIME_LABEL);
  labelfont(10);
  labeltype(FL_NORMAL_LABEL);
  labelcolor(68);
  box(FL_FLAT_BOX);
  color(60);
  // The label points at text_ itself, so rewriting the buffer changes what is drawn without
  // setting the label again.
  Fl_Widget::label(text_);
}

// A timer still pending would call tick() with a destroyed label.
Zn_Time_Label::~Zn_Time_Label() { ZnFl::remove_timeout(tick, this); }

void Zn_Time_Label::update(char redraw) {
  // A non-zero user_time_ replaces the system clock and stands still until it is set again.
  uint32_t now = user_time_ ? (uint32_t)user_time_ : q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  // Seconds are not compared, so a new pattern or a pattern with seconds shows only at the next
  // change of minute. An empty text_ is formatted in any case.
  if (text_[0] && t.tm_mon == last_.tm_mon && t.tm_mday == last_.tm_mday && t.tm_hour == last_.tm_hour &&
      t.tm_min == last_.tm_min)
    return;
  last_ = t;
  if (!format_) q_assert_failed("0", __FILE__, __LINE__);
  zn_strftime(text_, sizeof text_, format_, t, kDefaultClock);
  if (redraw) damage(FL_DAMAGE_ALL);
}

void Zn_Time_Label::tick(void* self) {
  auto* l = static_cast<Zn_Time_Label*>(self);
  ZnFl::remove_timeout(tick, l);
  l->update(1);
  ZnFl::add_timeout(l->interval_, tick, l);
}

int Zn_Time_Label::handle(int event) {
  if (event == FL_SHOW) {
    // Each showing resets the interval to one second, so another interval has to be set after the
    // label is shown.
    interval_ = 1.0;
    if (run_) ZnFl::add_timeout(2.0, tick, this);
  } else if (event == FL_HIDE) {
    if (run_) ZnFl::remove_timeout(tick, this);
  }
  return base_handle(event);
}

void Zn_Time_Label::draw() {
  // Formats without asking for damage, since the label is being drawn already.
  if (!text_[0]) update(0);
  fl_draw_box(FL_FLAT_BOX, x(), y(), w(), h(), color());
  draw_label();
}

// ---- the duration counter ----

Zn_Time_Counter::Zn_Time_Counter(int x, int y, int w, int h, char* label) : Zn_Ext<Fl_Widget>(x, y, w, h, label) {
  widget_type(ZN_TYPE_TIME_COUNTER);
  labelcolor(0);
  box(FL_FLAT_BOX);
  align(FL_ALIGN_CENTER);
  Fl_Widget::label(text_);
  clear_visible_focus();
}

Zn_Time_Counter::~Zn_Time_Counter() { ZnFl::remove_timeout(clock_tick, this); }

int Zn_Time_Counter::ticking() const { return ZnFl::has_timeout(clock_tick, const_cast<Zn_Time_Counter*>(this)); }

void Zn_Time_Counter::start(int minutes, int seconds) {
  // Zeros with a start already stored skip both branches: the count goes on from that start, and
  // time spent stopped is included.
  if (!minutes && !seconds && !started_) {
    // a cleared counter counts from now, not from its first tick 0.2 s on
    QTimespec now{};
    q_os_timestamp_get(&now);
    start_s_ = (long long)now.tv_sec;
    start_us_ = (long long)(now.tv_nsec / 1000);
    started_ = 1;
  } else if (minutes || seconds) {
    // Repeating the duration already shown must not move the start, which would lose the fraction
    // of a second already counted.
    if (minutes == minute_ && seconds == second_ && ticking()) return;
    QTimespec now{};
    // With the clock at 1000 s, start(2, 5) stores 875; with the clock at 50 s it stores -75,
    // which is why the fields are signed.
    q_os_timestamp_get(&now);
    // the start may lie before power-on: a call that began before a restart
    start_s_ = (long long)now.tv_sec - (60LL * minutes + seconds);
    start_us_ = (long long)(now.tv_nsec / 1000);
    started_ = 1;
  }
  ZnFl::remove_timeout(clock_tick, this);
  ZnFl::add_timeout(kFirstTick, clock_tick, this);
}

void Zn_Time_Counter::clock_tick(void* self) {
  auto* c = static_cast<Zn_Time_Counter*>(self);
  ZnFl::remove_timeout(clock_tick, c);
  QTimespec now{};
  q_os_timestamp_get(&now);
  c->value((unsigned long)now.tv_sec, (unsigned long)(now.tv_nsec / 1000));
  // Ticking more than twice a second shows a new second promptly and lets the colon change in
  // between, as each draw() flips it.
  ZnFl::add_timeout(kTick, clock_tick, c);
}

void Zn_Time_Counter::value(unsigned long now_s, unsigned long now_us) {
  // an unset start (cleared counter) is the moment of the first tick; a
  // flag rather than the value 0, which the monotonic clock has at power-on
  if (!started_) {
    start_s_ = (long long)now_s;
    start_us_ = (long long)now_us;
    started_ = 1;
  }
  long long elapsed = (long long)now_s - start_s_;
  // Borrows a second when the microseconds have not come round: from 10.8 s to 12.3 s is 2 less 1,
  // one full second.
  if ((long long)now_us < start_us_) --elapsed;
  if (elapsed < 0) {
    q_assert_failed("sec >= 0", __FILE__, __LINE__);
    elapsed = 0;
  }
  second_ = (int)(elapsed % 60);
  // Minutes are not carried into hours: 3725 seconds show as 62:05.
  minute_ = (int)(elapsed / 60);
  snprintf(text_, sizeof text_, kCounterPattern, minute_, second_);
  redraw();
  do_callback();
}

void Zn_Time_Counter::stop(int minutes, int seconds) {
  ZnFl::remove_timeout(clock_tick, this);
  // Zeros keep the duration last shown. The stored start also stays, unlike in clear().
  if (minutes || seconds) {
    minute_ = minutes;
    second_ = seconds;
  }
  snprintf(text_, sizeof text_, kCounterPattern, minute_, second_);
  if (visible()) redraw();
  colon_phase_ = 0;
}

void Zn_Time_Counter::clear() {
  ZnFl::remove_timeout(clock_tick, this);
  minute_ = second_ = 0;
  start_s_ = start_us_ = 0;
  // Without this, the next start(0, 0) would go on from the old start.
  started_ = 0;
  snprintf(text_, sizeof text_, kCounterPattern, 0, 0);
  if (visible()) redraw();
  colon_phase_ = 0;
}

void Zn_Time_Counter::draw() {
  draw_box();
  format_ = colon_phase_ == 1 ? kCounterBlank : kCounterPattern;
  // The label reads text_, so it is rewritten here for the colon phase; between draws text() may
  // hold a blank where the colon goes.
  snprintf(text_, sizeof text_, format_, minute_, second_);
  draw_label();
  colon_phase_ ^= 1;
}

int Zn_Time_Counter::handle(int event) {
  // Runs before clear(), so on FL_HIDE the callback can still read the duration.
  do_event_callback(event);
  if (event == FL_HIDE) clear();
  return base_handle(event);
}
