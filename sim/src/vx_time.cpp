// The target's real-time clock and calendar conversions. The clock is the
// simulated clock (0 at power-on); the calendar is the proleptic Gregorian
// one in UTC, computed here so that no host time zone leaks into the target.
#include "vx_time.h"

#include <cstdint>

#include "sim/sim.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a civil date (month 1..12).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The civil date (month 1..12) of a day count since 1970-01-01.
void civil_from_days(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Fills a record from seconds since 1970 (any sign).
void fill(int64_t secs, vx::tm* out) {
  int64_t days = floor_div(secs, kSecondsPerDay);
  int64_t rem = secs - days * kSecondsPerDay;
  int64_t y, m, d;
  civil_from_days(days, &y, &m, &d);
  out->tm_sec = (int32_t)(rem % 60);
  out->tm_min = (int32_t)(rem / 60 % 60);
  out->tm_hour = (int32_t)(rem / 3600);
  out->tm_mday = (int32_t)d;
  out->tm_mon = (int32_t)(m - 1);
  out->tm_year = (int32_t)(y - 1900);
  int64_t wday = (days + 4) % 7;  // 1970-01-01 was a Thursday
  out->tm_wday = (int32_t)(wday < 0 ? wday + 7 : wday);
  out->tm_yday = (int32_t)(days - days_from_civil(y, 1, 1));
  out->tm_isdst = 0;
}

}  // namespace

namespace vx {

int clock_gettime_rt(timespec* out) {
  if (!out) return -1;
  sim::ns_t now = sim::now_ns();
  out->tv_sec = (uint32_t)(now / 1000000000ull);
  out->tv_nsec = (int32_t)(now % 1000000000ull);
  return 0;
}

tm* gmtime_r(const uint32_t* seconds, tm* out) {
  if (!seconds || !out) return nullptr;
  fill((int64_t)*seconds, out);
  return out;
}

tm* localtime_r(const uint32_t* seconds, tm* out) { return gmtime_r(seconds, out); }

uint32_t mktime(tm* t) {
  if (!t) return 0xFFFFFFFFu;
  // carry every field in 64 bits so that no value overflows on the way
  int64_t mon = t->tm_mon;
  int64_t year = (int64_t)t->tm_year + 1900 + floor_div(mon, 12);
  mon -= floor_div(mon, 12) * 12;
  int64_t days = days_from_civil(year, mon + 1, 1) + (int64_t)t->tm_mday - 1;
  int64_t secs = days * kSecondsPerDay + (int64_t)t->tm_hour * 3600 + (int64_t)t->tm_min * 60 +
                 (int64_t)t->tm_sec;
  // a record beyond the representable years keeps its fields
  const int64_t kLimit = (int64_t)1 << 45;
  if (secs > kLimit || secs < -kLimit) return 0xFFFFFFFFu;
  fill(secs, t);
  if (secs < 0 || secs > (int64_t)0xFFFFFFFEu) return 0xFFFFFFFFu;
  return (uint32_t)secs;
}

}  // namespace vx
