// Recording stand-ins for the platform's logging service and software
// reboot, for the tests of MAIN and the key road (a folder that wants them
// names "log_service" in its doubles.txt): each call is recorded in
// platform_double's call list, nothing is logged, and the reboot parks the
// calling task as a reset would end it.
#include <string>

#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"
#include "support/platform_doubles.h"
#include "vxworks.h"

namespace {
std::string text(const char* t) { return t ? std::string("\"") + t + "\"" : std::string("null"); }
}  // namespace

int save_log_msg(const char* t) {
  platform_double::record("save_log_msg(" + text(t) + ")");
  return 1;
}
int save_tt_msg(const char* t) {
  platform_double::record("save_tt_msg(" + text(t) + ")");
  return 1;
}
int save_unknown_msg(const char* t) {
  platform_double::record("save_unknown_msg(" + text(t) + ")");
  return 1;
}
int send_event_syslog(int level, const char* t) {
  platform_double::record("send_event_syslog(" + std::to_string(level) + ", " + text(t) + ")");
  return 1;
}
int send_syslog_error(const char* t) {
  platform_double::record("send_syslog_error(" + text(t) + ")");
  return 1;
}
void app_hw_reset(const char* reason) {
  platform_double::record("app_hw_reset(" + text(reason) + ")");
  for (;;) taskDelay(1000);  // a reboot does not return
}
