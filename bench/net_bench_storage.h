// The telephone of the network benchmarks on a flash file of their own: the
// flash opened once, and after each reset the kernel's services, the storage
// start-up and the boot environment, as the firmware starts them.
#pragma once
#include <string>

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/appconfig.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "vxworks.h"

// The kernel on the real clock and the flash file opened; false when it cannot be.
inline bool net_bench_open_flash(const std::string& file) {
  sim::kernel_reset();
  sim::clock_set_manual(false);
  sim::kernel_start_services();
  sysClkRateSet(500);
  sim::flash_set_block_size(sim::kFlashBlock128K);
  sim::flash_set_boot_loader_size(0x10000);
  sim::flash_set_busy_polls(1, 1);
  return sim::flash_open(file);
}

// A reset, then the storage start-up and the boot environment.
inline void net_bench_boot_storage() {
  sim::kernel_reset();
  sim::kernel_start_services();
  sysClkRateSet(500);
  sys_initenv();
  FMMInit();
  FMMConfigSections();
  flash_lock_create();
  EnvInit();
  appConfigRestore();
}
