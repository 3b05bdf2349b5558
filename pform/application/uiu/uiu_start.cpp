/*
 * Fills a zeroed table of function pointers with the unit's key, menu, display, report and timer
 * handlers and passes its address to MAIN's registration, so that MAIN can call upwards.
 */
#include "pform/application/uiu/uiu_start.h"

#include "pform/application/main/uiu_services.h"
#include "pform/application/uiu/display_requests.h"
#include "pform/application/uiu/kpi_report.h"
#include "pform/application/uiu/uiu_keyact.h"

void uiu_register_platform() {
  platform_uiu_services s{};
  s.action = uiu_action_api;
  s.menu = uiu_menu_api;
  s.lcd_report_message = lcd_report_message;
  s.second_tick = kpi_uiu_report_timer_event;
  s.key_down = kpi_uiu_report_key_down;
  s.hook = kpi_uiu_report_hook;
  s.send_timer_msg_to_cm = send_timer_msg_to_cm;
  platform_register_uiu(&s);
}
