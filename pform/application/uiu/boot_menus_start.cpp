// The start of the boot-time menus: the set-up pages take their places in
// the menu tree, the menus' key handlers their places in MAIN's table, and
// the console gets the text-panel menus, the LCD text task and the window
// manager by name. boot_menu_open shows the menu of the boot mode.
#include "pform/application/uiu/boot_menus.h"

#include "pform/application/uiu/diag_menu.h"
#include "pform/application/uiu/eim_menu.h"
#include "pform/application/uiu/lcd_text_task.h"
#include "pform/application/uiu/setup_menu.h"
#include "pform/application/uiu/setup_pages.h"
#include "pform/application/uiu/text_menus.h"
#include "pform/application/uiu/winmgr.h"
#include "target/shell.h"

namespace {
void shell_aids() {
  text_menus_shell_init();
  winmgr_shell_init();
  sim::shell_add_symbol("lcdtask_create", &lcdtask_create);
  sim::shell_add_symbol("lcd_show_info", &lcd_show_info);
  sim::shell_add_symbol("lcd_buffer_display", &lcd_buffer_display);
  sim::shell_add_symbol("change_current_server", &change_current_server);
  sim::shell_add_symbol("setup_netsetup_vlan_lan", &setup_netsetup_vlan_lan);
  sim::shell_add_symbol("setup_netsetup_vlan_pc", &setup_netsetup_vlan_pc);
}
}  // namespace

void boot_menus_start() {
  setup_pages_init();
  platform_boot_menus m{};
  m.menu_diag_keydown = menu_diag_keydown;
  m.menu_diag_keyup = menu_diag_keyup;
  m.setup_operate = setup_operate;
  m.menu_eim_keydown = menu_eim_keydown;
  m.menu_eim_keyup = menu_eim_keyup;
  platform_register_boot_menus(&m);
  shell_aids();
}

void boot_menu_open(int mode) {
  switch (mode) {
    case 1: menu_diag_start(); break;
    case 2: setup_open_menu(); break;
    case 3: menu_eim_start(); break;
    default: break;
  }
}
