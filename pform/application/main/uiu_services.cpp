// The door through which the user-interface unit hands MAIN its services.
#include "pform/application/main/uiu_services.h"

#include "pform/application/main/service_door.h"

namespace {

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

const platform_uiu_services kNotStarted = {d_action, d_menu, d_lcd, d_tick, d_key, d_hook, d_timer};
platform_service_table<platform_uiu_services> g_table(&kNotStarted);

using platform_door::take;

}  // namespace

void platform_register_uiu(const platform_uiu_services* s) {
  platform_uiu_services t = kNotStarted;
  if (s) {
    take(t.action, s->action, kNotStarted.action);
    take(t.menu, s->menu, kNotStarted.menu);
    take(t.lcd_report_message, s->lcd_report_message, kNotStarted.lcd_report_message);
    take(t.second_tick, s->second_tick, kNotStarted.second_tick);
    take(t.key_down, s->key_down, kNotStarted.key_down);
    take(t.hook, s->hook, kNotStarted.hook);
    take(t.send_timer_msg_to_cm, s->send_timer_msg_to_cm, kNotStarted.send_timer_msg_to_cm);
  }
  g_table.install(t);
}

const platform_uiu_services& platform_uiu() { return g_table.get(); }
