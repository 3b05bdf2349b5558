// The start of the graphical side and its task: xolmain, called once by the
// platform's start-up when the telephone has its address, loads the shared
// services and starts the call manager; q_app_init fills the application
// handle and spawns "APP", whose body make_window builds the window manager
// and the first windows, hooks the call manager's indication and key pipes
// into its select loop, asks for registration and then never leaves the
// toolkit's loop. The toolkit idle hook q_app_idle darkens and brightens
// the LCD backlight.
#pragma once
#include <cstdint>

#include "common/common-txtdb/q_strs.h"

struct _QApp;
class Fl_Window;

// The APP task's name, priority and stack.
constexpr const char* Q_APP_TASK_NAME = "APP";
constexpr int Q_APP_TASK_PRIORITY = 50;
constexpr int Q_APP_TASK_STACK = 61440;
constexpr int Q_APP_KEY_RECORD = 12;     // bytes of a key record

// 1.
int xolmain();
// 0.
int q_app_init();
// Spawns "APP" (its body make_window(app)); 0.
int q_app_gui_init(_QApp* app);
// The APP task's body; returns 0 only if its loop ever ends.
int make_window(_QApp* app);
// The select-loop callbacks of the indication and key pipes.
int _q_process_fd(int fd, int event, int flag, void* app);
int _q_process_key_fd(int fd, int event, int flag, void* app);
// Drops the key records waiting in the key pipe when an indication has come.
void _q_flush_key_fd();
// The toolkit idle hook: the backlight rule, at most once a wall-clock minute.
void q_app_idle();
// Activity: brightens a dark backlight and restarts its time-out (the APP
// task's own callers).
void q_app_reset_backlight_state();
// The same asked from another task (the call manager's): posted to the APP
// task's loop, which runs it; dropped while the APP task has no loop.
void q_app_reset_backlight_state_async();
void _gui_chg_lang_cb(QLangInfo* info, void* argument);

// The key pipe as the loop registered it (0 before).
extern int key_fd;
// 1 once q_app_init has finished.
extern int booting_finish_flag;

// The backlight state, for the shell and the tests.
struct QAppBacklight {
  int on;                   // _bBacklightOn
  uint32_t last_active;     // _tLastActiveEventTick, seconds of the OS clock
  int hour, minute;         // when the idle rule last ran
};
QAppBacklight q_app_backlight_state();
// Forgets the backlight state (a fresh power-on).
void q_app_backlight_reset();
// 1 when the hour (0..23) lies in mode 3's day window, where the backlight stays on.
int q_app_backlight_day_window(int backlight_mode, int from, int until, int hour);

// What a key trace shows of a key code: "*" while a password field has the
// focus and the code is a character; else the code in hexadecimal.
void q_app_key_trace_text(uint32_t code, char* out, int size);
// 1 while the focused widget is a password field.
int q_app_focus_is_password();

// The first-run screens that other parts of the graphical side provide: the
// conference call window (built once, unfocused), the extension-login
// window and the e-diary engines' start. Registered when they start; an
// entry not registered is skipped.
struct QAppStartScreens {
  Fl_Window* (*conf_call_window)(void*);
  Fl_Window* (*hotdesk_login_window)(void*);
  void (*lib_init)();
};
// Takes the non-null entries; null forgets every entry.
void q_app_register_start_screens(const QAppStartScreens* screens);

// Runs fn in the APP task, at its loop's next round (a call from another
// task into the screens' state); 0 posted, -1 before the loop runs.
int q_app_call_in_app_task(void (*fn)());
