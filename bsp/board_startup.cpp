// The board start-up's storage steps, the boot mode read from the keys held
// at power-on, the minimum keys of the boot environment, the board and LCD
// types, the priority switches of the log and shell tasks. The network type
// and the reboot paths are in board_reset.cpp.
#include "bsp/board_startup.h"

#include <cstring>

#include "target/board.h"
#include "vx_io.h"
#include "vxworks.h"
#include "pform/application/prov/boot_settings.h"

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/section_backup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/ffs.h"
#include "pform/application/ffs/ffs_volume.h"
#include "pform/application/prov/appconfig.h"

uint8_t BOOT_KEY = 0;

void board_storage_startup(unsigned steps) {
  sys_initenv();
  FMMInit();
  FMMConfigSections();
  // /configs holds the backups of interrupted compactions, which the flash
  // file system's mount and the environment's check finish: it is mounted
  // first (it needs only the sections and the flash lock)
  if (steps & STORAGE_MOUNT_CONFIGS) {
    flash_lock_create();
    init_ffs0();
  }
  if (steps & STORAGE_MOUNT_FFS) ffs_init();
  flash_lock_create();
  if (steps & STORAGE_CHECK_ENVIRONMENT) EnvInit();
  // the room the compactions' backups need stays on /configs
  if (steps & STORAGE_MOUNT_CONFIGS) section_backup_keep_room();
  if (steps & STORAGE_NETWORK_TYPE) board_set_network_type_from_env();
  if (steps & STORAGE_RESTORE_RECORD) appConfigRestore();
}

uint32_t env_initialized = 0;
uint32_t sys_pri_funcs_called = 0;
uint32_t BOARD_TYPE = 0;
uint32_t BOARD_LCD_TYPE = 0;

namespace {
// Keypad lines as the boot GPIOs see them.
constexpr int kBootHighLines[] = {8, 9, 10};
// Every keypad line the boot-mode check takes as a GPIO.
constexpr int kBootKeyLines[] = {8, 9, 10, 11, 12, 14, 17, 18};

bool env_is(const char* key, const char* value) {
  const char* v = sys_getenv(key);
  return v && !std::strcmp(v, value);
}

void set_priority(const char* task, int priority) {
  TASK_ID tid = taskNameToId(task);
  if (tid != ERROR && tid != 0) taskPrioritySet(tid, priority);
}
}  // namespace

// ------------------------------------------------------------ boot mode

int keypad_scan(int drive, int sense) {
  tnetv1050_gpio_ctrl(drive, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_ctrl(sense, GPIO_PIN, GPIO_INPUT_PIN);
  for (int line : kBootHighLines) {
    tnetv1050_gpio_ctrl(line, GPIO_PIN, GPIO_OUTPUT_PIN);
    tnetv1050_gpio_out(line, 1);
  }
  tnetv1050_gpio_out(drive, 0);
  int level = tnetv1050_gpio_in(sense);
  tnetv1050_gpio_out(drive, 1);
  return level;
}

void boot_key_detect() {
  // The network type is not fixed yet when the keys are read; it is taken
  // from the environment here, so that the Ethernet test menu of the NAT
  // type can be reached.
  bool nat = env_is("NET_NAT_MODE", "TRUE");
  if (keypad_scan(11, 17) == 0) BOOT_KEY = 2;
  else if (nat) BOOT_KEY = keypad_scan(12, 18) == 0 ? 3 : 0;
  else BOOT_KEY = keypad_scan(14, 18) == 0 ? 1 : 0;
  // the keypad lines go back to the keypad controller (the pin group of the
  // boot GPIOs is disabled again): a row left driven as a GPIO would hide
  // its keys from the scan for the whole run
  for (int line : kBootKeyLines) tnetv1050_gpio_ctrl(line, GPIO_FUNCTIONAL_PIN, GPIO_INPUT_PIN);
}

// ------------------------------------------------------------ environment

void sys_check_env_variables() {
  const char* const keys[][2] = {
      {"SYSTEM_IP", "0.0.0.0"},  {"PHONE_ID", "0"},      {"PHONE_PASS", nullptr},
      {"NETWORK_MODE", "STATIC"}, {"NET_NAT_MODE", "FALSE"}, {"ADSL_ID", "Anonymous"},
      {"ADSL_PASS", "unknown"},   {"DNS1", "0.0.0.0"},      {"DNS2", "0.0.0.0"},
      {"TOS_ENABLE", "FALSE"},    {"TOS_ID", "0"},          {"HOTDESK_MODE", "0"},
      {"TRAP_IP", "0.0.0.0"},
  };
  for (const auto& kv : keys) {
    if (sys_getenv(kv[0])) continue;
    vx::printf("[BOOTMSG] No Parameter : %s\n", kv[0]);
    // the built-in registration password is the setting's default
    sys_setenv(kv[0], kv[1] ? kv[1] : app_default_phone_pass);
  }
}

int sysLCD_Type_Set() {
  BOARD_LCD_TYPE = env_is("LCD_TYPE", "KOR") ? 1 : 0;
  return 1;
}
uint32_t sysLCD_Type_Get() { return BOARD_LCD_TYPE; }

int sysBoard_Type_Set() {
  BOARD_TYPE = env_is("BOARD_TYPE", "4890Y") ? 1 : 0;
  return 1;
}
uint32_t sysBoard_Type_Get() { return BOARD_TYPE; }

// ------------------------------------------------------------ priorities

void sys_set_log_low() {
  set_priority("tLogTask", 70);
  sys_pri_funcs_called = 1;
}
void sys_set_log_high() {
  set_priority("tLogTask", 0);
  sys_pri_funcs_called = 1;
}
void sys_set_shell_low() {
  set_priority("tShell", 22);
  sys_pri_funcs_called = 1;
}
void sys_set_shell_high() {
  set_priority("tShell", 1);
  sys_pri_funcs_called = 1;
}
uint32_t sys_set_pri_called() { return sys_pri_funcs_called; }
void sys_set_pri_not_called() { sys_pri_funcs_called = 0; }

// ------------------------------------------------------------ board aids

namespace {
constexpr uint32_t kEmifBank3Reg = 0xA8610A1C;
constexpr uint32_t kEmifBank3Default = 0x0060058F;
}  // namespace

void emif_async_config_bank3_wr(uint32_t value) {
  if (value == 0) {
    value = kEmifBank3Default;
    vx::printf("EMIF CONFIG SETTING 0x%x\n", (unsigned)value);
  }
  mmio_write32(kEmifBank3Reg, value);
}

