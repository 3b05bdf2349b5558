// Write amplification of the settings stores: flash bytes programmed and
// blocks erased per sys_setenv and per configuration-record store, against
// the bytes of the value or the record itself, on a fresh and on a nearly
// full section. The counters are the point; the time is what one change
// costs on the simulated flash.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/board_startup.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/ffs.h"
#include "pform/application/prov/appconfig.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "sim/volume.h"

namespace {

// A fresh image with the storage part of the start-up done.
struct Image {
  std::string dir, path;
  Image() {
    const char* tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-flash-XXXXXX";
    dir = ::mkdtemp(&t[0]) ? t : std::string(tmp && *tmp ? tmp : "/tmp");
    path = dir + "/flash.bin";
    sim::kernel_reset();  // the firmware's RAM as at power-on
    sim::flash_set_busy_polls(1, 1);
    sim::flash_open(path);
    sim::volume_mount_host_dir(dir + "/configs");   // where compactions keep their backup
    board_storage_startup();
  }
  ~Image() {
    sim::volume_unmount();
    sim::flash_close();
    ::unlink(path.c_str());
    ::rmdir((dir + "/configs").c_str());
    ::rmdir(dir.c_str());
  }
};

void report(benchmark::State& state, const sim::FlashBlockStats& before, double payload) {
  sim::FlashBlockStats after = sim::flash_total_stats();
  double n = (double)state.iterations();
  double bytes = (double)(after.bytes_programmed - before.bytes_programmed) / n;
  state.counters["flash_bytes"] = bytes;
  state.counters["erases"] = (double)(after.erases - before.erases) / n;
  state.counters["payload"] = payload;
  state.counters["amplification"] = bytes / payload;
}

// range(0): value length; range(1): 1 = the section is nearly full.
void BM_SetenvWrite(benchmark::State& state) {
  Image img;
  size_t len = (size_t)state.range(0);
  if (state.range(1)) {
    // fill the section, then free ten records: the next sets compact
    std::string v(200, 'f');
    int n = 0;
    while (sys_setenv(("FILL" + std::to_string(n)).c_str(), v.c_str()) == 0) ++n;
    for (int i = 0; i < 10 && i < n; ++i) sys_unsetenv(("FILL" + std::to_string(i)).c_str());
  }
  std::string a(len, 'a'), b(len, 'b');
  sim::FlashBlockStats before = sim::flash_total_stats();
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (sys_setenv("SYSTEM_IP_2", (flip ? a : b).c_str()) != 0) state.SkipWithError("set failed");
  }
  // the payload: what the record itself holds (name, value, their NULs)
  report(state, before, (double)(std::strlen("SYSTEM_IP_2") + 1 + len + 1));
}
BENCHMARK(BM_SetenvWrite)
    ->Args({15, 0})->Args({15, 1})->Args({200, 0})->Args({200, 1})
    ->Iterations(200)->Unit(benchmark::kMicrosecond);

// range(0): 1 = the file system holds dead copies and the store must compact.
void BM_RecordStore(benchmark::State& state) {
  Image img;
  if (state.range(0)) {
    for (int i = 0; i < 3; ++i) appConfigStore();  // 1 live and 3 dead copies: the next store compacts
  }
  sim::FlashBlockStats before = sim::flash_total_stats();
  uint8_t v = 0;
  for (auto _ : state) {
    appConfig_get_config_record()->hs_txvol = (uint8_t)(1 + (v++ % 14));
    if (appConfigStore() != 1) state.SkipWithError("store failed");
  }
  report(state, before, (double)GW_CONFIG_RECORD_SIZE);
}
BENCHMARK(BM_RecordStore)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
