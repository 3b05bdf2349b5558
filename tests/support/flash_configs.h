// A fresh /configs volume as the telephone has it, for the tests of the
// subsystems that keep files there: the FAT volume on the flash translation
// layer of a new flash image, mounted by the firmware's own start-up step
// (init_ffs0). The formatted bank is made once per test program and put back
// for each test, so that a test pays for a mount, not for two formats. The
// external watchdog model is switched off: these tests move the clock
// without the board's refresh.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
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
#include "support/sim_fixture.h"
#include "support/temp_dir.h"
#include "vx_fs.h"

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

// The fixture: the manual clock and a fresh /configs on the flash volume;
// put() and get() reach the files through the file calls, as the firmware
// does.
class FreshFlashConfigsTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    dir_ = std::make_unique<TempDir>("flash-configs-test");
    ASSERT_TRUE(dir_->ok()) << "no temporary folder under " << test_temp_root();
    base_ = dir_->path();
    ASSERT_TRUE(flash_configs::mount(base_)) << "/configs did not mount on the flash";
  }
  void TearDown() override {
    flash_configs::unmount(base_);
    ManualClockTest::TearDown();
    dir_.reset();
  }
  static void put(const std::string& name, const std::string& data) {
    int fd = vx::open(("/configs/" + name).c_str(), vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(vx::write(fd, data.data(), data.size()), int(data.size())) << name;
    ASSERT_EQ(vx::fs_close(fd), 0) << name;
  }
  static std::string get(const std::string& name) {
    int fd = vx::open(("/configs/" + name).c_str(), vx::VX_O_RDONLY, 0);
    if (fd < 0) return "";
    std::string out;
    char buf[4096];
    int n;
    while ((n = vx::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    vx::fs_close(fd);
    return out;
  }
  std::string base_;   // the temporary folder of the flash image

 private:
  std::unique_ptr<TempDir> dir_;
};
