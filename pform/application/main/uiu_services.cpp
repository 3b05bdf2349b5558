// The door through which the user-interface unit hands MAIN its services.
#include "pform/application/main/uiu_services.h"

#include "pform/application/main/service_door.h"

namespace {

// Gives MAIN a table of calls into the user-interface unit that can be used before the unit has
// started. The stubs report each dropped request by name and, where there is a result, return a
// refusal. platform_register_uiu puts the unit's functions in their place, and platform_uiu hands
// out the current table.
void d_action(uint32_t, uint32_t, uint32_t) { platform_service_dropped("uiu", "uiu_action_api"); }
void d_menu(uint32_t, uint32_t, uint32_t) { platform_service_dropped("uiu", "uiu_menu_api"); }
int d_lcd(uint8_t, uint8_t, uint8_t, const char*) {
  platform_service_dropped("uiu", "lcd_report_message");
  return 0;
}
int d_tick() {
  platform_service_dropped("uiu", "kpi_uiu_report_timer_event");
  return -1;
}
int d_key(uint32_t) {
  platform_service_dropped("uiu", "kpi_uiu_report_key_down");
  return -1;
}
int d_hook(uint32_t) {
  platform_service_dropped("uiu", "kpi_uiu_report_hook");
  return -1;
}
int d_timer() {
  platform_service_dropped("uiu", "send_timer_msg_to_cm");
  return -1;
}

// Filled by position, so the order must follow the struct: d_tick and d_timer have the same type,
// and swapping them would still compile.
const platform_uiu_services kNotStarted = {d_action, d_menu, d_lcd, d_tick, d_key, d_hook, d_timer};
platform_service_table<platform_uiu_services> g_table(&kNotStarted);

}  // namespace

void platform_register_uiu(const platform_uiu_services* s) {
  using E = platform_uiu_services;
  g_table.register_entries(s, &E::action, &E::menu, &E::lcd_report_message, &E::second_tick, &E::key_down,
                           &E::hook, &E::send_timer_msg_to_cm);
}

const platform_uiu_services& platform_uiu() { return g_table.get(); }
