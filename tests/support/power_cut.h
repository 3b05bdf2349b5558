// The power-cut sweep the stores share. A series of steps runs once (the dry
// run) to count the operations each step makes: the erases and programs of
// the flash and, when a host-folder volume takes part, the changes of the
// volume. Then, for each step and each k-th of its operations, the flash and
// the volume are put back as they were before the step, the telephone
// starts, the power is cut at that operation, the telephone starts again and
// the invariant is checked.
//
//   power_cut::Options o;
//   o.restart = [&] { restart(); };
//   o.observe = [&](size_t i) { states[i] = capture(); };   // dry run only
//   int cuts = power_cut::for_each_cut(steps, [&](const power_cut::Cut& c) {
//     EXPECT_TRUE(now() == states[c.step] || now() == states[c.step + 1]) << c.where();
//   }, o);
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/flash.h"
#include "sim/volume.h"

namespace power_cut {

// Where a cut fell.
struct Cut {
  size_t step = 0;         // the step that was cut
  uint64_t op = 0;         // its operation that was cut, 1 = the first
  uint64_t ops = 0;        // operations of that device the step makes in all
  bool on_volume = false;  // the cut fell on a change of the volume, not on the flash
  // "step 2, flash operation 17 of 40", for failure messages.
  std::string where() const;
};

using Step = std::function<void()>;
// Checked after the restart that follows each cut; reports with EXPECT_*.
using Invariant = std::function<void(const Cut&)>;

struct Options {
  // The start after a cut, and before each cut run: a board reset and the
  // start-up of what the steps need (required).
  std::function<void()> restart;
  // The part of the flash the steps change, put back before each cut.
  uint32_t flash_offset = 0;
  uint32_t flash_length = sim::kFlashSize;
  // A host-folder volume whose changes are cut as well (null: none). Its
  // folder is put back before each cut; during the sweep a cut on it throws
  // sim::PowerLoss as the flash does, so that the telephone stops there.
  sim::HostDirVolume* volume = nullptr;
  // Dry run only: called with 0 before the first step and with j + 1 after
  // step j, so that the test can record what each step leaves.
  std::function<void(size_t)> observe;
  // Which cuts to make; every one when empty.
  std::function<bool(const Cut&)> select;
  // Seed of the torn bits of a cut flash operation.
  std::function<uint32_t(const Cut&)> seed;
  // Ends the sweep at the first cut after which the test has a failure.
  bool stop_at_failure = true;
};

// The options of a sweep over the /configs volume, which the translation
// layer keeps in the first flash bank: `start` is the restart after a cut,
// and the dry run starts again after each step before `record(i)` notes what
// it left, so that the dry and the cut runs pick the same free blocks and
// clusters.
Options configs_bank(std::function<void()> start, std::function<void(size_t)> record);

// Runs the sweep; the number of cuts made. A cut operation that the step
// never reaches (the step took another road than in the dry run) is a test
// failure.
int for_each_cut(const std::vector<Step>& steps, const Invariant& invariant, const Options& options);

// Every operation of a step that makes at most `all_below` of them; of a
// longer step the first and last `edge` operations and every `stride`-th
// one. PHONE_SWEEP_FULL=1 in the environment selects every cut.
std::function<bool(const Cut&)> thinned(uint64_t all_below, uint64_t edge, uint64_t stride);

}  // namespace power_cut
