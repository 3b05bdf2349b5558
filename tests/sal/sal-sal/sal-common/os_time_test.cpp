// Wall clock, time stamps, calendar conversions, NTP time and the
// normalisation of broken-down times.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <string>

#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sim/sim.h"
#include "support/sim_fixture.h"

namespace {

// Runs the time layer on a clock that the tests advance by hand, so results are compared exactly
// instead of within a tolerance. The wall clock behaves as the running time stamp plus an offset:
// setting it changes the offset, reading it adds the offset back, and the stamp keeps its own
// pace. That offset is shared state, so the fixture clears it before a test body runs. Conversions
// are driven from tables of inputs and expected fields, and the normalisation tests need no
// fixture because they work on a structure alone.
class OsTime : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // the wall clock's offset outlives a reset of the target: start at none
    QTimespec now;
    // Setting the wall clock to the current stamp makes the offset zero. The base set-up has to
    // come first, since the stamp is read from the clock it prepares.
    q_os_timestamp_get_fast(&now);
    ASSERT_EQ(q_os_clock_set_time(&now), 0);
  }
  static QTimespec wall() {
    QTimespec t;
    q_os_clock_get_time(&t);
    return t;
  }
};

TEST_F(OsTime, BeforeAnySettingTheWallClockCountsFromPowerOn) {
  advance_ms(3500);
  // The half second is cut, not rounded up. It also leaves room for the little time that start-up
  // itself has used.
  EXPECT_EQ(q_os_time(), 3u);
  uint32_t t = q_os_time();
  QTm tm;
  ASSERT_EQ(q_os_localtime(&t, &tm), 0);
  // The fields follow the C struct tm: years count from 1900, months from 0 and days of the month
  // from 1, so 70, 0, 1 is 1 January 1970.
  EXPECT_EQ(tm.tm_year, 70);
  EXPECT_EQ(tm.tm_mon, 0);
  EXPECT_EQ(tm.tm_mday, 1);
  EXPECT_EQ(tm.tm_hour, 0);
  EXPECT_EQ(tm.tm_sec, 3);
  EXPECT_EQ(tm.tm_wday, 4);  // a Thursday
}

TEST_F(OsTime, SettingMovesTheWallClockButNotTheTimeStamp) {
  QTimespec start;
  q_os_timestamp_get_fast(&start);  // power-on was a moment ago
  advance_ms(700);
  QTimespec set{1000000000u, 0};
  ASSERT_EQ(q_os_clock_set_time(&set), 0);
  advance_ms(5000);
  EXPECT_EQ(q_os_time(), 1000000005u);
  QTimespec ts, fast, moved;
  q_os_timestamp_get(&ts);
  q_os_timestamp_get_fast(&fast);
  // The clock stands still between the two calls, so both readers must give the very same stamp.
  EXPECT_EQ(ts.tv_sec, fast.tv_sec);
  EXPECT_EQ(ts.tv_nsec, fast.tv_nsec);
  ASSERT_EQ(q_os_timestamp_diff(&moved, &ts, &start), 0);
  // 700 ms before the setting and 5000 ms after it make 5.7 s. A stamp that followed the setting
  // would show about a billion seconds.
  EXPECT_EQ(moved.tv_sec, 5u);
  EXPECT_EQ(moved.tv_nsec, 700000000);
}

TEST_F(OsTime, NanosecondsCarryIntoTheSeconds) {
  // The clock is not put back between rows, so each setting meets a different fraction of the
  // running stamp. In the first row 50.6 s plus 500 ms gives 51.1 s; in the last, 999999999 ns
  // plus 1 ms leaves 999999 ns and carries a second, which takes 0xFFFFFFFF to 0.
  struct Case { uint64_t before_ms; QTimespec set; uint64_t after_ms; QTimespec expect; };
  static const Case kCases[] = {
      {700, {50, 600000000}, 500, {51, 100000000}},
      {300, {50, 100000000}, 0, {50, 100000000}},    // offset nanoseconds borrowed
      {300, {50, 100000000}, 950, {51, 50000000}},
      {0, {0xFFFFFFFFu, 999999999}, 1, {0, 999999}},  // the seconds wrap in 32 bits
  };
  for (const auto& c : kCases) {
    advance_ms(c.before_ms);
    ASSERT_EQ(q_os_clock_set_time(&c.set), 0);
    advance_ms(c.after_ms);
    QTimespec w = wall();
    EXPECT_EQ(w.tv_sec, c.expect.tv_sec) << c.set.tv_sec;
    EXPECT_EQ(w.tv_nsec, c.expect.tv_nsec) << c.set.tv_sec;
  }
}

