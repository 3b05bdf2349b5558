// Registers the log and reboot services with the firmware upgrade (see
// upgrade_services.h).
#include "pform/application/main/upgrade_services.h"

#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"
#include "pform/application/prov/upgrade_display.h"

namespace {
void log_event(const char* text) {
  send_event_syslog(1, text);
  save_error_log(text);
}
const UpgradeServices kServices = {log_event, app_hw_reset, nullptr};
}  // namespace

void upgrade_register_platform_services() { upgrade_set_services(&kServices); }
