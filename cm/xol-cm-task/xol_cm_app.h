// What the call manager uses of the graphical applications, which sit above
// it: they register these functions when they start. Until they do, each
// call is dropped and counted.
#pragma once
#include <cstdint>

struct QCmAppServices {
  void (*reset_backlight_state)();    // restarts the applications' backlight timer
  void (*net_fail)();                 // shows "No Response from Server."
  void (*call_change_aom_soft)(int aom);
};

// Copies the table; a null entry (or a null table) leaves that service dropped.
void q_cm_app_register(const QCmAppServices* services);
// A copy of the table in use: every entry callable.
QCmAppServices q_cm_app();
// Calls dropped because no application had registered the service.
uint32_t q_cm_app_dropped();
