// The flash translation layer under the /configs volume: random rewrites of
// 4 KB inside the files of a nearly full volume, reporting the flash bytes
// programmed per byte the file system wrote (write amplification) and the
// spread of the erase counts over the bank's units; the same figure for the
// patterns the telephone's stores make on a half-full volume (a file
// rewritten in place, files rewritten whole, a log that grows by appends, an
// INI file saved through its temporary copy), each without and with the
// layer's clean-up of the clusters the volume freed; and the time of one reclaim
// against its baseline in the same run, a bare erase of a 128 KB block plus
// the copy of a unit's 253 data blocks.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bsp/flash/flash_hw.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/ffs.h"
#include "pform/application/ffs/ffs_volume.h"
#include "pform/application/ffs/ftl.h"
#include "pform/application/ffs/ftl_flash.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "vx_fs.h"

namespace {

constexpr int kFiles = 70;
constexpr size_t kFileSize = 112 * 1024;   // 70 x 112 KB: about 88 % of the volume
constexpr size_t kChunk = 4096;

// A fresh image whose /configs volume the firmware has mounted and filled.
struct Volume {
  std::string dir, path;
  explicit Volume(bool fill) {
    char tmpl[] = "/tmp/bench-ftl-XXXXXX";
    dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    path = dir + "/flash.bin";
    sim::kernel_reset();
    sim::flash_set_busy_polls(1, 1);
    sim::flash_open(path);
    sys_initenv();
    ffs_init();
    flash_lock_create();
    init_ffs0();
    if (!fill) return;
    std::vector<char> data(kFileSize);
    std::mt19937 rng(1);
    for (int f = 0; f < kFiles; ++f) {
      for (auto& c : data) c = char(rng());
      int fd = vx::open(name(f).c_str(), vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0);
      vx::write(fd, data.data(), data.size());
      vx::fs_close(fd);
    }
  }
  ~Volume() {
    sim::kernel_reset();
    sim::flash_close();
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
  static std::string name(int f) { return "/configs/store-" + std::to_string(f) + ".dat"; }
};

// Erase counts of the bank's units (its 128 KB blocks).
std::vector<uint64_t> unit_erases() {
  std::vector<uint64_t> e;
  uint32_t first = (flashbank[0].base - FLASH_START_ADDR) / FTL_UNIT_SIZE;
  for (uint32_t u = 0; u < flashbank[0].size / FTL_UNIT_SIZE; ++u) e.push_back(sim::flash_block_stats(first + u).erases);
  return e;
}

void BM_RandomRewriteNearlyFull(benchmark::State& state) {
  Volume v(true);
  sim::flash_stats_reset();
  std::mt19937 rng(7);
  std::vector<char> chunk(kChunk);
  uint64_t fs_bytes = 0;
  uint64_t reclaims0 = ftl_statistic.reclaims;
  for (auto _ : state) {
    int f = int(rng() % kFiles);
    long off = long(rng() % (kFileSize / kChunk)) * long(kChunk);
    for (auto& c : chunk) c = char(rng());
    int fd = vx::open(Volume::name(f).c_str(), vx::VX_O_WRONLY, 0);
    vx::lseek(fd, off, vx::VX_SEEK_SET);
    vx::write(fd, chunk.data(), chunk.size());
    if (vx::fs_close(fd) != 0) state.SkipWithError("close failed");
    fs_bytes += kChunk;
  }
  sim::FlashBlockStats t = sim::flash_total_stats();
  std::vector<uint64_t> e = unit_erases();
  double mean = 0;
  for (auto x : e) mean += double(x);
  mean /= double(e.size());
  double var = 0;
  for (auto x : e) var += (double(x) - mean) * (double(x) - mean);
  state.counters["write_amplification"] = double(t.bytes_programmed) / double(fs_bytes);
  state.counters["erases_min"] = double(*std::min_element(e.begin(), e.end()));
  state.counters["erases_max"] = double(*std::max_element(e.begin(), e.end()));
  state.counters["erases_stddev"] = std::sqrt(var / double(e.size()));
  state.counters["reclaims"] = double(ftl_statistic.reclaims - reclaims0);
}
BENCHMARK(BM_RandomRewriteNearlyFull)->Iterations(3000)->Unit(benchmark::kMillisecond);

// Write amplification of a store's pattern on a half-full volume: each
// iteration makes one change and counts the bytes the file system was given.
void amplification(benchmark::State& state, const std::function<size_t(std::mt19937&, int)>& change) {
  Volume v(false);
  {
    // half the volume holds files that never change
    std::vector<char> data(kFileSize);
    std::mt19937 rng(1);
    for (int f = 0; f < kFiles / 2; ++f) {
      for (auto& c : data) c = char(rng());
      int fd = vx::open(Volume::name(f).c_str(), vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0);
      vx::write(fd, data.data(), data.size());
      vx::fs_close(fd);
    }
  }
  // argument 1: the layer's clean-up pass on (unmap the clusters the volume
  // freed once fewer than 4096 blocks are free, and reclaim after it)
  ftlClean = state.range(0) ? (0x80000000u | 4096u) : 0;
  sim::flash_stats_reset();
  std::mt19937 rng(9);
  uint64_t fs_bytes = 0;
  uint64_t reclaims0 = ftl_statistic.reclaims;
  int i = 0;
  for (auto _ : state) fs_bytes += change(rng, i++);
  sim::FlashBlockStats t = sim::flash_total_stats();
  state.counters["write_amplification"] = double(t.bytes_programmed) / double(fs_bytes ? fs_bytes : 1);
  state.counters["reclaims"] = double(ftl_statistic.reclaims - reclaims0);
  state.SetLabel(state.range(0) ? "clean-up on" : "clean-up off");
  ftlClean = 0;
}

size_t write_file(const std::string& path, const std::vector<char>& data, int flags) {
  int fd = vx::open(path.c_str(), vx::VX_O_WRONLY | vx::VX_O_CREAT | flags, 0);
  if (fd < 0) return 0;
  vx::write(fd, data.data(), data.size());
  vx::fs_close(fd);
  return data.size();
}

// One 4 KB file rewritten over itself, without truncation.
void BM_AmplificationInPlace(benchmark::State& state) {
  std::vector<char> data(4096);
  amplification(state, [&](std::mt19937& rng, int) {
    for (auto& c : data) c = char(rng());
    return write_file("/configs/inplace.dat", data, 0);
  });
}
BENCHMARK(BM_AmplificationInPlace)->Arg(0)->Arg(1)->Iterations(1500)->Unit(benchmark::kMillisecond);

// Eight files of 300 B to 16 KB, each rewritten whole (truncated) in turn.
void BM_AmplificationWholeFile(benchmark::State& state) {
  const size_t sizes[] = {300, 900, 2000, 4000, 6000, 9000, 12000, 16384};
  amplification(state, [&](std::mt19937& rng, int i) {
    std::vector<char> data(sizes[i % 8]);
    for (auto& c : data) c = char(rng());
    return write_file("/configs/whole" + std::to_string(i % 8) + ".dat", data, vx::VX_O_TRUNC);
  });
}
BENCHMARK(BM_AmplificationWholeFile)->Arg(0)->Arg(1)->Iterations(1500)->Unit(benchmark::kMillisecond);

// A log that grows by lines of 80 bytes, started again at 64 KB.
void BM_AmplificationLogAppends(benchmark::State& state) {
  amplification(state, [&](std::mt19937& rng, int i) {
    std::vector<char> line(80);
    for (auto& c : line) c = char('a' + rng() % 26);
    if (i % 800 == 0) vx::unlink("/configs/calls.log");
    int fd = vx::open("/configs/calls.log", vx::VX_O_WRONLY | vx::VX_O_CREAT, 0);
    if (fd < 0) return size_t(0);
    vx::lseek(fd, 0, vx::VX_SEEK_END);
    vx::write(fd, line.data(), line.size());
    vx::fs_close(fd);
    return line.size();
  });
}
BENCHMARK(BM_AmplificationLogAppends)->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMillisecond);

// An INI file of 6 KB whose one setting changes: the whole text goes to a
// temporary copy, the old file is removed and the copy takes its name. The
// figure counts the one changed line (about 24 bytes) as what was asked.
void BM_AmplificationIniSave(benchmark::State& state) {
  std::vector<char> text(6000);
  for (size_t k = 0; k < text.size(); ++k) text[k] = (k % 40 == 39) ? '\n' : char('a' + k % 26);
  amplification(state, [&](std::mt19937& rng, int) {
    for (int k = 0; k < 8; ++k) text[size_t(rng() % 100) * 40 + size_t(k)] = char('0' + rng() % 10);
    write_file("/configs/internal.ini_b", text, vx::VX_O_TRUNC);
    vx::unlink("/configs/internal.ini");
    vx::rename("/configs/internal.ini_b", "/configs/internal.ini");
    return size_t(24);
  });
}
BENCHMARK(BM_AmplificationIniSave)->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

// One reclaim of the unit with most deleted blocks, on a full bank.
void BM_OneReclaim(benchmark::State& state) {
  Volume v(true);
  std::vector<char> b(512);
  int s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // retire some blocks so that there is a unit to reclaim
    for (int i = 0; i < 32; ++i, ++s) {
      b[0] = char(s);
      ftl_write(1000 + s % 4000, b.data());
    }
    state.ResumeTiming();
    if (DoReclaim() < 0) state.SkipWithError("nothing to reclaim");
  }
}
BENCHMARK(BM_OneReclaim)->Iterations(20)->Unit(benchmark::kMillisecond);

// The bare flash work of a reclaim: one 128 KB erase and the copy of 253
// blocks of 512 bytes from another block.
void BM_OneReclaim_Baseline(benchmark::State& state) {
  Volume v(false);
  uint32_t src = flashbank[0].base + 3 * FTL_UNIT_SIZE, dst = flashbank[0].base + 70 * FTL_UNIT_SIZE;
  std::vector<uint8_t> block(512);
  for (auto _ : state) {
    FWBErase(dst, FTL_UNIT_SIZE, 0);
    for (int k = 3; k < 256; ++k) {
      flashAddrRead(src + uint32_t(k) * 512, block.data(), 512);
      FWBProgramChecked(dst + uint32_t(k) * 512, block.data(), 512);
    }
  }
}
BENCHMARK(BM_OneReclaim_Baseline)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
