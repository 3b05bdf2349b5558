// The D-day calendar: validity, a date some days away and the
// elapsed-or-remaining count, with the named cases and random dates against
// an independent count of days (the Julian day number).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "app_lib/xol-app-ediary/q_app_lib_dday.h"

namespace {

// The Julian day number of a Gregorian date (Fliegel and Van Flandern).
long julian_day(long y, long m, long d) {
  // The division (m - 14) / 12 truncates toward zero, so it gives -1 for January and February and
  // 0 from March on. The first two months thus count with the year before, and a leap day falls at
  // the end of the counted year. The day is simply added, so 31 April gives the same number as 1
  // May; callers that need a real date must check its day as well.
  return (1461 * (y + 4800 + (m - 14) / 12)) / 4 + (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
         (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d - 32075;
}

// Fills in the fields as struct tm has them: the year counts from 1900 and the month from 0, so 5
// March 2009 becomes 109, 2, 5. Fields not set here stay zero.
QTm local(int y, int mo, int d, int h, int mi, int s) {
  QTm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return t;
}

class DdayCalendar : public ::testing::Test {
 protected:
  // the host's zone has daylight saving; nothing here may follow it
  void SetUp() override {
    // tzset makes the C library take up the changed TZ; TearDown does the same after removing it,
    // so that later tests in the process do not run in this zone.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(DdayCalendar, ValidDatesAndTimes) {
  struct Case {
    tagALARMTIME t;
    int result;
  };
  // The accepted years run from 1970 to 2100, both included, and each bad field is tried alone in
  // an otherwise good date.
  const Case cases[] = {
      {{2100, 2, 29, 0, 0}, -2},  // 2100 is no leap year
      {{2096, 2, 29, 0, 0}, 0},
      {{2000, 2, 29, 12, 0}, 0},
      {{1900 + 101, 2, 29, 0, 0}, -2},
      {{2101, 1, 1, 0, 0}, -2},
      {{1969, 12, 31, 23, 59}, -2},
      {{1970, 1, 1, 0, 0}, 0},
      {{2100, 12, 31, 23, 59}, 0},
      {{2009, 4, 31, 0, 0}, -2},
      {{2009, 13, 1, 0, 0}, -2},
      {{2009, 0, 1, 0, 0}, -2},
      {{2009, 1, 0, 0, 0}, -2},
      {{2009, 1, 1, 24, 0}, -2},
      {{2009, 1, 1, 0, 60}, -2},
      {{2009, 1, 1, -1, 0}, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(q_app_lib_dday_valid(c.t), c.result)
        << c.t.year << "-" << c.t.month << "-" << c.t.day << " " << c.t.hour << ":" << c.t.minute;
  // A month outside 1 to 12 has no days. The random tests below take a remainder by this count, so
  // they must draw their months from 1 to 12 only.
  EXPECT_EQ(q_app_lib_dday_days(2009, 0), 0);
  EXPECT_EQ(q_app_lib_dday_days(2009, 13), 0);
}

TEST_F(DdayCalendar, DateSomeDaysAway) {
  tagALARMTIME base{2009, 3, 5, 9, 30};
  tagALARMTIME out{};
  // Zero days away must give back the base unchanged, hour and minute included.
  ASSERT_EQ(q_app_lib_dday_date_cal(0, 1, base, &out), 0);
  EXPECT_EQ(std::memcmp(&out, &base, sizeof base), 0);
  // The distance may be 0 to 9999 days; the direction is a separate argument, so a negative count
  // is refused and not taken as a step back.
  EXPECT_EQ(q_app_lib_dday_date_cal(10000, 1, base, &out), -2);
  EXPECT_EQ(q_app_lib_dday_date_cal(-1, 1, base, &out), -2);
  EXPECT_EQ(q_app_lib_dday_date_cal(1, 1, tagALARMTIME{2100, 2, 29, 0, 0}, &out), -2);
  // beyond the 32-bit time values on both sides
  ASSERT_EQ(q_app_lib_dday_date_cal(9999, 1, tagALARMTIME{2100, 12, 31, 23, 59}, &out), 0);
  // Only the base has to lie within 1970 to 2100. The result may leave that range: 9999 days after
  // 31 December 2100 is 17 May 2128.
  EXPECT_EQ(julian_day(out.year, out.month, out.day), julian_day(2100, 12, 31) + 9999);
  EXPECT_EQ(out.hour, 23);
  EXPECT_EQ(out.minute, 59);
  // A zero as second argument counts backwards. The result, 31 December 1969, would itself be
  // refused as a base.
  ASSERT_EQ(q_app_lib_dday_date_cal(1, 0, tagALARMTIME{1970, 1, 1, 0, 0}, &out), 0);
  EXPECT_EQ(out.year, 1969);
  EXPECT_EQ(out.month, 12);
  EXPECT_EQ(out.day, 31);

  // The fixed seed gives the same dates on every run, so a failure can be repeated.
  std::mt19937 rng(107);
  for (int i = 0; i < 3000; ++i) {
    tagALARMTIME b{int32_t(1970 + rng() % 131), int32_t(1 + rng() % 12), 1, int32_t(rng() % 24),
                   int32_t(rng() % 60)};
    // The day is drawn last because its upper limit depends on the year and month; the 1 in the
    // initializer only holds its place.
    b.day = int32_t(1 + rng() % q_app_lib_dday_days(b.year, b.month));
    int days = int(rng() % 10000);
    int forward = int(rng() % 2);
    ASSERT_EQ(q_app_lib_dday_date_cal(days, forward, b, &out), 0);
    EXPECT_EQ(julian_day(out.year, out.month, out.day),
              julian_day(b.year, b.month, b.day) + (forward ? days : -days))
        << b.year << "-" << b.month << "-" << b.day << (forward ? " + " : " - ") << days;
    // The day number alone would let an overlong day through, such as 31 April for 1 May, so the
    // day is also held to its month's length.
    EXPECT_GE(out.day, 1);
    EXPECT_LE(out.day, q_app_lib_dday_days(out.year, out.month));
    EXPECT_EQ(out.hour, b.hour);
    EXPECT_EQ(out.minute, b.minute);
  }
}

TEST_F(DdayCalendar, ElapsedAndRemaining) {
  struct Case {
    QTm now;
    tagALARMTIME dday;
    tagDDAYRESULT expect;
  };
  // Kind 0 is still to come, 1 is passed and 2 is this very second. In the first case 10 January
  // 2008 to 5 March 2009 is 366 + 54 = 420 days, less one hour: 419 days and 23 hours.
  const Case cases[] = {
      // passed across a leap year
      {local(2009, 3, 5, 9, 0, 0), {2008, 1, 10, 10, 0}, {1, 419, 23, 0}},
      // tomorrow at 08:00 seen today at 09:30
      {local(2009, 3, 5, 9, 30, 0), {2009, 3, 6, 8, 0}, {0, 0, 22, 30}},
      // this very second
      {local(2009, 3, 5, 9, 30, 0), {2009, 3, 5, 9, 30}, {2, 0, 0, 0}},
      // half a minute past: passed, nothing counted yet
      {local(2009, 3, 5, 9, 30, 30), {2009, 3, 5, 9, 30}, {1, 0, 0, 0}},
      // half a minute before: the seconds are dropped from now
      {local(2009, 3, 5, 9, 29, 30), {2009, 3, 5, 9, 30}, {0, 0, 0, 1}},
      // across the end of February 2100 and 2096
      {local(2100, 2, 28, 12, 0, 0), {2100, 3, 1, 12, 0}, {0, 1, 0, 0}},
      {local(2096, 2, 28, 12, 0, 0), {2096, 3, 1, 12, 0}, {0, 2, 0, 0}},
      {local(2100, 12, 31, 23, 59, 0), {1970, 1, 1, 0, 0}, {1, 47846, 23, 59}},
  };
  for (const Case& c : cases) {
    // Zero is a common expected value, so the result starts at -9 to show up a field the call
    // leaves unwritten.
    tagDDAYRESULT r{-9, -9, -9, -9};
    q_app_lib_dday_count(c.now, c.dday, &r);
    EXPECT_EQ(r.kind, c.expect.kind) << c.dday.year << "-" << c.dday.month << "-" << c.dday.day;
    EXPECT_EQ(r.days, c.expect.days) << c.dday.year << "-" << c.dday.month << "-" << c.dday.day;
    EXPECT_EQ(r.hours, c.expect.hours) << c.dday.year << "-" << c.dday.month << "-" << c.dday.day;
    EXPECT_EQ(r.minutes, c.expect.minutes) << c.dday.year << "-" << c.dday.month << "-" << c.dday.day;
  }

  std::mt19937 rng(1107);
  for (int i = 0; i < 3000; ++i) {
    int y1 = int(1970 + rng() % 131), m1 = int(1 + rng() % 12);
    int d1 = int(1 + rng() % q_app_lib_dday_days(y1, m1));
    int y2 = int(1970 + rng() % 131), m2 = int(1 + rng() % 12);
    int d2 = int(1 + rng() % q_app_lib_dday_days(y2, m2));
    int h1 = int(rng() % 24), mi1 = int(rng() % 60), h2 = int(rng() % 24), mi2 = int(rng() % 60);
    // Both moments become minutes on one scale. The totals are around 3.5 thousand million, beyond
    // a signed 32-bit value, so they need the wider long.
    long now_min = julian_day(y1, m1, d1) * 1440 + h1 * 60 + mi1;
    long dday_min = julian_day(y2, m2, d2) * 1440 + h2 * 60 + mi2;
    tagDDAYRESULT r{};
    q_app_lib_dday_count(local(y1, m1, d1, h1, mi1, 0), tagALARMTIME{y2, m2, d2, h2, mi2}, &r);
    long diff = std::labs(now_min - dday_min);
    EXPECT_EQ(r.kind, now_min == dday_min ? 2 : dday_min > now_min ? 0 : 1);
    // The parts must add up to the whole distance. The two limits after it then rule out a wrong
    // split, such as 0 days and 24 hours for one day.
    EXPECT_EQ(long(r.days) * 1440 + r.hours * 60 + r.minutes, diff);
    EXPECT_LT(r.hours, 24);
    EXPECT_LT(r.minutes, 60);
  }
}

}  // namespace
