// A fresh telephone flash for the storage tests: a new erased image in a
// temporary folder, the manual clock, and the storage part of the board
// start-up (flash size and sections, flash file system, flash lock,
// configuration record), with /configs in a folder of its own. restart() is
// a board reset on the same image.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bsp/board_startup.h"
#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/ffs.h"
#include "pform/application/prov/appconfig.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "sim/volume.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

namespace flash_test {

// The storage steps of the board start-up, as the firmware runs them
// (bsp/board_startup.h); without the record's restore or the environment's
// check where a test does that step itself.
inline void storage_boot(bool with_record = true, bool check_environment = true) {
  unsigned steps = STORAGE_ALL_STEPS;
  if (!with_record) steps &= ~STORAGE_RESTORE_RECORD;
  if (!check_environment) steps &= ~STORAGE_CHECK_ENVIRONMENT;
  board_storage_startup(steps);
}

// All of them.
inline void board_storage_start() { board_storage_startup(); }

// A board reset: tasks and RAM go, the flash stays.
inline void board_reset() {
  sim::kernel_reset();
  sim::clock_set_manual(true);
  sim::kernel_start_services();
  sim::settle();
}

inline uint32_t section_base(const char* name) {
  uint32_t base = 0, size = 0;
  FMMGetSectionInfo(name, &base, &size);
  return base;
}
inline uint32_t section_size(const char* name) {
  uint32_t base = 0, size = 0;
  FMMGetSectionInfo(name, &base, &size);
  return size;
}

}  // namespace flash_test

class FreshFlashTest : public ManualClockTest {
 protected:
  // Erase-block size of the simulated part for this test.
  virtual uint32_t block_size() const { return sim::kFlashBlock128K; }

  void SetUp() override {
    dir_ = make_temp_dir("flash-test");
    ASSERT_FALSE(dir_.empty());
    sim::flash_set_block_size(block_size());
    sim::flash_set_boot_loader_size(0x10000);
    sim::flash_set_busy_polls(3, 2);
    ASSERT_TRUE(sim::flash_open(dir_ + "/flash.bin"));
    ManualClockTest::SetUp();  // a board reset: RAM of the firmware as at power-on
    volume_ = sim::volume_mount_host_dir(dir_ + "/configs");
    ASSERT_NE(volume_, nullptr);
    sim::flash_stats_reset();
  }

  void TearDown() override {
    ManualClockTest::TearDown();
    sim::volume_unmount();
    sim::flash_close();
    sim::flash_set_block_size(sim::kFlashBlock128K);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void boot(bool with_record = true, bool check_environment = true) {
    flash_test::storage_boot(with_record, check_environment);
  }
  void restart(bool with_record = true) {
    flash_test::board_reset();
    boot(with_record);
  }
  // A board reset and the start-up as the board runs it.
  void board_restart() {
    flash_test::board_reset();
    flash_test::board_storage_start();
  }

  std::string dir_;
  sim::HostDirVolume* volume_ = nullptr;   // /configs
};
