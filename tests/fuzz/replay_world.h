// A fresh telephone for replaying a fuzz target's committed inputs: the
// receive world of the fuzz entries on a scratch folder, the console quiet,
// and everything put back after the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "corpus_files.h"
#include "fuzz/fuzz_receive_entries.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

class ReplayWorld : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    sim::console_set_echo(false);
    dir_ = make_temp_dir("fuzz-replay");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(fuzz_entry::receive_world_start(dir_));
  }
  void TearDown() override {
    ManualClockTest::TearDown();
    upgrade_param = UpgradeParam{};
    sim::volume_unmount();
    sim::flash_close();
    sim::console_set_echo(true);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Every committed input of the target through its entry, which must take
  // each without a fault (0).
  void replay(const char* target, int (*entry)(const uint8_t*, size_t)) {
    std::vector<std::string> files = fuzz_corpus(target);
    ASSERT_FALSE(files.empty()) << target;
    for (const auto& f : files) {
      std::vector<uint8_t> b = fuzz_input(f);
      EXPECT_EQ(entry(b.data(), b.size()), 0) << f;
    }
  }
  std::string dir_;
};
