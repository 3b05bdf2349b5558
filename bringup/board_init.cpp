// The start of the telephone after the operating system's own: the root
// task's sequence (the boot environment, the second-stage hardware set-up,
// the system initialisation) and the application entry, which hands over to
// the application bring-up. A board reset runs it all again.
#include "bringup/board_init.h"

#include "bsp/board_net_type.h"
#include "bsp/board_reset.h"
#include "bsp/board_startup.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "bsp/keypad/kpad_drv.h"
#include "bsp/net/boot_line.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "pform/application/ffs/ffs.h"
#include "bringup/app_create.h"
#include "pform/application/main/led.h"
#include "pform/application/prov/appconfig.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vxworks.h"

#include <string>

namespace {
bool g_hw_done = false;
bool g_ffs_done = false;
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_hw_done = false;
                             g_ffs_done = false;
                           }),
                           true);
}  // namespace

void sysHwInit2() {
  if (!g_hw_done) {
    g_hw_done = true;
    sys_check_env_variables();
    boot_key_detect();
    enable_refresh_watchdog();
    emif_async_config_bank3_wr(0);
    set_key_mapping(4);
    key_led_all(1);
  }
  if (!g_ffs_done) {
    g_ffs_done = true;
    ffs_init();
  }
}

int usrSystemInit() {
  if (!tl_smid) flash_lock_create();
  vx::printf("%s: tl_smid = %p\n", "usrSystemInit", (void*)tl_smid);
  sysClkRateSet(500);

  const char* mode = sys_getenv("NETWORK_MODE");
  if (!mode) {
    vx::printf("[BOOTMSG] Parameter empty : %s\n", "NETWORK_MODE");
    sys_setenv("NETWORK_MODE", "STATIC");
  } else if (std::string(mode) != "STATIC" && std::string(mode) != "DHCP" && std::string(mode) != "PPPD" &&
             std::string(mode) != "PPPS") {
    vx::printf("[BOOTMSG] Invalid Parameter : %s\n", "NETWORK_MODE");
    sys_setenv("NETWORK_MODE", "STATIC");
  }
  board_set_network_type_from_env();
  uint32_t type = DRN48XX_get_network_type();
  if (type == 1) sysDisableESwitchEnableCPMAC();

  if (!appConfigRestore()) {
    vx::printf("[BOOTMSG] Configuration Record not good\n");
    appConfig_FactorySet();
    appConfigRestore();
  }
  usrNetInit2(type == 1 ? usrNatEndDevTbl : usrSwitchEndDevTbl);
  vx::printf("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n");
  vx::printf(" \t\t\tUSER_APPLICATION... run \n");
  vx::printf("XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n");
  return appCreate();
}

int appCreate() {
  taskDelay(sysClkRateGet() / 2);
  if (sys_pri_funcs_called == 0) {
    sys_set_log_low();
    sys_set_shell_high();
    sys_pri_funcs_called = 0;
  }
  TASK_ID net = taskNameToId("tNetTask");
  if (net != ERROR && net != 0) taskPrioritySet(net, 1);
  int r = application_create();
  if (r == 0) vx::printf("[BOOTMSG] Application failed to create.\n");
  return r;
}

// The root task: the boot loader's environment, the board's hardware, then
// (after the console, the file systems and the network stack, which the
// target has from its power-on) the system initialisation.
void usrAppInit() {
  // the flash sections, /configs (it holds the backups of interrupted
  // compactions), the flash file system, the flash lock and the boot
  // environment (an erased one is formatted)
  board_storage_startup(STORAGE_MOUNT_CONFIGS | STORAGE_MOUNT_FFS | STORAGE_CHECK_ENVIRONMENT);
  g_ffs_done = true;
  env_initialized = 1;
  sysHwInit2();
  usrSystemInit();
}
