// Wall clock, time stamps, calendar conversions and NTP time of the core
// library. The wall clock is the real-time clock plus an offset; the offset is
// one 64-bit word (seconds in the high half, nanoseconds in the low half) so
// that a task reading it while the call manager sets it sees either the old
// or the new offset, never half of each.
#include "sal/sal-sal/sal-common/q_os_time.h"

#include <atomic>
#include <cstring>

#include "sal/sal-sal/sal-common/q_sal_assert.h"

namespace {

constexpr int32_t kNsPerSecond = 1000000000;
constexpr int32_t kNsPerMs = 1000000;

std::atomic<uint64_t> g_offset{0};

uint64_t pack(uint32_t sec, uint32_t nsec) { return ((uint64_t)sec << 32) | nsec; }

void read_rt(QTimespec* t) {
  if (vx::clock_gettime_rt(t) != 0) {
    t->tv_sec = 0;
    t->tv_nsec = 0;
  }
}

// The wall clock set to T: offset = T - R, nanoseconds kept in 0..999,999,999.
void set_wall(const QTimespec& t) {
  QTimespec r;
  read_rt(&r);
  uint32_t sec = t.tv_sec - r.tv_sec;
  int32_t nsec;
  if (t.tv_nsec < r.tv_nsec) {
    nsec = t.tv_nsec - r.tv_nsec + kNsPerSecond;
    sec -= 1;
  } else {
    nsec = t.tv_nsec - r.tv_nsec;
  }
  g_offset.store(pack(sec, (uint32_t)nsec));
}

void get_wall(QTimespec* t) {
  QTimespec r;
  read_rt(&r);
  uint64_t off = g_offset.load();
  uint32_t off_sec = (uint32_t)(off >> 32);
  int32_t off_nsec = (int32_t)(uint32_t)off;
  t->tv_sec = r.tv_sec + off_sec;
  t->tv_nsec = r.tv_nsec + off_nsec;
  if (t->tv_nsec > kNsPerSecond - 1) {
    t->tv_nsec -= kNsPerSecond;
    t->tv_sec += 1;
  }
}

bool valid_nsec(int32_t n) { return n >= 0 && n < kNsPerSecond; }

bool is_leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int month_length(int64_t month, int64_t year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 1 && is_leap(year) ? 29 : kDays[month];
}

// Floor division with the remainder in 0..b-1.
void carry(int64_t* value, int64_t* upper, int64_t b) {
  int64_t q = *value / b;
  int64_t r = *value % b;
  if (r < 0) {
    r += b;
    q -= 1;
  }
  *value = r;
  *upper += q;
}

int32_t clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (int32_t)v;
}

}  // namespace

int q_os_clock_set_time(const QTimespec* time) {
  if (!time) {
    q_sal_assert_text("time");
    return -1;
  }
  // an offset outside 0..999,999,999 ns would corrupt every later reading
  if (!valid_nsec(time->tv_nsec)) {
    q_sal_assert_text("time->tv_nsec >= 0 && time->tv_nsec < 1000000000");
    return -1;
  }
  set_wall(*time);
  return 0;
}

int q_os_clock_get_time(QTimespec* time) {
  if (!time) {
    q_sal_assert_text("time");
    return -1;
  }
  get_wall(time);
  return 0;
}

uint32_t q_os_time() {
  QTimespec t;
  get_wall(&t);
  return t.tv_sec;
}

int q_os_timestamp_get_fast(QTimespec* time) {
  if (!time) {
    q_sal_assert_text("time");
    return -1;
  }
  read_rt(time);
  return 0;
}

uint32_t q_os_get_time_ns() { return 0; }

int q_os_timestamp_get(QTimespec* time) {
  if (!time) {
    q_sal_assert_text("time");
    return -1;
  }
  QTimespec a, b;
  read_rt(&a);
  uint32_t n = q_os_get_time_ns();
  read_rt(&b);
  if (a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec) {
    int64_t ns = (int64_t)b.tv_nsec + n;
    b.tv_sec += (uint32_t)(ns / kNsPerSecond);
    b.tv_nsec = (int32_t)(ns % kNsPerSecond);
  }
  *time = b;
  return 0;
}

