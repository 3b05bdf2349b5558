// A fresh /configs volume as the telephone has it, for the tests of the
// subsystems that keep files there: the FAT volume on the flash translation
// layer of a new flash image, mounted by the firmware's own start-up step
// (init_ffs0). The formatted bank is made once per test program and put back
// for each test, so that a test pays for a mount, not for two formats. The
// external watchdog model is switched off: these tests move the clock
// without the board's refresh.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/ffs_volume.h"
#include "pform/application/ffs/ftl_flash.h"
#include "sim/board.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "sim/volume.h"

namespace flash_configs {

// Opens a new image in `dir` and mounts /configs on it; false when the
// volume did not mount. Call after the kernel's reset (the fixture's SetUp).
inline bool mount(const std::string& dir) {
  static std::vector<uint8_t> formatted;   // the bank of a freshly formatted volume
  sim::watchdog_set_enabled(false);
  sim::flash_set_block_size(sim::kFlashBlock128K);
  sim::flash_set_boot_loader_size(0x10000);
  sim::flash_set_busy_polls(1, 1);
  if (!sim::flash_open(dir + "/flash.bin")) return false;
  sys_initenv();
  FMMInit();
  FMMConfigSections();
  flash_lock_create();
  const uint32_t bank = freeSpaceStart - 0xB0000000u, size = freeSpaceEnd - freeSpaceStart;
  if (!formatted.empty()) sim::flash_restore(formatted, bank);
  {
    sim::ConsoleCapture quiet;
    if (init_ffs0() != 0) return false;
  }
  if (formatted.empty()) formatted = sim::flash_snapshot(bank, size);
  return sim::volume() != nullptr;
}

// Forgets the volume and closes the image (TearDown, before the folder goes).
inline void unmount(const std::string& dir) {
  sim::volume_unmount();
  sim::flash_close();
  ::unlink((dir + "/flash.bin").c_str());
  sim::watchdog_set_enabled(true);
}

}  // namespace flash_configs
