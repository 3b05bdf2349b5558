// The e-diary's windows: the e-diary menu (the second entry of the main
// menu), the alarms and the morning call with their ringing pop-up and
// status icon, the schedule calendar with its day list, entry window and
// reminders, the D-day windows, the memo windows, the calculator, the unit
// conversion dialogs and the world time. The stores and the arithmetic are
// the engines' (app_lib/xol-app-ediary); these files only show them.
#pragma once
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "app_lib/xol-app-ediary/q_app_lib_dday.h"

class Zn_App_Dialog;
class Zn_Schedule;
class Zn_Text;
class Zn_Text_Time;
class Zn_Choice;
class Zn_World_Time;

// ---- start-up ----
// Registers the e-diary with the main menu and the ring callbacks of its
// four classes with the alarm engine (once per run), then arms the alarm
// timer; called at the telephone's first registration, when the idle
// window exists. 0.
int q_app_ediary_init();

// ---- the e-diary menu ----
Fl_Window* app_ediary_window(void*);
void app_ediary_callback(Fl_Widget*, void* position);
int _q_app_ediary_init();
// The item texts of the menu built last, and their count.
const char* q_app_ediary_item_text(int position);
int q_app_ediary_item_count();

// ---- alarms and the morning call ----
constexpr int Q_APP_ALARM_RINGS = 15;
constexpr int Q_APP_ALARM_SILENT = 14;
int _q_app_alarm_init();
Fl_Window* qapp_morningcall(void*);
Fl_Window* qapp_alarm(void*);
Fl_Window* _q_app_set_alarm(int n);
int _q_app_alarm_cb_reg();
void qapp_alarm_set_top_icon();
void _q_app_alarm_cb(tagALARMINFO* record);
// The one ringing pop-up of the e-diary (alarms, morning call, D-days,
// schedules); null when none is up.
extern Zn_App_Dialog* _alarm_dialog;
void _q_app_alarm_ring_on(int choice);
void _q_app_alarm_ring_off();
int _q_app_alarm_destroy_cb(Fl_Widget* dialog, void*);
void _q_app_alarm_screensaver_timeout_set();
void _q_app_alarm_screensaver_timeout_clear();
void _q_app_alarm_screensaver_timeout_cb(void*);
// Shows a ringing pop-up (60 s, a key closes it): replaces one still up,
// raises the protect-dialog counter while it lives, plays the ring unless
// `silent`, and when it goes stops the ring and sets the screen-saver hook.
void q_app_ediary_ring_popup(const char* title, const char* text, int ring, bool silent);
// The preview of a bell chooser for the event it reports: focus plays the
// choice (none for `silent`) with the key tone off, leaving stops it and
// gives the key tone back, a key that changes the choice plays the new one,
// Enter runs enter(arg) once the key is handled.
void q_app_ediary_bell_event(int event, int choice, int silent, void (*enter)(void*), void* arg);
// The set-up window's parts, for the tests: the five focus elements (On,
// Off, time, ring, repeat) and the current one.
Fl_Widget* q_app_alarm_element(int i);
int q_app_alarm_current_element();

// ---- schedules ----
int _q_app_sched_init();
Fl_Window* qapp_schedule(void*);
int qapp_schedule_get_msgtotal_cnt();
int _q_app_sched_cb_reg();
Fl_Window* _q_app_schedule_aday_list(void*);
int q_app_sched_all_del();
void schedule_cbfn(tagALARMINFO* record);
void qapp_schedule_dialog_show(int code);
Fl_Window* qapp_register_schedule(void* record);
int qapp_schedule_schedule_add(tagALARMINFO record);
int qapp_register_schedule_valid(tagALARMTIME time);
void qapp_sched_datetime_divide(const char* date, const char* time, tagALARMTIME* out);
void qapp_schedule_time_adjust(tagALARMTIME* out, const tagALARMTIME* in, int minutes, int direction);
// Schedules whose own day (stored time plus lead) is that day; `except`
// names a slot left out of the count (-1 none).
int sched_check_cnt_by_day(int year, int month, int day, int except = -1);
// What the calendar window shows, for the tests.
Zn_Schedule* q_app_schedule_calendar();
const char* q_app_schedule_day_text(int i);  // the day's listed rows
int q_app_schedule_listed();
const char* q_app_schedule_notice();
// The schedule's own date and time (stored time plus lead).
tagALARMTIME q_app_schedule_own_time(const tagALARMINFO& record);

// ---- D-days ----
int _q_app_dday_init();
Fl_Window* qapp_dday_plus(void*);
Fl_Window* _q_app_dday_refer(void*);
Fl_Window* _q_app_dday_view_window(void*);
int _q_app_dday_cb_reg();
void dday_cbfn(tagALARMINFO* record);
void _q_app_dday_result(int code);
int q_app_dday_count();

// ---- memos ----
int _q_app_memo_init();
Fl_Window* _q_app_memo_new(int kind);
Fl_Window* _q_app_memo_refer(void*);
Fl_Window* _q_app_memo_view_window(void*);
// Opens the memo list, or the editor of a new memo when there is none.
void q_app_memo_open();
Zn_Text* q_app_memo_editor_field();

// ---- calculator ----
int _q_app_calculator_init();
Fl_Window* qapp_calculator(void*);
// Handles one input code of the calculator (digits 0..9, 10 '+', 11 '-',
// 12 '*', 13 '/', 14 '=', 15 leave, 16 change sign, 17 decimal point).
void _q_app_cal_main(int code);
const char* q_app_calculator_line(int which);  // 0 previous, 1 entry, 2 result
// The error the last key showed (-1, -3, -4, -5), 0 when none.
int q_app_calculator_last_error();

// ---- unit conversion ----
Fl_Window* qapp_convert(void*);
void qapp_unit_callback(Fl_Widget*, void* category);
// The conversion dialog's parts, for the tests: 0 from, 1 value, 2 to.
Fl_Widget* q_app_unit_field(int i);
// The result dialog's result line, or null while none is up.
const char* q_app_unit_result_text();

// ---- world time ----
Fl_Window* qapp_world_time(void*);
void qapp_world_time_free_handle(void*);
Zn_World_Time* q_app_world_time_widget();
int q_app_world_time_viewed();
