// The application entry the operating system calls after its own start-up:
// the top of the firmware, which starts every layer below it in turn.
// It brings up what the telephone has so far, in the order of the board
// start-up: the flash (sections, boot environment, flash file system, flash
// lock, configuration record), the core library's services and the settings
// and display texts of /configs, and the address of the telephone's network
// interface.
#include "bsp/board_startup.h"
#include "bsp/flash/flash_shell.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-task/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_debug.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_shell.h"
#include "common/common-txtdb/q_strs.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/ffs/ffs_shell.h"
#include "pform/application/ffs/ffs_volume.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "pform/application/main/log_service.h"
#include "pform/application/prov/shell_settings.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"
#include "vx_net.h"
#include "vxworks.h"

void usrAppInit() {
  // the board start-up's storage steps (/configs first, then an erased flash
  // gets its boot environment formatted) with the network type, then its
  // system tick
  board_storage_startup(BOARD_STARTUP_STEPS);
  sysClkRateSet(500);
  // from here on timer 0 keeps the external watchdog fed
  enable_refresh_watchdog();

  // /configs (the FAT volume on the flash translation layer) was mounted by
  // the board start-up, before the sections whose backups it holds
  ffs_volume_shell_symbols_register();

  // the application bring-up's first steps
  q_vxworks_task_init_main();
  q_confs_init();
  q_strs_init();

  // what the target shell reaches by name
  flash_shell_symbols_register();
  ffs_shell_symbols_register();
  q_debug_shell_symbols_register();
  settings_shell_init();  // show, set, Fread and the setting accessors

  // the call manager's trace channels carry the core library's assertions
  xol_cm_debug_init();

  // the telephone's one network interface takes its static address
  if (const char* ip = sys_getenv("IPA")) vx::ifAddrSet("esw3", ip);

  // the call manager, once the string database and the settings are loaded
  q_cm_init();

  // the flash-clean task; the background reclaim sends its status line to
  // the remote log
  doreclaim_register_status_sink(send_syslog_error);
  flashclean_task_create();
}
