// The compactions of the boot environment and of the flash file system keep
// their backup on /configs, which is the FAT volume on the flash translation
// layer. A power cut during a compacting set or store, followed by the start
// the board runs (usrAppInit's storage steps, with the volume on flash and
// no host folder), keeps every key and the record old or new.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bsp/board_startup.h"
#include "bsp/flash/flash_fixture.h"
#include "bsp/flash/section_backup.h"
#include "pform/application/prov/setting_access.h"
#include "sim/board.h"
#include "support/power_cut.h"
#include "support/temp_dir.h"

namespace {

const char* const kKeys[] = {"SYSTEM_IP", "IPA", "HOTDESK_ID", "PHONE_ID", "DNS2", "SUBNET_MASK", "SAVE_LOG_ENABLE"};

struct State {
  std::map<std::string, std::string> env;
  std::vector<uint8_t> record;
  bool operator==(const State& o) const { return env == o.env && record == o.record; }
};

State capture() {
  State s;
  for (const char* k : kKeys)
    if (const char* v = sys_getenv(k)) s.env[k] = v;
  if (FFS_FILE* h = ffs_fopen("/etc/gwconf", "rb")) {
    s.record.resize(40000);
    s.record.resize(ffs_fread2(s.record.data(), 1, s.record.size(), h));
    ffs_fclose(h);
  }
  return s;
}

class CompactionOnFlash : public ManualClockTest {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>("compaction-on-flash");
    ASSERT_TRUE(dir_->ok());
    sim::watchdog_set_enabled(false);   // the clock moves without the board's refresh
    sim::flash_set_block_size(sim::kFlashBlock128K);
    sim::flash_set_boot_loader_size(0x10000);
    sim::flash_set_busy_polls(1, 1);
    ASSERT_TRUE(sim::flash_open(dir_->path() + "/flash.bin"));
    ManualClockTest::SetUp();
    // as on the target: /configs is only what the firmware mounts
    sim::volume_set_host_default(false);
    start();
    ASSERT_NE(sim::volume(), nullptr) << "/configs did not mount on the flash";
  }
  void TearDown() override {
    ManualClockTest::TearDown();
    sim::volume_unmount();
    sim::volume_set_host_default(true);
    sim::flash_close();
    sim::watchdog_set_enabled(true);
    dir_.reset();
  }
  // The storage steps of the board's start, as usrAppInit runs them.
  void start() {
    sim::ConsoleCapture quiet;
    board_storage_startup(BOARD_STARTUP_STEPS);
    sim::settle();
    last_start_ = quiet.text();
  }
  void restart() {
    flash_test::board_reset();
    start();
  }
  void provision() {
    sys_setenv("SYSTEM_IP", "127.0.0.1");
    sys_setenv("PHONE_ID", "1000");
    sys_setenv("IPA", "127.0.0.2");
    sys_setenv("DNS2", "127.0.0.53");
    sys_setenv("SUBNET_MASK", "255.255.255.0");
    sys_setenv("HOTDESK_ID", "0");
    appConfig_get_config_record()->codec_type = 4;
    ASSERT_EQ(appConfigStore(), 1);
  }
  // The flash the steps change: the two sections and the translation layer's bank.
  power_cut::Options options(std::vector<State>& states, uint64_t stride) {
    const uint32_t ffs = flash_test::section_base("FFS"), env = flash_test::section_base("ENV");
    const uint32_t lo = std::min({ffs, env, freeSpaceStart});
    const uint32_t hi = std::max({ffs + flash_test::section_size("FFS"), env + flash_test::section_size("ENV"),
                                  freeSpaceEnd});
    power_cut::Options o;
    o.restart = [this] { restart(); };
    o.flash_offset = lo - FLASH_START_ADDR;
    o.flash_length = hi - lo;
    o.observe = [&states](size_t i) { states[i] = capture(); };
    // the start and end of each step and every stride-th operation between
    o.select = power_cut::thinned(40, 16, stride);
    return o;
  }
  void check_old_or_new(const power_cut::Cut& c, const std::vector<State>& states) {
    EXPECT_EQ(last_start_.find("APPCONFIG"), std::string::npos) << c.where() << ": " << last_start_;
    State now = capture();
    const State &was = states[c.step], &will = states[c.step + 1];
    for (const char* k : kKeys) {
      auto get = [k](const State& s) { return s.env.count(k) ? s.env.at(k) : std::string("<none>"); };
      EXPECT_TRUE(get(now) == get(was) || get(now) == get(will)) << c.where() << ": " << k << " = " << get(now);
    }
    EXPECT_TRUE(now.record == was.record || now.record == will.record)
        << c.where() << ": the record is neither the old nor the new one";
  }
  std::string last_start_;
  std::unique_ptr<TempDir> dir_;
};

