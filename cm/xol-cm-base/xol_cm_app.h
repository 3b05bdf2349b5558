// What the call manager uses of the graphical applications, which sit above
// it: they register these functions when they start. Until they do, each
// call is dropped and counted, and a question is answered as an idle
// application that has not yet finished its registration screens would.
#pragma once
#include <cstdint>

struct QCmAppServices {
  void (*reset_backlight_state)();    // restarts the applications' backlight timer
  void (*net_fail)();                 // shows "No Response from Server."
  void (*call_change_aom_soft)(int aom);
  // is_window_registered: 1 once the registration screens are done (dropped: 0).
  int (*is_window_registered)();
  // The applications' current state, Q_APP_STATE_* (4 also while the hot-desk
  // login window is up; dropped: 0, idle).
  uint32_t (*current_state)();
  // 1 when the current idle window is the add-on-module idle window (dropped: 0).
  int (*aom_idle_shown)();
  // divide_dialnum: the display form of a dial number into out (68 bytes with
  // its NUL); an empty or too long number gives an empty text. Dropped: the
  // digits themselves.
  void (*divide_dialnum)(char* out, const char* digits);
};

// The size of divide_dialnum's output.
constexpr int Q_CM_DIAL_DISPLAY_SIZE = 68;

// Takes the table's non-null entries (each application registers its own;
// the entries others registered stay); a null table drops every service.
void q_cm_app_register(const QCmAppServices* services);
// A copy of the table in use: every entry callable.
QCmAppServices q_cm_app();
// Calls dropped because no application had registered the service.
uint32_t q_cm_app_dropped();
