// The date value against an independent calendar (days counted from the
// civil date by the era algorithm, weekdays from 1 January 1970, a
// Thursday) over every day of 1970..2035, the table of boundary cases, the
// month and year steps, today from the telephone's clock, and the one date
// order of the languages.
#include <gtest/gtest.h>

#include <memory>

#include "gui/gui-widget/varesco/src/zn_date.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "widget_world.h"

namespace {

// Days since 1 January 1970 of a civil date (the era-based algorithm).
long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = (unsigned)(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (long)doe - 719468;
}

TEST(ZnDateCalendar, EveryDayOf1970To2035AgreesWithAnIndependentCalendar) {
  long expected_days = 0;  // days since 1970-01-01, walked one by one
  const int first_epoch = Zn_Date::day_of_epoch(1970, 1, 1);
  for (int y = 1970; y <= 2035; ++y) {
    int day_of_year = 0;
    for (int m = 1; m <= 12; ++m) {
      // the month's length: the first day of the next month minus this one's
      long next = m == 12 ? days_from_civil(y + 1, 1, 1) : days_from_civil(y, m + 1, 1);
      int length = (int)(next - days_from_civil(y, m, 1));
      ASSERT_EQ(Zn_Date::days_in_month(m, Zn_Date::leap_year(y)), length) << y << "-" << m;
      ASSERT_EQ(Zn_Date::valid(y, m, length + 1), 0) << y << "-" << m;
      ASSERT_EQ(Zn_Date::valid(y, m, 0), 0);
      for (int d = 1; d <= length; ++d) {
        ++day_of_year;
        ASSERT_EQ(days_from_civil(y, m, d), expected_days);
        ASSERT_EQ(Zn_Date::valid(y, m, d), 1) << y << "-" << m << "-" << d;
        ASSERT_EQ(Zn_Date::day_of_epoch(y, m, d) - first_epoch, expected_days);
        ASSERT_EQ(Zn_Date::day_of_year(y, m, d), day_of_year);
        ASSERT_EQ(Zn_Date::day_of_week(y, m, d), (int)((expected_days + 4) % 7)) << y << "-" << m << "-" << d;
        ++expected_days;
      }
    }
    ASSERT_EQ(Zn_Date::leap_year(y), day_of_year == 366 ? 1 : 0) << y;
  }
}

struct ValidCase {
  int y, m, d, valid;
};
const ValidCase kValid[] = {
    {2035, 12, 31, 1}, {2036, 1, 1, 0}, {1969, 12, 31, 0}, {1970, 1, 1, 1}, {2004, 2, 29, 1},
    {2005, 2, 29, 0},  {2005, 4, 31, 0}, {2000, 2, 29, 1}, {2005, 0, 1, 0},  {2005, 13, 1, 0},
    {2005, 1, -1, 0},  {2005, 1, 32, 0},
};

TEST(ZnDateCalendar, ValidDatesAreThoseOf1970To2035ThatExist) {
  for (const ValidCase& c : kValid) EXPECT_EQ(Zn_Date::valid(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
}

TEST(ZnDateCalendar, LeapYearsMonthLengthsAndTheEpochTable) {
  struct { int y, leap; } leaps[] = {{2000, 1}, {1900, 0}, {2004, 1}, {2100, 0}, {2005, 0}, {1600, 1}};
  for (auto c : leaps) EXPECT_EQ(Zn_Date::leap_year(c.y), c.leap) << c.y;
  EXPECT_EQ(Zn_Date::days_in_month(13, 0), -1);
  EXPECT_EQ(Zn_Date::days_in_month(0, 1), -1);
  EXPECT_EQ(Zn_Date::days_in_month(2, 1), 29);
  EXPECT_EQ(Zn_Date::days_in_month(2, 0), 28);
  EXPECT_EQ(Zn_Date::day_of_epoch(1, 1, 1), 1);
  EXPECT_EQ(Zn_Date::day_of_week(2000, 1, 1), 6);
  // a month outside the year counts the day alone instead of reading past the table
  EXPECT_EQ(Zn_Date::day_of_year(2005, 13, 3), 3);
}

struct StepCase {
  int y, m, d;
  void (Zn_Date::*step)();
  int ey, em, ed;
};
const StepCase kSteps[] = {
    {2005, 1, 31, &Zn_Date::next_month, 2005, 2, 28},
    {2004, 1, 31, &Zn_Date::next_month, 2004, 2, 29},
    {2005, 12, 15, &Zn_Date::next_month, 2006, 1, 15},
    {2005, 3, 31, &Zn_Date::previous_month, 2005, 2, 28},
    {2005, 1, 10, &Zn_Date::previous_month, 2004, 12, 10},
    {2004, 2, 29, &Zn_Date::next_year, 2005, 2, 28},
    {2004, 2, 29, &Zn_Date::previous_year, 2003, 2, 28},
    // no valid day exists in January 2036 or December 1969
    {2035, 12, 31, &Zn_Date::next_month, 2036, 1, 0},
    {1970, 1, 5, &Zn_Date::previous_month, 1969, 12, 0},
    // the year steps do not check the range
    {2035, 6, 1, &Zn_Date::next_year, 2036, 6, 1},
};

TEST(ZnDateCalendar, MonthAndYearStepsKeepTheDayWithinTheMonth) {
  for (const StepCase& c : kSteps) {
    Zn_Date d(c.y, c.m, c.d);
    (d.*c.step)();
    EXPECT_EQ(d.year(), c.ey) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(d.month(), c.em) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(d.day(), c.ed) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(ZnDateCalendar, TheDateOrderOfEveryLanguageRoundTrips) {
  struct { int language; Zn_Date_Order order; int shown[3]; } cases[] = {
      {0, ZN_DATE_ORDER_MDY, {7, 14, 2026}},  {1, ZN_DATE_ORDER_YMD, {2026, 7, 14}},
      {10, ZN_DATE_ORDER_YMD, {2026, 7, 14}}, {2, ZN_DATE_ORDER_DMY, {14, 7, 2026}},
      {5, ZN_DATE_ORDER_DMY, {14, 7, 2026}},  {9, ZN_DATE_ORDER_DMY, {14, 7, 2026}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(zn_date_order(c.language), c.order) << c.language;
    int out[3];
    zn_date_in_order(c.language, 2026, 7, 14, out);
    EXPECT_EQ(out[0], c.shown[0]) << c.language;
    EXPECT_EQ(out[1], c.shown[1]) << c.language;
    EXPECT_EQ(out[2], c.shown[2]) << c.language;
    int y = 0, m = 0, d = 0;
    zn_date_from_order(c.language, out, &y, &m, &d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20260714) << c.language;
  }
}

TEST(ZnDateCalendar, WeekdayNamesOfTheLanguages) {
  EXPECT_STREQ(Zn_Date::day_abbr_name[0], "Sun");
  EXPECT_STREQ(Zn_Date::day_abbr_name[3 * 7 + 6], "S\xE1" "b");
  EXPECT_STREQ(Zn_Date::day_abbr_name[10 * 7 + 1], "M\xE5n");
  EXPECT_STREQ(Zn_Date::day_letter_name[4 * 7 + 0], "M");  // German letters start on Monday
  EXPECT_STREQ(Zn_Date::day_letter_name[9 * 7 + 1], "S");
}

class ZnDateToday : public WidgetWorld {
 protected:
  // Sets the telephone's wall clock to a UTC time.
  static void set_clock(int y, int m, int d, int hh, int mm, int ss) {
    QTm t{};
    t.tm_year = y - 1900, t.tm_mon = m - 1, t.tm_mday = d, t.tm_hour = hh, t.tm_min = mm, t.tm_sec = ss;
    QTimespec ts{(decltype(ts.tv_sec))q_os_mktime(&t), 0};
    ASSERT_EQ(q_os_clock_set_time(&ts), 0);
  }
};

TEST_F(ZnDateToday, AnInvalidDateBecomesTodayWithTheTimeOfDay) {
  set_clock(2026, 12, 27, 21, 40, 5);
  Zn_Date bad(2005, 2, 30);
  EXPECT_EQ(bad.year(), 2026);
  EXPECT_EQ(bad.month(), 12);
  EXPECT_EQ(bad.day(), 27);
  EXPECT_EQ(bad.hour(), 21);
  EXPECT_EQ(bad.minute(), 40);
  EXPECT_EQ(bad.second(), 5);
  // a valid date keeps its time of day on set_date; a bad one is today again
  Zn_Date d(2004, 2, 29);
  d.hour(7);
  d.set_date(2004, 3, 1);
  EXPECT_EQ(d.day(), 1);
  EXPECT_EQ(d.hour(), 7);
  d.set_date(2004, 2, 30);
  EXPECT_EQ(d.year(), 2026);
  // copy() keeps everything, the copy constructor the date only
  d.set_date(2010, 5, 6);
  std::unique_ptr<Zn_Date_Base> c(d.copy());
  auto* cd = dynamic_cast<Zn_Date*>(c.get());
  ASSERT_NE(cd, nullptr);
  EXPECT_EQ(cd->day(), 6);
  EXPECT_EQ(cd->hour(), d.hour());
  Zn_Date plain(d);
  EXPECT_EQ(plain.month(), 5);
  EXPECT_EQ(plain.hour(), 0);
}

}  // namespace