TEST_F(CompactionOnFlash, ACompactingSetKeepsEveryKey) {
  provision();
  // one key set over and over until the next set compacts the environment
  const uint32_t block = (flash_test::section_base("ENV") - FLASH_START_ADDR) / sim::flash_block_size();
  const uint32_t off = flash_test::section_base("ENV") - FLASH_START_ADDR, len = flash_test::section_size("ENV");
  for (int value = 1;; ++value) {
    ASSERT_LT(value, 10000) << "the environment never compacted";
    auto image = sim::flash_snapshot(off, len);
    uint64_t erases = sim::flash_block_stats(block).erases;
    ASSERT_EQ(sys_setenv("HOTDESK_ID", std::to_string(value).c_str()), 0);
    if (sim::flash_block_stats(block).erases != erases) {
      sim::flash_restore(image, off);
      break;
    }
  }
  restart();
  const std::vector<power_cut::Step> steps = {[] { sys_setenv("SYSTEM_IP", "127.0.0.77"); }};
  std::vector<State> states(steps.size() + 1);
  int cuts = power_cut::for_each_cut(steps, [&](const power_cut::Cut& c) {
    check_old_or_new(c, states);
    EXPECT_FALSE(section_backup_exists(ENV_BACKUP_PATH)) << c.where() << ": the backup stays on /configs";
  }, options(states, 24));
  EXPECT_GT(cuts, 20);
  EXPECT_EQ(states[1].env.at("SYSTEM_IP"), "127.0.0.77");
}

TEST_F(CompactionOnFlash, ACompactingStoreKeepsTheRecord) {
  provision();
  // stores until the next one compacts the file system
  const uint32_t block = (flash_test::section_base("FFS") - FLASH_START_ADDR) / sim::flash_block_size();
  const uint32_t off = flash_test::section_base("FFS") - FLASH_START_ADDR, len = flash_test::section_size("FFS");
  bool found = false;
  for (int i = 0; i < 8 && !found; ++i) {
    auto image = sim::flash_snapshot(off, len);
    uint64_t erases = sim::flash_block_stats(block).erases;
    appConfig_get_config_record()->hf_txvol = uint8_t(5 + i);
    ASSERT_EQ(appConfigStore(), 1);
    if (sim::flash_block_stats(block).erases != erases) {
      sim::flash_restore(image, off);
      found = true;
    }
  }
  ASSERT_TRUE(found) << "no store compacted the file system";
  restart();
  const std::vector<power_cut::Step> steps = {[] {
    appConfig_get_config_record()->codec_type = 2;
    std::strcpy(appConfig_get_config_record()->web_user_id, "after");
    appConfigStore();
  }};
  std::vector<State> states(steps.size() + 1);
  int cuts = power_cut::for_each_cut(steps, [&](const power_cut::Cut& c) {
    check_old_or_new(c, states);
    EXPECT_FALSE(section_backup_exists(FFS_BACKUP_PATH)) << c.where() << ": the backup stays on /configs";
  }, options(states, 48));
  EXPECT_GT(cuts, 20);
  EXPECT_NE(states[0].record, states[1].record);
}

}  // namespace
