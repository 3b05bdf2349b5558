// One flush of the display driver (the drawn frame shown and copied back,
// 470,400 bytes) against a bare memcpy of the same size in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bsp/lcd/dispdrv.h"
#include "frame_copy_baseline.h"
#include "sim/sim.h"
#include "vxworks.h"

// The boot mode the start screen asks at start-up: a boot-menu mode, so the
// benchmark needs nothing of the platform control block.
uint32_t get_bootMode() { return 2; }

namespace {
bool display_started() {
  static bool started = [] {
    sim::kernel_start_services();  // the kernel's clock runs the panel's start-up waits
    sysClkRateSet(500);
    return dispdrv_init(nullptr) == 0;
  }();
  return started;
}
}  // namespace

static void BM_LcdFlush(benchmark::State& state) {
  if (!display_started()) {
    state.SkipWithError("display driver");
    return;
  }
  uint32_t c = 0;
  for (auto _ : state) {
    Put_Pixel(1, 1, ++c);  // a frame that changed
    benchmark::DoNotOptimize(dispdrv_databuf_flush());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)LCD_FRAME_BYTES);
}
BENCHMARK(BM_LcdFlush);

static void BM_LcdFlush_Baseline(benchmark::State& state) {
  bench_frame_copy(state);
}
BENCHMARK(BM_LcdFlush_Baseline);
