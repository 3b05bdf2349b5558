// The compactions of the boot environment and of the flash file system keep
// their backup on /configs, which is the FAT volume on the flash translation
// layer. A power cut during a compacting set or store, followed by the start
// the board runs (usrAppInit's storage steps, with the volume on flash and
// no host folder), keeps every key and the record old or new; so does any
// command of the flash tool run on the cut image before that start. A file
// planted under a backup's name changes nothing at the next start.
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
#include "pform/application/prov/upgrade_image.h"
#include "support/fat_tools.h"
#include "support/power_cut.h"
#include "support/temp_dir.h"

namespace {

const char* const kKeys[] = {"SYSTEM_IP", "IPA", "HOTDESK_ID", "PHONE_ID", "DNS2", "SUBNET_MASK", "SAVE_LOG_ENABLE",
                             UPGRADE_KEY_SETTING};
const std::string kKey1(64, 'a');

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
    sys_setenv(UPGRADE_KEY_SETTING, kKey1.c_str());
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

// One key set over and over until the next set compacts the environment;
// the flash is left as it was before that set.
void until_the_next_set_compacts() {
  const uint32_t block = (flash_test::section_base("ENV") - FLASH_START_ADDR) / sim::flash_block_size();
  const uint32_t off = flash_test::section_base("ENV") - FLASH_START_ADDR, len = flash_test::section_size("ENV");
  for (int value = 1;; ++value) {
    ASSERT_LT(value, 10000) << "the environment never compacted";
    auto image = sim::flash_snapshot(off, len);
    uint64_t erases = sim::flash_block_stats(block).erases;
    ASSERT_EQ(sys_setenv("HOTDESK_ID", std::to_string(value).c_str()), 0);
    if (sim::flash_block_stats(block).erases != erases) {
      sim::flash_restore(image, off);
      return;
    }
  }
}

// Records stored until the next store compacts the file system; the flash
// is left as it was before that store.
void until_the_next_store_compacts() {
  const uint32_t block = (flash_test::section_base("FFS") - FLASH_START_ADDR) / sim::flash_block_size();
  const uint32_t off = flash_test::section_base("FFS") - FLASH_START_ADDR, len = flash_test::section_size("FFS");
  for (int i = 0; i < 8; ++i) {
    auto image = sim::flash_snapshot(off, len);
    uint64_t erases = sim::flash_block_stats(block).erases;
    appConfig_get_config_record()->hf_txvol = uint8_t(5 + i);
    ASSERT_EQ(appConfigStore(), 1);
    if (sim::flash_block_stats(block).erases != erases) {
      sim::flash_restore(image, off);
      return;
    }
  }
  FAIL() << "no store compacted the file system";
}

TEST_F(CompactionOnFlash, ACompactingSetKeepsEveryKey) {
  provision();
  until_the_next_set_compacts();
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
  until_the_next_store_compacts();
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

// The flash tool's commands, each run on a cut image in turn; IMG stands
// for the image, DIR for the test's folder.
const char* const kToolCommands[] = {
    "env IMG",
    "sections IMG",
    "ls IMG",
    "record IMG",
    "provision IMG TOOL_MARK=1",
    "unset IMG TOOL_MARK",
    "dspimage IMG",
    "ftl IMG",
    "volume-export IMG DIR/configs.img",
    "volume-import IMG DIR/note.txt",
};

// The sweeps run as four tests side by side each, each taking every fourth
// of the cuts (every stride-th operation); the n-th cut runs command n / 4
// of the list, so that each command meets cuts all over the compaction.
constexpr int kToolShards = 4;

class ToolOnCutImage : public CompactionOnFlash, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CompactionOnFlash::SetUp();
    std::FILE* f = std::fopen((dir_->path() + "/note.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("a note", f);
    std::fclose(f);
  }
  // The power_cut restart, called before and after each cut: after a cut,
  // the flash tool's command runs on the image (the telephone is off), then
  // the telephone starts.
  void restart_with_tool() {
    after_cut_ = !after_cut_;
    if (!after_cut_) {
      restart();
      return;
    }
    flash_test::board_reset();
    sim::volume_unmount();
    std::string cmd = kToolCommands[(cut_op_ / kToolShards) % (sizeof kToolCommands / sizeof *kToolCommands)];
    auto put = [&cmd](const std::string& what, const std::string& by) {
      for (size_t at; (at = cmd.find(what)) != std::string::npos;) cmd.replace(at, what.size(), by);
    };
    put("IMG", dir_->path() + "/flash.bin");
    put("DIR", dir_->path());
    last_tool_ = cmd;
    std::string out;
    int rc = fat_tools::flashtool(cmd, &out);
    EXPECT_TRUE(rc == 0 || rc == 1) << cmd << " gave " << rc << ":\n" << out;
    start();
  }
  // The sweep of one step, this shard's cuts (every one with `stride` 1).
  int sweep(const power_cut::Step& step, uint64_t stride, const char* backup) {
    const std::vector<power_cut::Step> steps = {step};
    states_.assign(2, State{});
    power_cut::Options o = options(states_, 0);
    const int shard = GetParam();
    o.select = [this, shard, stride](const power_cut::Cut& c) {
      cut_op_ = c.op / stride;
      return c.op % stride == 0 && (int)(cut_op_ % kToolShards) == shard;
    };
    o.restart = [this] { restart_with_tool(); };
    return power_cut::for_each_cut(steps, [&](const power_cut::Cut& c) {
      check_old_or_new(c, states_);
      EXPECT_FALSE(section_backup_exists(backup)) << c.where() << " after " << last_tool_;
    }, o);
  }
  bool after_cut_ = true;   // flipped before each use: the first call comes before a cut
  uint64_t cut_op_ = 0;
  std::string last_tool_;
  std::vector<State> states_;
};

TEST_P(ToolOnCutImage, EveryCommandFinishesAnInterruptedCompactionOfTheEnvironment) {
  provision();
  until_the_next_set_compacts();
  restart();
  int cuts = sweep([] { sys_setenv("SYSTEM_IP", "127.0.0.77"); }, 2, ENV_BACKUP_PATH);
  EXPECT_GT(cuts, 100 / kToolShards);
  EXPECT_EQ(states_[1].env.at("SYSTEM_IP"), "127.0.0.77");
}

TEST_P(ToolOnCutImage, EveryCommandFinishesAnInterruptedCompactionOfTheFileSystem) {
  provision();
  until_the_next_store_compacts();
  restart();
  int cuts = sweep([] {
    appConfig_get_config_record()->codec_type = 2;
    appConfigStore();
  }, 16, FFS_BACKUP_PATH);
  EXPECT_GT(cuts, 100 / kToolShards);
  EXPECT_NE(states_[0].record, states_[1].record);
}
INSTANTIATE_TEST_SUITE_P(Shards, ToolOnCutImage, ::testing::Range(0, kToolShards));

// A file planted under a backup's name: a copy of the section with other
// values, its first bytes as the section's or altered.
struct Planted {
  const char* name;
  const char* path;
  const char* section;
  int altered_byte;   // -1: none
};
const Planted kPlanted[] = {
    {"environment, its own header", ENV_BACKUP_PATH, "ENV", -1},
    {"environment, another first byte", ENV_BACKUP_PATH, "ENV", 0},
    {"environment, another header end", ENV_BACKUP_PATH, "ENV", 8},
    {"file system, its own header", FFS_BACKUP_PATH, "FFS", -1},
    {"file system, another size", FFS_BACKUP_PATH, "FFS", 4},
};

TEST_F(CompactionOnFlash, APlantedBackupChangesNoKeyAndNoRecord) {
  provision();
  restart();
  const State before = capture();
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.name);
    // the section as it would be with other addresses, key and record
    const uint32_t off = flash_test::section_base(p.section) - FLASH_START_ADDR;
    const uint32_t len = flash_test::section_size(p.section);
    const uint32_t both = flash_test::section_base("FFS") - FLASH_START_ADDR;
    const uint32_t both_len = flash_test::section_base("ENV") + flash_test::section_size("ENV") -
                              flash_test::section_base("FFS");
    auto now = sim::flash_snapshot(both, both_len);
    sys_setenv("IPA", "10.6.6.6");
    sys_setenv(UPGRADE_KEY_SETTING, std::string(64, 'e').c_str());
    appConfig_get_config_record()->codec_type = 1;
    appConfigStore();
    std::vector<uint8_t> planted = sim::flash_snapshot(off, len);
    sim::flash_restore(now, both);
    appConfig_get_config_record()->codec_type = 4;
    if (p.altered_byte >= 0) planted[p.altered_byte] ^= 0x01;
    ASSERT_TRUE(section_backup_write(p.path, planted));
    restart();
    const State now_s = capture();
    EXPECT_EQ(now_s.env, before.env);
    EXPECT_TRUE(now_s.record == before.record) << "the record changed";
    EXPECT_NE(last_start_.find(std::string("the backup ") + p.path), std::string::npos) << last_start_;
    EXPECT_NE(last_start_.find("removed"), std::string::npos) << last_start_;
    EXPECT_FALSE(section_backup_exists(p.path));
  }
  EXPECT_EQ(sys_getenv(UPGRADE_KEY_SETTING), kKey1);
}

TEST(SectionBackupNames, EveryWayOfNamingABackupIsReserved) {
  const std::pair<const char*, bool> kNames[] = {
      {"/configs/env_backup.bin", true},   {"/configs/ffs_backup.bin", true},
      {"/CONFIGS/ENV_BACKUP.BIN", true},   {"/configs//ffs_backup.bin", true},
      {"/configs/x/../env_backup.bin", true}, {"/configs/./env_backup.bin", true},
      {"env_backup.bin", true},            {"/configs/env_backup.bin.", true},
      {"/configs/env_backup.bin.part", false}, {"/configs/x/env_backup.bin", false},
      {"/configs/env_backup.txt", false},  {"/configs/user.ini", false},
  };
  for (auto& [name, reserved] : kNames) EXPECT_EQ(section_backup_reserved(name), reserved) << name;
  EXPECT_FALSE(section_backup_reserved(nullptr));
}

}  // namespace
