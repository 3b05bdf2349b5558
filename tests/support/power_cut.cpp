// The power-cut sweep the stores share (see power_cut.h): the dry run, the
// copies of the flash and of the volume's folder before each step, and the
// cut runs.
#include "support/power_cut.h"

#include "bsp/flash/flash_hw.h"
#include "pform/application/ffs/ftl_flash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace power_cut {
namespace {

namespace fs = std::filesystem;

// A host folder as it was: its directories and its files with their bytes.
struct Folder {
  // Paths relative to the root, in the order of the walk, which meets a parent before what it
  // contains.
  std::vector<std::string> dirs;
  std::map<std::string, std::string> files;
};

// Reads every regular file whole into memory. A root that cannot be opened gives an empty Folder
// rather than an exception.
Folder folder_copy(const std::string& root) {
  Folder f;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), root, ec).string();
    if (it->is_directory(ec)) {
      f.dirs.push_back(rel);
    } else if (it->is_regular_file(ec)) {
      std::ifstream in(it->path(), std::ios::binary);
      f.files[rel] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  }
  return f;
}

void folder_put_back(const std::string& root, const Folder& f) {
  std::error_code ec;
  // Empties the root but keeps the root itself. The directories must come back before the files,
  // because opening a file for writing does not create its parent.
  for (auto& e : fs::directory_iterator(root, ec)) fs::remove_all(e.path(), ec);
  for (auto& d : f.dirs) fs::create_directories(fs::path(root) / d, ec);
  for (auto& [rel, bytes] : f.files) {
    std::ofstream out(fs::path(root) / rel, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
  }
}

struct Before {
  std::vector<uint8_t> flash;
  Folder folder;
  // What the step did in the dry run, counted from this snapshot; these are the upper bounds of
  // the cuts made in it.
  uint64_t flash_ops = 0;
  uint64_t volume_ops = 0;
};

}  // namespace

std::string Cut::where() const {
  return "step " + std::to_string(step) + ", " + (on_volume ? "volume change " : "flash operation ") +
         std::to_string(op) + " of " + std::to_string(ops);
}

int for_each_cut(const std::vector<Step>& steps, const Invariant& invariant, const Options& o) {
  if (!o.restart) {
    ADD_FAILURE() << "power_cut::for_each_cut needs a restart";
    return 0;
  }
  sim::HostDirVolume* vol = o.volume;
  // the dry run
  std::vector<Before> before;
  // Comes before the first snapshot, so whatever observe changes on the flash, such as by a
  // restart, is part of the state step 0 starts from. The call after each step does the same for
  // the next one.
  if (o.observe) o.observe(0);
  for (size_t j = 0; j < steps.size(); ++j) {
    Before b;
    // Holds the results of all earlier steps, so a cut in step j needs only this snapshot and no
    // replay of steps 0 to j - 1.
    b.flash = sim::flash_snapshot(o.flash_offset, o.flash_length);
    if (vol) b.folder = folder_copy(vol->host_dir());
    // The counters run on, so the difference is taken around the step alone: 120 before and 160
    // after make 40 operations. What observe does is not counted.
    uint64_t f0 = sim::flash_operation_count();
    uint64_t v0 = vol ? vol->change_count() : 0;
    steps[j]();
    b.flash_ops = sim::flash_operation_count() - f0;
    b.volume_ops = vol ? vol->change_count() - v0 : 0;
    before.push_back(std::move(b));
    if (o.observe) o.observe(j + 1);
  }
  // the cuts
  if (vol) vol->throw_on_power_cut(true);
  int cuts = 0;
  bool stop = false;
  for (size_t j = 0; j < steps.size() && !stop; ++j) {
    // Device 0 is the flash, 1 the volume. Without a volume its count is 0, so the second pass is
    // empty and the null `vol` is not used.
    for (int device = 0; device < 2 && !stop; ++device) {
      bool on_volume = device == 1;
      uint64_t n = on_volume ? before[j].volume_ops : before[j].flash_ops;
      for (uint64_t k = 1; k <= n && !stop; ++k) {
        Cut c;
        c.step = j;
        c.op = k;
        c.ops = n;
        c.on_volume = on_volume;
        if (o.select && !o.select(c)) continue;
        sim::flash_restore(before[j].flash, o.flash_offset);
        if (vol) {
          vol->restore_power();
          folder_put_back(vol->host_dir(), before[j].folder);
        }
        // The start must follow the restore, so that it reads the restored contents, and precede
        // the arming of the cut, so that its own operations do not count towards k.
        o.restart();
        // The volume is told how many changes to let through, the flash which operation to cut:
        // for k = 3 that is 2 and 3. The default seed depends only on k and j, so a failing cut
        // can be repeated.
        if (on_volume) vol->cut_power_after((int)k - 1);
        else sim::flash_cut_power_at(k, o.seed ? o.seed(c) : (uint32_t)(k * 7919 + j));
        bool cut = false;
        try {
          steps[j]();
        } catch (const sim::PowerLoss&) {
          cut = true;
        }
        // Both devices are working again before the restart; a cut that was never reached would
        // otherwise fall in the start-up.
        if (vol) vol->restore_power();
        sim::flash_clear_faults();
        ++cuts;
        if (!cut) ADD_FAILURE() << c.where() << ": the step ended before the cut";
        o.restart();
        invariant(c);
        stop = o.stop_at_failure && ::testing::Test::HasFailure();
      }
    }
  }
  if (vol) vol->throw_on_power_cut(false);
  return cuts;
}

std::function<bool(const Cut&)> thinned(uint64_t all_below, uint64_t edge, uint64_t stride) {
  bool full = std::getenv("PHONE_SWEEP_FULL") != nullptr;
  return [=](const Cut& c) {
    if (full || c.ops <= all_below) return true;
    // With edge 5 and stride 10, a step of 100 operations is cut at 1 to 5, at 96 to 100 and at
    // 10, 20 up to 90. Adding `edge` to the operation, not subtracting it from `ops`, avoids
    // unsigned wrap-around when `edge` is the larger. A stride of 0 leaves only the two ends.
    return c.op <= edge || c.op + edge > c.ops || (stride && c.op % stride == 0);
  };
}


Options configs_bank(std::function<void()> start, std::function<void(size_t)> record) {
  Options o;
  o.restart = start;
  // The bank's base is an address, while the snapshots count from the start of the flash.
  o.flash_offset = flashbank[0].base - FLASH_START_ADDR;
  o.flash_length = flashbank[0].size;
  // Captures copies, because the returned Options outlives this function's arguments.
  o.observe = [start, record](size_t i) {
    start();
    record(i);
  };
  return o;
}

}  // namespace power_cut
