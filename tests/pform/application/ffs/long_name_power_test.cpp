// A long name whose directory slots straddle two sectors of the root: a
// power cut at any flash operation of its rename, its deletion or its
// creation leaves the old or the new name (with its contents), never the
// 8.3 alias alone and never a deleted file back; `fsck.fat -n` finds the
// exported volume sound after the start that follows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ffs_volume_fixture.h"
#include "pform/application/ffs/ftl_flash.h"
#include "sim/flash.h"
#include "support/param_names.h"
#include "support/power_cut.h"

namespace {

using Names = std::map<std::string, std::string>;   // name in the root -> contents

constexpr const char* kOld = "call-log-history.dat";
constexpr const char* kNew = "call-log-archive.dat";

class LongNamePower : public FlashVolumeTest {
 protected:
  void start() {
    sim::ConsoleCapture cap;
    restart(false);
    init_ffs0();
    last_start_ = cap.text();
  }
  // The root's entries, the fillers left out.
  static Names root() {
    Names n;
    vx::DIR* d = vx::opendir("/configs");
    if (!d) return n;
    while (vx::dirent* e = vx::readdir(d)) {
      std::string name = e->d_name;
      if (name.size() == 7 && name.compare(0, 1, "F") == 0) continue;
      if (name == "TEST" || name == "test") continue;
      n[name] = get("/configs/" + name);
    }
    vx::closedir(d);
    return n;
  }
  // Slot number (from the root's start) of the first never-used root slot.
  static uint32_t first_free_root_slot() {
    std::vector<uint8_t> boot(512);
    EXPECT_EQ(ftl_read(0, boot.data()), 0);
    uint32_t reserved = boot[14] | (boot[15] << 8), nfats = boot[16], entries = boot[17] | (boot[18] << 8);
    uint32_t spf = boot[22] | (boot[23] << 8);
    uint32_t root = reserved + nfats * spf;
    std::vector<uint8_t> s(512);
    for (uint32_t slot = 0; slot < entries; ++slot) {
      if (slot % 16 == 0) EXPECT_EQ(ftl_read(int(root + slot / 16), s.data()), 0);
      if (s[(slot % 16) * 32] == 0x00) return slot;
    }
    return entries;
  }
  std::string last_start_;
};

// One test for each step (GetParam()): the rename, the deletion, the creation.
class LongNamePowerStep : public LongNamePower, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongNamePowerStep, ANameAcrossTwoSectorsIsOldOrNewAfterACut) {
  const size_t only = GetParam();
  mount();
  // 8.3 fillers (one slot each) until the long name's three slots (two
  // long-name slots and the 8.3 entry) begin at the last slot of a sector
  uint32_t free_slot = first_free_root_slot();
  for (uint32_t i = 0; (free_slot + i) % 16 != 15; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/configs/F%02u.TXT", i);
    ASSERT_EQ(put(name, "filler"), 0);
  }
  ASSERT_EQ(put(std::string("/configs/") + kOld, text(900, 1)), 0);
  ASSERT_EQ(first_free_root_slot() % 16, 2u) << "the name's slots do not straddle a sector";
  ASSERT_EQ(root().size(), 1u);

  const std::vector<power_cut::Step> steps = {
      [] { vx::rename((std::string("/configs/") + kOld).c_str(), (std::string("/configs/") + kNew).c_str()); },
      [] { vx::unlink((std::string("/configs/") + kNew).c_str()); },
      [] { put(std::string("/configs/") + kOld, text(1300, 2)); },
  };
  std::vector<Names> states(steps.size() + 1);
  power_cut::Options o = power_cut::configs_bank([&] { start(); }, [&](size_t i) { states[i] = root(); });
  // the first and last 8 operations of the step and every 8th between
  // (every one with PHONE_SWEEP_FULL=1)
  auto thin = power_cut::thinned(24, 8, 8);
  o.select = [&](const power_cut::Cut& c) { return c.step == only && thin(c); };
  int cuts = power_cut::for_each_cut(
      steps,
      [&](const power_cut::Cut& c) {
        EXPECT_EQ(last_start_.find("will be formatted"), std::string::npos) << c.where() << "\n" << last_start_;
        Names now = root();
        EXPECT_TRUE(now == states[c.step] || now == states[c.step + 1]) << c.where() << ": the root holds "
            << (now.empty() ? std::string("nothing") : now.begin()->first) << " (" << now.size() << " names)";
        std::string report;
        EXPECT_EQ(fat_tools::fsck(export_image(), &report), 0) << c.where() << "\n" << report;
      },
      o);
  EXPECT_GT(cuts, 8);
  std::printf("[ sweep ] %d cuts\n", cuts);
  EXPECT_EQ(states[1].count(kNew), 1u);
  EXPECT_TRUE(states[2].empty());
  EXPECT_EQ(states[3].at(kOld), text(1300, 2));
}
INSTANTIATE_TEST_SUITE_P(Steps, LongNamePowerStep, ::testing::Range(size_t(0), size_t(3)), value_names());

}  // namespace
