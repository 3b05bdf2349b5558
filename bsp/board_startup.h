// The board start-up: its storage steps (shared by the firmware's start, the
// tests and the flash tool), what it decides once and the rest of the
// telephone reads (the boot mode chosen by the keys held at power-on, the
// network type), and the SoC's reset, which the board code performs.
#pragma once
#include <cstdint>

// 0 normal, 1 diagnostic self-test, 2 configuration set-up menu, 3 Ethernet test menu.
extern uint8_t BOOT_KEY;

// The network type: 0 switch, 1 NAT.
void DRN48XX_set_network_type(uint32_t type);
uint32_t DRN48XX_get_network_type();
// Sets the network type from NET_NAT_MODE ("TRUE" NAT, anything else the
// switch; a missing or other text is rewritten as "FALSE").
void board_set_network_type_from_env();

// The SoC reset (mode 1 or 2), which first switches the LCD's supply off and
// powers the panel down; -1 for another mode.
int tnetv1050_sys_reset(int mode);

// The storage steps of the board start-up, in their order: the boot
// environment's copy in RAM with the flash size and sections (sys_initenv),
// the /configs volume on the flash translation layer (init_ffs0, board
// start-up only: it holds the compactions' backups, so it comes before the
// two sections are looked at), the flash file system (ffs_init), the flash lock, the environment's
// start-up check (EnvInit: formats an erased one, mends a torn tail), the
// network type from NET_NAT_MODE (board start-up only), and the
// configuration record (appConfigRestore: factory values when it is not
// good). A tool that only reads an image leaves out the steps that write.
enum : unsigned {
  STORAGE_MOUNT_FFS = 1,
  STORAGE_CHECK_ENVIRONMENT = 2,
  STORAGE_RESTORE_RECORD = 4,
  STORAGE_ALL_STEPS = 7,
  STORAGE_NETWORK_TYPE = 8,
  STORAGE_MOUNT_CONFIGS = 16,
  BOARD_STARTUP_STEPS = STORAGE_ALL_STEPS | STORAGE_NETWORK_TYPE | STORAGE_MOUNT_CONFIGS,
};
void board_storage_startup(unsigned steps = STORAGE_ALL_STEPS);
