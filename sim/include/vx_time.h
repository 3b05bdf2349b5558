// The operating system's real-time clock and calendar conversions as the
// firmware sees them. The clock starts at 0 at power-on, as the target's does,
// and follows the simulated clock; the conversions are UTC (no time zone).
#pragma once
#include <cstdint>

namespace vx {

// The operating system's time-specification record.
struct timespec {
  uint32_t tv_sec;   // seconds
  int32_t tv_nsec;   // nanoseconds, 0 to 999,999,999
};

// The operating system's broken-down time record: nine 32-bit fields.
struct tm {
  int32_t tm_sec;    // 0..59 (60 for a leap second)
  int32_t tm_min;    // 0..59
  int32_t tm_hour;   // 0..23
  int32_t tm_mday;   // 1..31
  int32_t tm_mon;    // 0..11
  int32_t tm_year;   // years since 1900
  int32_t tm_wday;   // 0 = Sunday
  int32_t tm_yday;   // 0..365
  int32_t tm_isdst;  // always 0 here
};

// The real-time clock: seconds and nanoseconds since power-on. 0, or -1 for
// a null pointer.
int clock_gettime_rt(timespec* out);
// Seconds since 1 January 1970 (UTC) into a broken-down time; the record, or
// null for a null argument.
tm* gmtime_r(const uint32_t* seconds, tm* out);
// The same; the target runs without a time zone, so local time is UTC.
tm* localtime_r(const uint32_t* seconds, tm* out);
// Normalises the record (fields out of range carried over, day of week and
// day of year filled in) and returns its seconds since 1970 (UTC), or
// 0xFFFFFFFF when the result does not fit the 32-bit clock.
uint32_t mktime(tm* t);

}  // namespace vx
