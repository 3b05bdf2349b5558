// The date value of the screens: a Gregorian date with a time of day,
// limited to the years 1970 to 2035, with the calendar arithmetic of the
// idle screen's calendar faces and the e-diary (leap years, month lengths,
// the weekday of a day), the weekday names of the eleven languages, and the
// one order in which every screen shows and reads a date.
#pragma once

class Zn_Date_Base {
 public:
  virtual ~Zn_Date_Base() = default;
  // A new copy; the caller owns it.
  virtual Zn_Date_Base* copy() const = 0;
};

class Zn_Date : public Zn_Date_Base {
 public:
  static constexpr int kFirstYear = 1970;
  static constexpr int kLastYear = 2035;
  static constexpr int kLanguages = 11;

  // Today, with the time of day.
  Zn_Date();
  // The date when it is valid (time of day 0:00:00), else today.
  Zn_Date(int y, int m, int d);
  // Year, month and day of the other date (time of day 0:00:00).
  Zn_Date(const Zn_Date& other);
  Zn_Date& operator=(const Zn_Date& other) = default;
  ~Zn_Date() override = default;
  Zn_Date_Base* copy() const override;

  // Date and time of day from the telephone's local time.
  void today();
  // Stores a valid date (keeping the time of day); otherwise becomes today.
  void set_date(int y, int m, int d);
  void set_date(const Zn_Date& other) { set_date_fields(other.year_, other.month_, other.day_); }

  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }
  int hour() const { return hour_; }
  int minute() const { return minute_; }
  int second() const { return second_; }
  // Setters without a check.
  void year(int v) { year_ = v; }
  void month(int v) { month_ = v; }
  void day(int v) { day_ = v; }
  void hour(int v) { hour_ = v; }
  void minute(int v) { minute_ = v; }
  void second(int v) { second_ = v; }

  static int leap_year(int y);
  int leap_year() const { return leap_year(year_); }
  // 1 for a day of 1970..2035 that exists, else 0.
  static int valid(int y, int m, int d);
  int valid() const { return valid(year_, month_, day_); }
  // Days of month m (29 for February when leap is non-zero); -1 outside 1..12.
  static int days_in_month(int m, int leap);
  int days_in_month() const { return days_in_month(month_, leap_year()); }
  static int day_of_year(int y, int m, int d);
  int day_of_year() const { return day_of_year(year_, month_, day_); }
  // The day number of the proleptic Gregorian calendar, 1 January of year 1 = 1.
  static int day_of_epoch(int y, int m, int d);
  int day_of_epoch() const { return day_of_epoch(year_, month_, day_); }
  // 0 Sunday .. 6 Saturday.
  static int day_of_week(int y, int m, int d);
  int day_of_week() const { return day_of_week(year_, month_, day_); }

  // One month on or back; the day then shrinks until the date is valid
  // (it can reach 0 where no valid day exists, past 2035 or before 1970).
  void next_month();
  void previous_month();
  // 29 February becomes 28 February, then the year moves (no range check).
  void next_year();
  void previous_year();

  // Weekday names, language * 7 + column, ISO 8859-1 bytes. The letters of
  // language 4 start with Monday, every other row with Sunday.
  static const char* const day_abbr_name[kLanguages * 7];
  static const char* const day_letter_name[kLanguages * 7];

 private:
  void set_date_fields(int y, int m, int d);

  int year_ = kFirstYear;
  int month_ = 1;
  int day_ = 1;
  int hour_ = 0;
  int minute_ = 0;
  int second_ = 0;
};

// The order of a date's fields on the screens and in typed dates.
enum Zn_Date_Order { ZN_DATE_ORDER_MDY = 0, ZN_DATE_ORDER_YMD = 1, ZN_DATE_ORDER_DMY = 2 };

// The one rule of the date order: languages 1 and 10 year-month-day,
// language 0 month-day-year, every other language day-month-year.
Zn_Date_Order zn_date_order(int language);
// Year, month and day put in the language's order: out[0..2].
void zn_date_in_order(int language, int y, int m, int d, int out[3]);
// The reverse: the three fields as typed in the language's order back into
// year, month and day.
void zn_date_from_order(int language, const int in[3], int* y, int* m, int* d);
