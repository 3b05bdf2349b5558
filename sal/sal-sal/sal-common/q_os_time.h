// Time for the core library. The time stamp is the operating system's
// real-time clock as it runs from power-on (the select loop's timers and the
// trace module measure intervals with it); the wall clock is that clock plus
// an offset that the call manager sets from the PBX's date and time. Setting
// the wall clock never moves the operating system's clock, so no timer jumps.
#pragma once
#include <cstdint>

#include "vx_time.h"

// The time value pair {seconds, nanoseconds 0..999,999,999}.
typedef vx::timespec QTimespec;
// The broken-down time record (nine 32-bit fields).
typedef vx::tm QTm;

// Seconds between 1 January 1900 (NTP) and 1 January 1970.
constexpr uint32_t Q_NTP_EPOCH_OFFSET = 2208988800u;
// One millisecond as a 32-bit binary fraction of a second (2^32 / 1000).
constexpr uint32_t Q_NTP_FRACTION_PER_MS = 4294967u;

// ---- wall clock ----
int q_os_clock_set_time(const QTimespec* time);   // 0, -1 for a null pointer
int q_os_clock_get_time(QTimespec* time);         // 0, -1 for a null pointer
uint32_t q_os_time();                             // wall-clock seconds

// ---- time stamps (no offset) ----
int q_os_timestamp_get_fast(QTimespec* time);
int q_os_timestamp_get(QTimespec* time);
uint32_t q_os_get_time_ns();                      // nanoseconds since the last tick: 0 here
// result = new_time - old_time; 0, or -1 (with an assertion) for null pointers
int q_os_timestamp_diff(QTimespec* result, const QTimespec* new_time, const QTimespec* old_time);

// ---- calendar ----
// The operating system's local time of *time; on failure the structure is
// zeroed except day of month 1 and -1 is returned, else 0.
int q_os_localtime(const uint32_t* time, QTm* broken_down);
int q_os_gmtime(const uint32_t* time, QTm* broken_down);   // 0, or -1 as above
uint32_t q_os_mktime(QTm* broken_down);                    // normalises, returns the seconds

// ---- NTP time ----
int q_os_clock_get_ntp(uint32_t* seconds, uint32_t* fraction);
int q_os_clock_set_ntp(uint32_t seconds, uint32_t fraction);

// Normalises a broken-down time in place (Gregorian calendar); 0, or -1 for null.
int validate_structure(QTm* broken_down);
// Not available on this platform: reports the assertion "0" and returns 0.
int _q_gettimeofday();
