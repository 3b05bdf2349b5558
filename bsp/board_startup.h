// What the board start-up decides once and the rest of the telephone reads:
// the boot mode chosen by the keys held at power-on, the network type and
// the interfaces it uses, the board and LCD types; the minimum keys of the
// boot environment; the priority switches of the log and shell tasks; and
// the board's reboot paths (SoC reset, reboot through the monitor).
#pragma once
#include <cstdint>

// 0 normal, 1 diagnostic self-test, 2 configuration set-up menu, 3 Ethernet test menu.
extern uint8_t BOOT_KEY;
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
