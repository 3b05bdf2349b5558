// What MAIN takes from the user-interface unit (uiu/), which sits above it
// in the platform: the key actions of a UIU event (normal mode, and the
// boot-time menus), the text display's requests, the key reports' one-second
// tick and their key and hook reports (for the settings shell's key command
// and the test aids), and the one-second tick message to the call manager.
// The unit fills this table when it starts (uiu_register_platform,
// pform/application/uiu/uiu_start.h); until then each request is dropped and
// counted: a text request is refused with 0, a report with -1.
#pragma once
#include <cstdint>

struct platform_uiu_services {
  // uiu_action_api, uiu_menu_api: one UIU event (kind, key, value).
  void (*action)(uint32_t event, uint32_t key, uint32_t value);
  void (*menu)(uint32_t event, uint32_t key, uint32_t value);
  // lcd_report_message: a request to the text display's task; 0 refused.
  int (*lcd_report_message)(uint8_t event, uint8_t command, uint8_t arg, const char* text);
  // kpi_uiu_report_timer_event, kpi_uiu_report_key_down, kpi_uiu_report_hook,
  // send_timer_msg_to_cm: 0 sent to the call manager, -1 not.
  int (*second_tick)();
  int (*key_down)(uint32_t key);
  int (*hook)(uint32_t off_hook);
  int (*send_timer_msg_to_cm)();
};

// Copies the table (null entries stay "not started"); null unregisters all.
void platform_register_uiu(const platform_uiu_services* services);
// The table in use: never null, every entry callable.
const platform_uiu_services& platform_uiu();
