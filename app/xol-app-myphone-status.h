// The My-phone status window: the telephone's personal state on one screen
// (forwarding, do-not-disturb, the absence message in force, the waiting
// server and text messages and, with a KP PBX, the lock, the morning call
// and the two alarms), each row leading to the screen or PBX feature that
// changes it. The idle screen's "home" shortcut opens it. Runs in the APP
// task.
#pragma once

#include "app/xol-app-main/xol_app.h"

constexpr int Q_APP_STATUS_ROWS = 10;
constexpr int Q_APP_STATUS_VALUE_LEN = 50;

// The window factory.
Fl_Window* app_myphone_status_window(void*);
// Fills the row labels; fills the row values from the shared records and
// the alarm store.
void q_app_myphone_status_init();
void q_app_myphone_status_set_value();
// The rows' callback (the row).
void q_app_myphone_status_callback(Fl_Widget* row_button, void* row);
// The window's key hook.
int q_app_myphone_status_window_cb(Fl_Widget*, void*);
// Focuses a row; row 2 takes the absence message in force again first.
void status_win_set_focus_index(int row);
// Row 5 takes the lock setting again.
void refresh_lock_status();

// The screens the rows open, registered by their owners (null: not built;
// the row then says so).
struct QAppStatusScreens {
  QAppFactory forward_window;         // row 0, rebuilt
  QAppFactory absence_window;         // row 2, rebuilt with argument 1
  QAppFactory mesg_sub_store;         // row 4, rebuilt with argument 3
  void (*mesg_sub_store_free)(void*);
  QAppFactory morningcall;            // row 6
  QAppFactory set_alarm;              // rows 7 and 8, rebuilt with argument 0 or 1
  void (*alarm_init)();               // before rows 6 to 8 open their screens
};
// Takes the table's non-null entries; null forgets them all.
void q_app_myphone_status_register_screens(const QAppStatusScreens* screens);

// What the window shows now (tests and the shell): the rows of the window
// built last, a row's label and value.
int q_app_myphone_status_rows();
const char* q_app_myphone_status_label(int row);
const char* q_app_myphone_status_value(int row);
