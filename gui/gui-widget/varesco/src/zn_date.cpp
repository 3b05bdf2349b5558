// The date value of the screens and its calendar arithmetic.
#include "gui/gui-widget/varesco/src/zn_date.h"

#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {

// The 28 is not read, since days_in_month() answers February itself before using the table.
const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days before each month, indexed by leap_year(), which must therefore return exactly 0 or 1.
const int kJulianDays[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

}  // namespace

// clang-format off
const char* const Zn_Date::day_abbr_name[kLanguages * 7] = {
  "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat",
  "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat",
  "Dom", "Lun", "Mar", "Mer", "Gio", "Ven", "Sab",
  "Dom", "Lun", "Mar", "Mi\xE9", "Jue", "Vie", "S\xE1" "b",
  "So", "Mo", "Di", "Mi", "Do", "Fr", "Sa",
  "S\xF8n", "Man", "Tir", "Ons", "Tor", "Fre", "L\xF8r",
  "Zo", "Ma", "Di", "Wo", "Do", "Vr", "Za",
  "Su", "Ma", "Ti", "Ke", "To", "Pe", "La",
  "Dim", "Lun", "Mar", "Mer", "Jeu", "Ven", "Sam",
  "Dom", "Seg", "Ter", "Qua", "Qui", "Sex", "S\xE1" "b",
  "S\xF6n", "M\xE5n", "Tis", "Ons", "Tor", "Fre", "L\xF6r",
};
// For language 4 a weekday from day_of_week() needs shifting to (weekday + 6) % 7 here, but not in
// day_abbr_name. Wednesday, 3, becomes column 2, entry 30.
const char* const Zn_Date::day_letter_name[kLanguages * 7] = {
  "S", "M", "T", "W", "T", "F", "S",
  "S", "M", "T", "W", "T", "F", "S",
  "D", "L", "M", "M", "G", "V", "S",
  "D", "L", "M", "M", "J", "V", "S",
  "M", "D", "M", "D", "F", "S", "S",
  "S", "M", "T", "O", "T", "F", "L",
  "Z", "M", "D", "W", "D", "V", "Z",
  "S", "M", "T", "K", "T", "P", "S",
  "D", "L", "M", "M", "J", "V", "S",
  "D", "S", "T", "Q", "Q", "S", "S",
  "S", "M", "T", "O", "T", "F", "L",
};
// clang-format on

Zn_Date::Zn_Date() { today(); }

Zn_Date::Zn_Date(int y, int m, int d) { set_date(y, m, d); }

// Assignment differs from this constructor: it takes over the time of day as well.
Zn_Date::Zn_Date(const Zn_Date& other) : Zn_Date_Base() {
  year_ = other.year_;
  month_ = other.month_;
  day_ = other.day_;
}

// The copy constructor drops the time of day, so it is carried over by hand to make the copy
// complete.
Zn_Date_Base* Zn_Date::copy() const {
  Zn_Date* c = new Zn_Date(*this);
  c->hour_ = hour_;
  c->minute_ = minute_;
  c->second_ = second_;
  return c;
}

void Zn_Date::today() {
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  // The broken-down time counts years from 1900 and months from 0.
  year_ = t.tm_year + 1900;
  month_ = t.tm_mon + 1;
  day_ = t.tm_mday;
  hour_ = t.tm_hour;
  minute_ = t.tm_min;
  second_ = t.tm_sec;
}

void Zn_Date::set_date(int y, int m, int d) { set_date_fields(y, m, d); }

// An invalid date such as 29 February 2023 replaces the time of day too, because today() sets all
// six fields.
void Zn_Date::set_date_fields(int y, int m, int d) {
  if (!valid(y, m, d)) {
    today();
    return;
  }
  year_ = y;
  month_ = m;
  day_ = d;
}

// 2024 and 2000 are leap years, 2100 is not.
int Zn_Date::leap_year(int y) { return (y % 400 == 0 || (y % 4 == 0 && y % 100 != 0)) ? 1 : 0; }

int Zn_Date::valid(int y, int m, int d) {
  if (y < kFirstYear || y > kLastYear || m < 1 || m > 12) return 0;
  return (d >= 1 && d <= days_in_month(m, leap_year(y))) ? 1 : 0;
}

int Zn_Date::days_in_month(int m, int leap) {
  if (m < 1 || m > 12) return -1;
  if (m == 2) return leap ? 29 : 28;
  return kDays[m - 1];
}

// 1 March is day 1 + 60 = 61 in 2024 and day 60 in 2023.
int Zn_Date::day_of_year(int y, int m, int d) {
  if (m < 1 || m > 12) return d;  // no month to count: the day alone
  return d + kJulianDays[leap_year(y)][m - 1];
}

// Whole 400, 100, 4 and 1 year blocks before year y are added up, then the day within y. For 1
// January 2024, p is 2023: 730485 + 0 + 7305 + 1095 + 1 = 738886. The truncating divisions make
// this right only from year 1 on.
int Zn_Date::day_of_epoch(int y, int m, int d) {
  int p = y - 1;
  return 146097 * (p / 400) + 36524 * ((p / 100) % 4) + 1461 * ((p / 4) % 25) + 365 * (p % 4) +
         day_of_year(y, m, d);
}

// Day 1 was a Monday, so the remainder gives Sunday 0 without an offset: 738886 % 7 is 1, a
// Monday.
int Zn_Date::day_of_week(int y, int m, int d) { return day_of_epoch(y, m, d) % 7; }

// 31 January 2024 becomes 29 February. The lost days do not come back: the next call gives 29
// March.
void Zn_Date::next_month() {
  if (++month_ > 12) {
    month_ = 1;
    ++year_;
  }
  while (day_ >= 1 && !valid()) --day_;
}

void Zn_Date::previous_month() {
  if (--month_ < 1) {
    month_ = 12;
    --year_;
  }
  while (day_ >= 1 && !valid()) --day_;
}

void Zn_Date::next_year() {
  // The years next to a leap year are never leap years, so 29 February cannot survive the move.
  // Going back again leaves the 28th.
  if (month_ == 2 && day_ == 29) day_ = 28;
  ++year_;
}

void Zn_Date::previous_year() {
  if (month_ == 2 && day_ == 29) day_ = 28;
  --year_;
}

Zn_Date_Order zn_date_order(int language) {
  if (language == 1 || language == 10) return ZN_DATE_ORDER_YMD;
  if (language == 0) return ZN_DATE_ORDER_MDY;
  return ZN_DATE_ORDER_DMY;
}

// For 5 March 2024, language 0 gives 3, 5, 2024 and language 1 gives 2024, 3, 5.
void zn_date_in_order(int language, int y, int m, int d, int out[3]) {
  switch (zn_date_order(language)) {
    case ZN_DATE_ORDER_YMD: out[0] = y, out[1] = m, out[2] = d; break;
    case ZN_DATE_ORDER_MDY: out[0] = m, out[1] = d, out[2] = y; break;
    case ZN_DATE_ORDER_DMY: out[0] = d, out[1] = m, out[2] = y; break;
  }
}

// Fields are only reordered, not checked, so typed input still needs valid(). All three pointers
// are written without a null test.
void zn_date_from_order(int language, const int in[3], int* y, int* m, int* d) {
  switch (zn_date_order(language)) {
    case ZN_DATE_ORDER_YMD: *y = in[0], *m = in[1], *d = in[2]; break;
    case ZN_DATE_ORDER_MDY: *m = in[0], *d = in[1], *y = in[2]; break;
    case ZN_DATE_ORDER_DMY: *d = in[0], *m = in[1], *y = in[2]; break;
  }
}
