// The D-day engine: named dates counted towards or from, kept as class 1
// (slots 2 to 11) of the alarm store. Date arithmetic on the calendar,
// validation, the elapsed-or-remaining count, and the adding, changing and
// deleting of D-days. The D-day windows live with the e-diary windows.
#pragma once
#include <cstdint>

#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

// The elapsed-or-remaining count: kind 0 still to come, 1 passed, 2 now.
struct tagDDAYRESULT {
  int32_t kind;
  int32_t days;
  int32_t hours;    // 0..23
  int32_t minutes;  // 0..59
};

constexpr int Q_DDAY_FIRST_YEAR = 1970;
constexpr int Q_DDAY_LAST_YEAR = 2100;
constexpr int Q_DDAY_MAX_DAYS = 9999;
constexpr int Q_DDAY_LABEL_MAX = 16;  // bytes of a name

int q_app_lib_dday_init();
// 1 for a leap year, else 0.
int q_app_lib_dday_yun_year(int year);
// Days of the month (0 for a month outside 1..12).
int q_app_lib_dday_days(int year, int month);
// 0 for a date 1970..2100 and a time of day that exist, else -2.
int q_app_lib_dday_valid(tagALARMTIME time);
// The date days after (forward non-zero) or before the base, at its hour
// and minute: 0, or -2 for an invalid base or days outside 0..9999.
int q_app_lib_dday_date_cal(int days, int forward, tagALARMTIME base, tagALARMTIME* out);
// The count between the local time now (seconds included) and a D-day at
// second 0, both read on the calendar.
void q_app_lib_dday_count(const QTm& now, const tagALARMTIME& dday, tagDDAYRESULT* result);

// A new D-day in the lowest free slot: the slot, or -1 empty name, -2 bad
// date, -3 no free slot, -4 a name over 16 bytes or a refusal of the store.
int q_app_lib_dday_add(tagALARMINFO record);
// Replaces the D-day in record.index: 0, or -1, -2, -4.
int q_app_lib_dday_retouch(tagALARMINFO record);
int q_app_lib_dday_one_del(int slot);  // 0, or -4
int q_app_lib_dday_all_del();          // 0, or -4
// Copies the slot's record into out and counts against the time now: 0, or
// -4 for a slot outside 2..11, a free slot or a null out.
int q_app_lib_dday_confirm(int slot, tagALARMINFO* out, tagDDAYRESULT* result);