TEST_F(OsTime, BadSettingsAreRefused) {
  QTimespec keep{77, 0};
  ASSERT_EQ(q_os_clock_set_time(&keep), 0);
  sim::ConsoleCapture cap;
  // Valid nanoseconds run from 0 to 999999999; the values tried are the nearest on either side and
  // the most negative one.
  for (int32_t ns : {-1, 1000000000, INT32_MIN}) {
    QTimespec bad{5, ns};
    EXPECT_EQ(q_os_clock_set_time(&bad), -1) << ns;
  }
  EXPECT_EQ(q_os_clock_set_time(nullptr), -1);
  EXPECT_EQ(q_os_clock_get_time(nullptr), -1);
  // The clock has not moved since 77 was set, so any refused call that had stored something would
  // show here.
  EXPECT_EQ(q_os_time(), 77u);
  EXPECT_NE(cap.text().find("q_assert_failed()"), std::string::npos);
}

TEST_F(OsTime, TimestampDifference) {
  // The result is a minus b. In the first row 100 ns less 200 ns borrows a second, so 10 - 9
  // becomes 0 s and 999999900 ns. The last row still returns 0, with the seconds wrapped, and only
  // the console report tells it apart.
  struct Case { QTimespec a; QTimespec b; QTimespec r; bool reported; };
  static const Case kCases[] = {
      {{10, 100}, {9, 200}, {0, 999999900}, false},
      {{5, 0}, {5, 0}, {0, 0}, false},
      {{7, 500}, {3, 100}, {4, 400}, false},
      {{3, 0}, {4, 0}, {0xFFFFFFFFu, 0}, true},  // older minus newer is reported
  };
  for (const auto& c : kCases) {
    // A fresh capture per row keeps one row's report from counting for the next.
    sim::ConsoleCapture cap;
    QTimespec r{};
    EXPECT_EQ(q_os_timestamp_diff(&r, &c.a, &c.b), 0);
    EXPECT_EQ(r.tv_sec, c.r.tv_sec);
    EXPECT_EQ(r.tv_nsec, c.r.tv_nsec);
    EXPECT_EQ(cap.text().find("q_assert_failed()") != std::string::npos, c.reported);
  }
  QTimespec r{};
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_os_timestamp_diff(&r, nullptr, &r), -1);
  EXPECT_EQ(q_os_timestamp_diff(nullptr, &r, &r), -1);
  EXPECT_NE(cap.text().find("q_assert_failed()"), std::string::npos);
}

TEST_F(OsTime, NtpTime) {
  QTimespec set{0, 999999999};
  ASSERT_EQ(q_os_clock_set_time(&set), 0);
  uint32_t s = 0, f = 0;
  q_os_clock_get_ntp(&s, &f);
  // NTP counts seconds from 1900: 25567 days of 86400 s lie before 1970, which is 2208988800.
  EXPECT_EQ(s, 2208988800u);
  // The fraction is made from whole milliseconds: 999999999 ns is cut to 999 ms, and one
  // millisecond is 2^32 / 1000, cut to 4294967 units.
  EXPECT_EQ(f, 999u * 4294967u);

  // The way back divides the fraction by 4294967. For 0xFFFFFFFF that gives 1000 ms, which has to
  // be held at 999 to keep the nanoseconds in range. With 0 seconds, 2^32 - 2208988800 is
  // 2085978496, or 0x7C558180.
  struct Case { uint32_t sec; uint32_t frac; QTimespec expect; };
  static const Case kCases[] = {
      {2208988800u + 100, 500u * 4294967u, {100, 500000000}},
      {2208988800u + 100, 500u * 4294967u + 4294966u, {100, 500000000}},  // millisecond steps
      {2208988800u, 0xFFFFFFFFu, {0, 999000000}},   // never a full second of nanoseconds
      {0, 0, {0x7C558180u, 0}},                       // before 1970: the seconds wrap
  };
  for (const auto& c : kCases) {
    ASSERT_EQ(q_os_clock_set_ntp(c.sec, c.frac), 0);
    QTimespec w = wall();
    EXPECT_EQ(w.tv_sec, c.expect.tv_sec) << c.frac;
    EXPECT_EQ(w.tv_nsec, c.expect.tv_nsec) << c.frac;
  }
}

