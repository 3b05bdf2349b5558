// Power cuts on the /configs volume: a scripted series of file creations,
// truncating rewrites, an INI save of the configuration tree, a background
// reclaim and a deletion, cut at every k-th flash operation (every one with
// STORAGE_SWEEP_FULL=1 or PHONE_SWEEP_FULL=1). After each cut the telephone
// starts again: the volume mounts without a format, `fsck.fat -n` finds no
// damage in the exported image, every file closed before the cut reads back
// whole and the file being changed reads old or new, never a mix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/common-conf/q_confs.h"
#include "ffs_volume_fixture.h"
#include "pform/application/ffs/ftl_flash.h"
#include "sim/flash.h"
#include "support/param_names.h"
#include "support/power_cut.h"

namespace {

const char* const kWatched[] = {"/configs/keep.txt", "/configs/stores/pbook.dat", "/configs/stores/calllog.dat",
                                "/configs/internal.ini", "/configs/a file with a long name.txt"};

using State = std::map<std::string, std::string>;

class VolumePower : public FlashVolumeTest {
 public:
  // The start of the telephone as far as the tests need it.
  void start() {
    sim::ConsoleCapture cap;
    restart(false);
    init_ffs0();
    q_confs_power_on_reset();
    q_confs_init();
    ftlClean = clean_;
    last_start_ = cap.text();
  }
  static State capture() {
    State s;
    for (const char* p : kWatched) s[p] = get(p);
    s["/configs/internal.ini_b"] = get("/configs/internal.ini_b");
    return s;
  }
  void sweep(size_t step);
  std::string last_start_;
  // the translation layer's clean-up word during the series
  uint32_t clean_ = 0;
};

// The sweep cuts the steps of the series one test at a time (GetParam() is
// the step), so that each test stays within a fraction of a minute.
class VolumePowerStep : public VolumePower, public ::testing::WithParamInterface<size_t> {};
// The same with the layer unmapping what the volume freed at every sector
// write (and reclaiming after it).
class VolumeCleanUpPowerStep : public VolumePowerStep {
 public:
  void SetUp() override {
    VolumePowerStep::SetUp();
    clean_ = 0x8000FFFFu;
  }
};

TEST_P(VolumePowerStep, EveryFileReadsOldOrNewAfterACutAtAnyFlashOperation) { sweep(GetParam()); }
TEST_P(VolumeCleanUpPowerStep, EveryFileReadsOldOrNewAfterACutAtAnyFlashOperation) { sweep(GetParam()); }

void VolumePower::sweep(size_t step) {
  size_t first = step, last = step;
  mount();
  q_confs_power_on_reset();
  q_confs_init();
  ftlClean = clean_;
  ASSERT_EQ(put("/configs/keep.txt", text(3000, 1)), 0);
  ASSERT_EQ(vx::mkdir("/configs/stores"), 0);
  ASSERT_EQ(put("/configs/stores/pbook.dat", text(2000, 2)), 0);
  q_confs_set(32, 3);
  ASSERT_GT(q_confs_save("internal", "ini"), 0);
  // deleted blocks for the reclaim to take
  for (int i = 0; i < 6; ++i) ASSERT_EQ(put("/configs/scratch.bin", text(6000, 10 + i)), 0);
  ASSERT_EQ(vx::unlink("/configs/scratch.bin"), 0);
  ASSERT_GT(delcnt_top()->deleted, 0);

  const std::vector<power_cut::Step> steps = {
      [] { put("/configs/stores/calllog.dat", text(4000, 3)); },
      [] { put("/configs/keep.txt", text(5000, 4)); },
      [] {
        q_confs_set(32, 5);
        q_confs_save("internal", "ini");
      },
      [] { put("/configs/a file with a long name.txt", text(700, 5)); },
      [] { DoReclaim(); },
      [] { vx::unlink("/configs/stores/pbook.dat"); },
      [] { put("/configs/stores/calllog.dat", text(1500, 6)); },
  };
  std::vector<State> states(steps.size() + 1);
  // the dry run starts the telephone between its steps as the cut runs do,
  // so that both pick the same free blocks and clusters
  power_cut::Options o = power_cut::configs_bank([&] { start(); }, [&](size_t i) { states[i] = capture(); });
  // the first and last 4 operations of each step and every 32nd between
  // (every 300th of the reclaim's copy), so that the sweep stays near a
  // minute; every operation with a full sweep
  bool full = std::getenv("STORAGE_SWEEP_FULL") || std::getenv("PHONE_SWEEP_FULL");
  o.select = [&](const power_cut::Cut& c) {
    if (c.step < first || c.step > last) return false;
    if (full || c.ops <= 12) return true;
    uint64_t stride = c.ops > 2000 ? 300 : 32;
    return c.op <= 4 || c.op + 4 > c.ops || c.op % stride == 0;
  };
  int cuts = power_cut::for_each_cut(
      steps,
      [&](const power_cut::Cut& c) {
        EXPECT_EQ(last_start_.find("will be formatted"), std::string::npos) << c.where() << "\n" << last_start_;
        std::string report;
        std::string img = export_image();
        EXPECT_EQ(fat_tools::fsck(img, &report), 0) << c.where() << "\n" << report;
        State now = capture();
        for (auto& [path, value] : now) {
          if (path == "/configs/internal.ini_b") continue;
          const std::string& was = states[c.step].at(path);
          const std::string& will = states[c.step + 1].at(path);
          bool ok = value == was || value == will;
          if (path == "/configs/internal.ini" && value == "<none>") {
            // a save cut between its delete and its rename: the next load
            // takes the whole temporary file; before its first save there
            // was nothing
            ok = ok || now.at("/configs/internal.ini_b") == will || was == "<none>";
          }
          EXPECT_TRUE(ok) << c.where() << ": " << path << " holds " << value.size() << " bytes, neither old ("
                          << was.size() << ") nor new (" << will.size() << ")";
        }
        // the volume goes on working
        EXPECT_EQ(put("/configs/after.txt", "after the cut"), 0) << c.where();
        EXPECT_EQ(get("/configs/after.txt"), "after the cut") << c.where();
      },
      o);
  EXPECT_GE(cuts, 8);
  std::printf("[ sweep ] %d cuts\n", cuts);
}
INSTANTIATE_TEST_SUITE_P(Series, VolumePowerStep, ::testing::Range(size_t(0), size_t(7)),
                         value_names());
INSTANTIATE_TEST_SUITE_P(Series, VolumeCleanUpPowerStep, ::testing::Range(size_t(0), size_t(7)),
                         value_names());

}  // namespace
