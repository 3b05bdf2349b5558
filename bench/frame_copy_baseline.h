// The baseline of the display's benchmarks: a bare memcpy of one LCD frame
// (470,400 bytes), one byte of it changed each time.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bsp/lcd/dispdrv.h"

inline void bench_frame_copy(benchmark::State& state) {
  std::vector<uint8_t> a(LCD_FRAME_BYTES, 0xFF), b(LCD_FRAME_BYTES);
  uint8_t c = 0;
  for (auto _ : state) {
    a[1926] = ++c;
    std::memcpy(b.data(), a.data(), LCD_FRAME_BYTES);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)LCD_FRAME_BYTES);
}