TEST_F(OsTime, CalendarConversions) {
  // Seconds are unsigned, so the last row, 2^32 - 1, is 7 February 2106 and not a moment before
  // 1970. For 29 February 2000 the day of the year is 31 + 28 = 59, counted from 0.
  struct Case { uint32_t secs; int year, mon, mday, hour, min, sec, wday, yday; };
  static const Case kCases[] = {
      {0, 70, 0, 1, 0, 0, 0, 4, 0},
      {951782400u, 100, 1, 29, 0, 0, 0, 2, 59},
      {946684799u, 99, 11, 31, 23, 59, 59, 5, 364},
      {1000000000u, 101, 8, 9, 1, 46, 40, 0, 251},
      {1234567890u, 109, 1, 13, 23, 31, 30, 5, 43},
      {4294967295u, 206, 1, 7, 6, 28, 15, 0, 37},
  };
  for (const auto& c : kCases) {
    QTm g, l;
    ASSERT_EQ(q_os_gmtime(&c.secs, &g), 0);
    ASSERT_EQ(q_os_localtime(&c.secs, &l), 0);
    const int got[] = {g.tm_year, g.tm_mon, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec, g.tm_wday, g.tm_yday};
    const int want[] = {c.year, c.mon, c.mday, c.hour, c.min, c.sec, c.wday, c.yday};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << c.secs << " field " << i;
    EXPECT_EQ(l.tm_mday, g.tm_mday);  // local time is UTC on the target
    EXPECT_EQ(g.tm_isdst, 0);
    // The conversion back writes to its argument, so it is given a copy.
    QTm back = g;
    EXPECT_EQ(q_os_mktime(&back), c.secs);
  }
  QTm z;
  // A null time is refused, yet the result is still filled in: z was not initialised, and a caller
  // that ignores the -1 finds day 1 with the year and seconds at 0.
  EXPECT_EQ(q_os_localtime(nullptr, &z), -1);
  EXPECT_EQ(z.tm_mday, 1);
  EXPECT_EQ(z.tm_year, 0);
  EXPECT_EQ(z.tm_sec, 0);
}

TEST_F(OsTime, MktimeNormalises) {
  // Fields stand in the order second, minute, hour, day, month, year. Month 12 of 1999 becomes
  // January 2000, and day 0 of March 2000 becomes 29 February. Times that do not fit the 32-bit
  // clock give 0xFFFFFFFF, the same value as its last valid second, while the date fields are
  // still checked.
  struct Case { QTm in; uint32_t secs; int mon, mday, year; };
  static const Case kCases[] = {
      {{0, 0, 0, 1, 12, 99, 0, 0, 0}, 946684800u, 0, 1, 100},
      {{0, 0, 0, 0, 2, 100, 0, 0, 0}, 951782400u, 1, 29, 100},
      {{-1, 0, 0, 1, 0, 100, 0, 0, 0}, 946684799u, 11, 31, 99},
      {{0, 0, 0, 1, 0, 69, 0, 0, 0}, 0xFFFFFFFFu, 0, 1, 69},   // before 1970
      {{0, 0, 0, 1, 0, 207, 0, 0, 0}, 0xFFFFFFFFu, 0, 1, 207}, // beyond the 32-bit clock
  };
  for (const auto& c : kCases) {
    QTm t = c.in;
    EXPECT_EQ(q_os_mktime(&t), c.secs);
    EXPECT_EQ(t.tm_mon, c.mon);
    EXPECT_EQ(t.tm_mday, c.mday);
    EXPECT_EQ(t.tm_year, c.year);
  }
}

