// The start of the boot-time menus: the set-up pages take their places in
// the menu tree, and the menus' key handlers their places in MAIN's table.
#include "pform/application/uiu/boot_menus.h"
#include "pform/application/uiu/setup_menu.h"
#include "pform/application/uiu/setup_pages.h"

void boot_menus_start() {
  setup_pages_init();
  platform_boot_menus m{};
  m.setup_operate = setup_operate;
  platform_register_boot_menus(&m);
}
