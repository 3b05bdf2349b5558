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
// room of the compactions' backups on /configs (with the volume's mount:
// section_backup_keep_room), the network type from NET_NAT_MODE (board
// start-up only), and the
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

// 1 once the boot environment can be read.
extern uint32_t env_initialized;
// 1 when one of the priority switches below has run.
extern uint32_t sys_pri_funcs_called;
extern uint32_t BOARD_TYPE;      // 1: env BOARD_TYPE is "4890Y"
extern uint32_t BOARD_LCD_TYPE;  // 1: env LCD_TYPE is "KOR"

// ---- boot mode ----
// The level of the sense line with the drive line pulled low (0 = the key
// joining them is held).
int keypad_scan(int drive, int sense);
// Sets BOOT_KEY from the keys held now (pairs 11-17, 12-18 in NAT type,
// 14-18 in switch type).
void boot_key_detect();

// ---- boot environment ----
// Writes the default of every minimum key that is missing.
void sys_check_env_variables();
int sysLCD_Type_Set();
uint32_t sysLCD_Type_Get();
int sysBoard_Type_Set();
uint32_t sysBoard_Type_Get();

// ---- priority switches of "tLogTask" and "tShell" ----
void sys_set_log_low();
void sys_set_log_high();
void sys_set_shell_low();
void sys_set_shell_high();
uint32_t sys_set_pri_called();
void sys_set_pri_not_called();

// The external memory's bank-3 configuration (0 = the default 0x0060058F).
void emif_async_config_bank3_wr(uint32_t value);