int q_os_timestamp_diff(QTimespec* result, const QTimespec* new_t, const QTimespec* old_t) {
  if (!(result && new_t && old_t)) {
    q_sal_assert_text("result && new_t && old_t");
    return -1;
  }
  if (new_t->tv_sec < old_t->tv_sec) q_sal_assert_text("new_t->tv_sec >= old_t->tv_sec");
  QTimespec r;
  if (new_t->tv_nsec < old_t->tv_nsec) {
    r.tv_sec = new_t->tv_sec - old_t->tv_sec - 1;
    r.tv_nsec = new_t->tv_nsec - old_t->tv_nsec + kNsPerSecond;
  } else {
    r.tv_sec = new_t->tv_sec - old_t->tv_sec;
    r.tv_nsec = new_t->tv_nsec - old_t->tv_nsec;
  }
  *result = r;
  return 0;
}

int q_os_localtime(const uint32_t* time, QTm* broken_down) {
  if (!broken_down) {
    q_sal_assert_text("broken_down");
    return -1;
  }
  QTm t;
  if (!vx::localtime_r(time, &t)) {
    std::memset(broken_down, 0, sizeof *broken_down);
    broken_down->tm_mday = 1;
    return -1;
  }
  *broken_down = t;
  return 0;
}

int q_os_gmtime(const uint32_t* time, QTm* broken_down) {
  if (!broken_down) {
    q_sal_assert_text("broken_down");
    return -1;
  }
  QTm t;
  if (!vx::gmtime_r(time, &t)) {
    std::memset(broken_down, 0, sizeof *broken_down);
    broken_down->tm_mday = 1;
    return -1;
  }
  *broken_down = t;
  return 0;
}

uint32_t q_os_mktime(QTm* broken_down) {
  if (!broken_down) {
    q_sal_assert_text("broken_down");
    return 0xFFFFFFFFu;
  }
  return vx::mktime(broken_down);
}

int q_os_clock_get_ntp(uint32_t* seconds, uint32_t* fraction) {
  QTimespec t;
  get_wall(&t);
  if (seconds) *seconds = t.tv_sec + Q_NTP_EPOCH_OFFSET;
  if (fraction) *fraction = (uint32_t)(t.tv_nsec / kNsPerMs) * Q_NTP_FRACTION_PER_MS;
  return 0;
}

int q_os_clock_set_ntp(uint32_t seconds, uint32_t fraction) {
  QTimespec t;
  t.tv_sec = seconds - Q_NTP_EPOCH_OFFSET;
  // a fraction above 999 ms worth of steps (up to 0xFFFFFFFF) still lies
  // within the second: keep it at 999 ms rather than at a full second
  uint32_t ms = fraction / Q_NTP_FRACTION_PER_MS;
  if (ms > 999) ms = 999;
  t.tv_nsec = (int32_t)(ms * (uint32_t)kNsPerMs);
  set_wall(t);
  return 0;
}

int validate_structure(QTm* tm) {
  if (!tm) {
    q_sal_assert_text("tm");
    return -1;
  }
  int64_t sec = tm->tm_sec, min = tm->tm_min, hour = tm->tm_hour, mday = tm->tm_mday;
  int64_t mon = tm->tm_mon, year = (int64_t)tm->tm_year + 1900;
  if (sec < 0 || sec > 59) carry(&sec, &min, 60);
  if (min < 0 || min > 59) carry(&min, &hour, 60);
  if (hour < 0 || hour > 23) carry(&hour, &mday, 24);
  // months outside 0..11 are carried into the years (negative ones too, so
  // that the month-length table is never read outside its twelve entries)
  if (mon < 0 || mon > 11) carry(&mon, &year, 12);
  // whole 400-year cycles first, so that a huge day count costs no time
  constexpr int64_t kCycleDays = 146097;
  if (mday > kCycleDays) {
    int64_t cycles = (mday - 1) / kCycleDays;
    mday -= cycles * kCycleDays;
    year += cycles * 400;
  } else if (mday < -kCycleDays) {
    int64_t cycles = (-mday) / kCycleDays;
    mday += cycles * kCycleDays;
    year -= cycles * 400;
  }
  while (mday > month_length(mon, year)) {
    mday -= month_length(mon, year);
    if (++mon > 11) {
      mon = 0;
      ++year;
    }
  }
  while (mday <= 0) {
    if (--mon < 0) {
      mon = 11;
      --year;
    }
    mday += month_length(mon, year);
  }
  tm->tm_sec = (int32_t)sec;
  tm->tm_min = (int32_t)min;
  tm->tm_hour = (int32_t)hour;
  tm->tm_mday = (int32_t)mday;
  tm->tm_mon = (int32_t)mon;
  tm->tm_year = clamp32(year - 1900);
  return 0;
}

int _q_gettimeofday() {
  q_sal_assert_text("0");
  return 0;
}
