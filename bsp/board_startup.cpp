// The board start-up's storage steps, and the boot mode of this start
// (normal until the board start-up reads the keys). The network type and the
// SoC reset are in board_reset.cpp.
#include "bsp/board_startup.h"

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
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
  if (steps & STORAGE_NETWORK_TYPE) board_set_network_type_from_env();
  if (steps & STORAGE_RESTORE_RECORD) appConfigRestore();
}