TEST(ValidateStructure, CarriesEveryFieldIntoRange) {
  // Carries run from the seconds up to the year: second -1 of 1 January 2000 ends at 23:59:59 on
  // 31 December 1999. Month 25 is two years and one month, so 2000 becomes February 2002. Day 400
  // of January 2001 less 365 and then 31 is 4 February 2002.
  struct Case { QTm in; int sec, min, hour, mday, mon, year; };
  static const Case kCases[] = {
      {{0, 0, 0, 31, 3, 123, 0, 0, 0}, 0, 0, 0, 1, 4, 123},       // 31 April: 1 May
      {{0, 0, 0, 0, 2, 124, 0, 0, 0}, 0, 0, 0, 29, 1, 124},       // 0 March 2024: 29 Feb
      {{0, 0, 0, 0, 2, 123, 0, 0, 0}, 0, 0, 0, 28, 1, 123},
      {{0, 0, 0, 0, 2, 0, 0, 0, 0}, 0, 0, 0, 28, 1, 0},           // 1900 is no leap year
      {{0, 0, 0, 0, 2, 100, 0, 0, 0}, 0, 0, 0, 29, 1, 100},       // 2000 is one
      {{60, 5, 1, 1, 0, 100, 0, 0, 0}, 0, 6, 1, 1, 0, 100},
      {{-1, 0, 0, 1, 0, 100, 0, 0, 0}, 59, 59, 23, 31, 11, 99},
      {{0, 0, 24, 31, 11, 99, 0, 0, 0}, 0, 0, 0, 1, 0, 100},
      {{0, 0, 0, 1, 12, 100, 0, 0, 0}, 0, 0, 0, 1, 0, 101},
      {{0, 0, 0, 1, 25, 100, 0, 0, 0}, 0, 0, 0, 1, 1, 102},
      {{0, 0, 0, 15, -1, 100, 0, 0, 0}, 0, 0, 0, 15, 11, 99},     // a negative month
      {{0, 0, 0, 400, 0, 101, 0, 0, 0}, 0, 0, 0, 4, 1, 102},
      {{0, 0, 0, 31, 0, 100, 0, 0, 0}, 0, 0, 0, 31, 0, 100},      // already valid
  };
  for (const auto& c : kCases) {
    QTm t = c.in;
    ASSERT_EQ(validate_structure(&t), 0);
    const int got[] = {t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon, t.tm_year};
    const int want[] = {c.sec, c.min, c.hour, c.mday, c.mon, c.year};
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(got[i], want[i]) << c.in.tm_mday << "/" << c.in.tm_mon << " field " << i;
  }
}

TEST(ValidateStructure, ExtremeFieldsEndInRange) {
  // The exact date for such input is left open; what counts is that the call ends and the checked
  // fields are in range.
  const QTm kCases[] = {
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 100, 0, 0, 0},
      {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 100, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    QTm t = c;
    ASSERT_EQ(validate_structure(&t), 0);
    EXPECT_GE(t.tm_sec, 0);
    EXPECT_LE(t.tm_sec, 59);
    EXPECT_GE(t.tm_mday, 1);
    EXPECT_LE(t.tm_mday, 31);
    EXPECT_GE(t.tm_mon, 0);
    EXPECT_LE(t.tm_mon, 11);
  }
  EXPECT_EQ(validate_structure(nullptr), -1);
}

// A task reading the wall clock while another sets it sees one of the
// settings whole, never the seconds of one and the nanoseconds of the other.
TEST_F(OsTime, ReadersNeverSeeHalfASetting) {
  // With the stamp's fraction near 400 ms, kA's 900 ms lies above it and kB's 100 ms below, so one
  // offset needs a borrow and the other does not. Mixed halves would then give a time that matches
  // neither.
  advance_ms(400);
  static const QTimespec kA{1000, 900000000}, kB{2000, 100000000};
  // Set before the tasks start, so a reader that runs first already finds one of the two values.
  q_os_clock_set_time(&kA);
  std::atomic<int> bad{0}, done{0};
  spawn_fn("tSetter", [&] {
    for (int i = 0; i < 20000; ++i) q_os_clock_set_time(i % 2 ? &kA : &kB);
    ++done;
  });
  spawn_fn("tReader", [&] {
    for (int i = 0; i < 20000; ++i) {
      QTimespec t;
      q_os_clock_get_time(&t);
      bool a = t.tv_sec == kA.tv_sec && t.tv_nsec == kA.tv_nsec;
      bool b = t.tv_sec == kB.tv_sec && t.tv_nsec == kB.tv_nsec;
      if (!a && !b) ++bad;
    }
    ++done;
  });
  settle();
  // Both loops must have finished; otherwise a count of 0 bad reads could just mean that the
  // reader did not run.
  EXPECT_EQ(done.load(), 2);
  EXPECT_EQ(bad.load(), 0);
}

TEST_F(OsTime, GettimeofdayIsNotAvailable) {
  sim::ConsoleCapture cap;
  // The 0 returned here is no time and no success: the console report is what marks the service as
  // absent.
  EXPECT_EQ(_q_gettimeofday(), 0);
  EXPECT_EQ(q_os_get_time_ns(), 0u);
  EXPECT_NE(cap.text().find("q_assert_failed()"), std::string::npos);
}

}  // namespace
