// The clock label and the duration counter on the manual clock: the
// label's text changes once a minute and falls back to its own pattern for
// a missing or bad one; the counter counts from 00:00 or from a given
// value, keeps its value on a stop, clears when hidden, and a wall-clock set
// by the PBX moves it neither forward nor back. The pattern checks as a table.
#include <FL/Fl.H>

#include <string>

#include "gui/gui-widget/varesco/src/zn_time.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "widget_world.h"

namespace {

void set_wall(int y, int m, int d, int hh, int mm, int ss) {
  QTm t{};
  t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d, t.tm_hour = hh, t.tm_min = mm, t.tm_sec = ss;
  QTimespec ts{(decltype(ts.tv_sec))q_os_mktime(&t), 0};
  ASSERT_EQ(q_os_clock_set_time(&ts), 0);
}

struct FormatCase {
  const char* fmt;
  const char* expected;
  int ok;
};
const FormatCase kPrintf[] = {
    {"%02d:%02d", "dd", 1},   {"%02d/%02d/%04d", "ddd", 1}, {"%d", "d", 1},
    {"100%% %d", "d", 1},     {"%02d:%02d %n", "dd", 0},    {"%s:%02d", "dd", 0},
    {"%02d", "dd", 0},        {"%02d%02d%02d", "dd", 0},    {"%123d", "d", 0},
    {"%-5d", "d", 0},         {"[%s] %s", "ss", 1},         {"%ld", "d", 0},
};

TEST(ZnTimeFormats, PatternsFromTheStringDatabaseAreChecked) {
  for (const FormatCase& c : kPrintf) EXPECT_EQ(zn_printf_format_ok(c.fmt, c.expected), c.ok) << c.fmt;
  EXPECT_EQ(zn_printf_format_ok(nullptr, "d"), 0);
  EXPECT_EQ(zn_strftime_format_ok("%H:%M %p %a %d %b"), 1);
  EXPECT_EQ(zn_strftime_format_ok("%Y %m %d %H:%M"), 1);
  EXPECT_EQ(zn_strftime_format_ok("%H:%M %s"), 0);
  EXPECT_EQ(zn_strftime_format_ok("%"), 0);
  EXPECT_EQ(zn_strftime_format_ok(nullptr), 0);
  // a pattern too long for the buffer gives an empty text, never a cut one
  QTm t{};
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 27;
  char small[6];
  EXPECT_EQ(zn_strftime(small, sizeof small, "%Y %m %d", t, "?"), 0u);
  EXPECT_STREQ(small, "");
  char out[20];
  zn_strftime(out, sizeof out, "%H %s", t, "%Y-%m-%d");
  EXPECT_STREQ(out, "2026-12-27");
}

class TimeWidgets : public WidgetWorld {};

TEST_F(TimeWidgets, ClockLabelChangesOnceAMinuteAndHasItsOwnPattern) {
  set_wall(2026, 12, 27, 10, 15, 58);
  auto* l = new Zn_Time_Label(0, 0, 200, 30);
  auto* bare = new Zn_Time_Label(0, 40, 200, 30);
  auto* wrong = new Zn_Time_Label(0, 80, 200, 30);
  auto* fixed = new Zn_Time_Label(0, 120, 200, 30);
  char fmt[] = "%H:%M";
  char bad[] = "%H:%M %s";
  l->time_format(fmt);
  wrong->time_format(bad);
  fixed->time_format(fmt);
  fixed->user_time(3600 * 5 + 60 * 7);
  show();
  l->update(0);
  EXPECT_STREQ(l->text(), "10:15");
  // the refreshes up to 10:16:00 leave the text; the first one after changes it
  advance_ms(1500);
  pump();
  EXPECT_STREQ(l->text(), "10:15");
  advance_ms(2000);
  pump();
  EXPECT_STREQ(l->text(), "10:16");
  // no pattern, or a pattern with an unknown conversion: the label's own
  bare->update(0);
  EXPECT_STREQ(bare->text(), "2026 12 27 10:16");
  wrong->update(0);
  EXPECT_STREQ(wrong->text(), "2026 12 27 10:16");
  // a user time is shown instead of the clock
  fixed->update(0);
  EXPECT_STREQ(fixed->text(), "05:07");
}

TEST_F(TimeWidgets, CounterCountsFromZeroOrFromAValue) {
  auto* c = new Zn_Time_Counter(0, 0, 96, 32);
  show();
  c->clear();
  c->start(0, 0);
  advance_ms(300);
  pump();
  EXPECT_EQ(c->minute() * 60 + c->second(), 0);
  advance_ms(1000);
  pump();
  EXPECT_EQ(c->second(), 1);
  // from a value: 02:05 on the next tick, and counting on
  c->start(2, 5);
  advance_ms(250);
  pump();
  EXPECT_EQ(c->minute(), 2);
  EXPECT_EQ(c->second(), 5);
  advance_ms(1000);
  pump();
  EXPECT_EQ(c->second(), 6);
  // the same value again while counting does not restart it
  c->start(2, 6);
  advance_ms(1000);
  pump();
  EXPECT_EQ(c->second(), 7);
  // stop(0, 0) keeps the value; stop with a value shows it
  c->stop(0, 0);
  advance_ms(3000);
  pump();
  EXPECT_EQ(c->second(), 7);
  EXPECT_EQ(c->ticking(), 0);
  c->stop(61, 2);
  EXPECT_STREQ(c->text(), "61:02");
  // an hour and more goes on past 60 minutes
  c->start(100, 0);
  advance_ms(300);
  pump();
  EXPECT_EQ(c->minute(), 100);
  // hidden, the counter clears
  c->hide();
  pump();
  EXPECT_EQ(c->minute(), 0);
  EXPECT_EQ(c->ticking(), 0);
}

TEST_F(TimeWidgets, CounterIsUnmovedByAWallClockSet) {
  set_wall(2026, 12, 27, 10, 0, 0);
  auto* c = new Zn_Time_Counter(0, 0, 96, 32);
  show();
  c->start(0, 0);
  advance_ms(300);
  pump();
  advance_ms(5000);
  pump();
  EXPECT_EQ(c->second(), 5);
  int before = asserts();
  // the PBX sets the date a day back, then a day on
  set_wall(2026, 12, 26, 9, 0, 0);
  advance_ms(1000);
  pump();
  EXPECT_EQ(c->second(), 6);
  set_wall(2026, 12, 28, 9, 0, 0);
  advance_ms(1000);
  pump();
  EXPECT_EQ(c->minute(), 0);
  EXPECT_EQ(c->second(), 7);
  EXPECT_EQ(asserts(), before);
}

TEST_F(TimeWidgets, CounterColonBlinksWithEachDrawing) {
  auto* c = new Zn_Time_Counter(0, 0, 96, 32);
  show();
  c->stop(1, 2);
  std::string seen;
  for (int i = 0; i < 2; ++i) {
    c->redraw();
    pump(1);
    seen += c->text();
    seen += "|";
  }
  EXPECT_TRUE(seen == "01:02|01 02|" || seen == "01 02|01:02|") << seen;
}

}  // namespace
