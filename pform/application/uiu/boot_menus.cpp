// The door through which the boot-time menus hand MAIN their key handlers.
#include "pform/application/uiu/boot_menus.h"

#include "bsp/keypad/kpad_drv.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/service_door.h"

namespace {
void d_diag_down(uint32_t) { platform_service_dropped("menu", "menu_diag_keydown"); }
void d_diag_up(uint32_t, uint32_t) { platform_service_dropped("menu", "menu_diag_keyup"); }
void d_setup(uint32_t) { platform_service_dropped("menu", "setup_operate"); }
void d_eim_down(uint32_t) { platform_service_dropped("menu", "menu_eim_keydown"); }
void d_eim_up(uint32_t) { platform_service_dropped("menu", "menu_eim_keyup"); }

const platform_boot_menus kNotStarted = {d_diag_down, d_diag_up, d_setup, d_eim_down, d_eim_up};
platform_service_table<platform_boot_menus> g_table(&kNotStarted);

// A wheel step from the 3 ms scan: handed to MAIN, which gives it to the
// self-test like any other key.
void wheel_to_main(uint32_t key) { send_scroll_message_to_main(UIU_EVENT_SCROLL, key, 0); }

}  // namespace

void platform_register_boot_menus(const platform_boot_menus* m) {
  using E = platform_boot_menus;
  g_table.register_entries(m,
    &E::menu_diag_keydown, &E::menu_diag_keyup, &E::setup_operate, &E::menu_eim_keydown,
    &E::menu_eim_keyup);
  kpad_reports r{};
  r.diag_wheel = m && m->menu_diag_keydown ? wheel_to_main : nullptr;
  kpad_register_reports(&r);
}

const platform_boot_menus& platform_menus() { return g_table.get(); }
