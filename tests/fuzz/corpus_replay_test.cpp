// Replays every committed fuzz input through the fuzz targets' own entry
// functions, under the sanitizers of the ordinary build: the INI reader, the
// string-database loader and the DSP image loader must take each of them
// without a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "fuzz/fuzz_dsp_image.h"
#include "fuzz/fuzz_entries.h"
#include "sim/sim.h"
#include "sim/volume.h"
#include "support/configs_fixture.h"

namespace {

class CorpusReplayTest : public FreshConfigsTest {
 protected:
  void TearDown() override {
    q_confs_power_on_reset();
    q_strs_power_on_reset();
    FreshConfigsTest::TearDown();
  }
};

TEST_F(CorpusReplayTest, IniInputs) {
  auto files = fuzz_corpus("ini");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    auto b = fuzz_input(f);
    EXPECT_EQ(fuzz_entry::ini_one(b.data(), b.size()), 0) << f;
  }
}

TEST_F(CorpusReplayTest, QstrInputs) {
  auto files = fuzz_corpus("qstr");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    auto b = fuzz_input(f);
    EXPECT_EQ(fuzz_entry::qstr_one(b.data(), b.size()), 0) << f;
  }
  EXPECT_EQ(sim::volume_open_count(), 0);
}

TEST_F(CorpusReplayTest, DspImageInputs) {
  auto files = fuzz_corpus("dspimage");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    auto b = fuzz_input(f);
    EXPECT_EQ(fuzz_entry::dsp_image_one(b.data(), b.size()), 0) << f;
  }
}

}  // namespace
