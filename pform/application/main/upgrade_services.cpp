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
UpgradeServices g_services = {log_event, app_hw_reset, nullptr};
}  // namespace

void upgrade_register_platform_services(void (*dhcp_release)()) {
  g_services.dhcp_release = dhcp_release;
  upgrade_set_services(&g_services);
}
