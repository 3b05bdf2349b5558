// What MAIN's key handling and the keypad driver take from the boot-time
// menus (the diagnostic self-test of boot mode 1, the configuration set-up
// of boot mode 2, the Ethernet test of boot mode 3), which register their
// key handlers here when they start. Until a menu registers, its keys are
// dropped and counted.
#pragma once
#include <cstdint>

struct platform_boot_menus {
  void (*menu_diag_keydown)(uint32_t key);
  void (*menu_diag_keyup)(uint32_t key, uint32_t rest_ms);
  void (*setup_operate)(uint32_t key);
  void (*menu_eim_keydown)(uint32_t key);
  void (*menu_eim_keyup)(uint32_t key);
};

// Copies the table (null entries stay "not started"); null unregisters all.
// The wheel's steps in boot mode 1 reach the self-test's key-down through
// MAIN (posted from the wheel scan as a scroll event), never in the scan.
void platform_register_boot_menus(const platform_boot_menus* menus);
// The table in use: never null, every entry callable.
const platform_boot_menus& platform_menus();

// Starts the boot-time menus: registers the set-up pages in the menu tree
// and the menus' key handlers in the table above. The bring-up calls it
// once, before MAIN takes keys.
void boot_menus_start();
// Shows the menu of boot mode 1 (the self-test's start screen), 2 (the
// set-up menu) or 3 (the Ethernet test's main menu) and enters its first
// state; in MAIN's task, after boot_menus_start.
void boot_menu_open(int mode);
