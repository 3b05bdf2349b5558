// The D-day engine's calendar: leap years, month lengths, validation, a date
// some days away and the elapsed-or-remaining count. Dates are counted as
// days on the proleptic Gregorian calendar rather than as 32-bit time
// values, which end in 2106 and start in 1970 while a count of 9,999 days
// from a valid date reaches both sides of them.
#include <cstdint>

#include "app_lib/xol-app-ediary/q_app_lib_dday.h"

namespace {

// Days from 1 January 1970 to the date.
int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int32_t* y, int32_t* m, int32_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = int32_t(doy - (153 * mp + 2) / 5 + 1);
  *m = int32_t(mp < 10 ? mp + 3 : mp - 9);
  *y = int32_t(yoe + era * 400 + (*m <= 2));
}

}  // namespace

int q_app_lib_dday_init() { return 0; }

int q_app_lib_dday_yun_year(int year) {
  return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

int q_app_lib_dday_days(int year, int month) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return q_app_lib_dday_yun_year(year) ? 29 : 28;
    default: return 0;
  }
}

int q_app_lib_dday_valid(tagALARMTIME t) {
  if (t.year < Q_DDAY_FIRST_YEAR || t.year > Q_DDAY_LAST_YEAR) return -2;
  if (t.month < 1 || t.month > 12) return -2;
  if (t.day < 1 || t.day > q_app_lib_dday_days(t.year, t.month)) return -2;
  if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return -2;
  return 0;
}

int q_app_lib_dday_date_cal(int days, int forward, tagALARMTIME base, tagALARMTIME* out) {
  if (!out || q_app_lib_dday_valid(base) != 0 || days < 0 || days > Q_DDAY_MAX_DAYS) return -2;
  int64_t z = days_from_civil(base.year, base.month, base.day) + (forward ? days : -days);
  tagALARMTIME r = base;
  civil_from_days(z, &r.year, &r.month, &r.day);
  *out = r;
  return 0;
}

void q_app_lib_dday_count(const QTm& now, const tagALARMTIME& dday, tagDDAYRESULT* result) {
  // both instants as seconds on the calendar; the count drops the seconds
  const int64_t now_day = days_from_civil(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  const int64_t dday_day = days_from_civil(dday.year, dday.month, dday.day);
  const int64_t tn = now.tm_hour * 3600 + now.tm_min * 60;
  const int64_t td = dday.hour * 3600 + dday.minute * 60;
  const int64_t now_s = now_day * 86400 + tn + now.tm_sec;
  const int64_t dday_s = dday_day * 86400 + td;
  *result = tagDDAYRESULT{};
  if (now_s == dday_s) {
    result->kind = 2;
    return;
  }
  int64_t minutes;
  if (dday_s < now_s) {
    result->kind = 1;
    minutes = ((now_day - dday_day) * 86400 + tn - td) / 60;
  } else {
    result->kind = 0;
    minutes = ((dday_day - now_day) * 86400 + td - tn) / 60;
  }
  result->days = int32_t(minutes / 1440);
  result->hours = int32_t(minutes % 1440 / 60);
  result->minutes = int32_t(minutes % 60);
}
