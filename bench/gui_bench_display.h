// What the GUI toolkit's benchmarks share: the display and the toolkit
// started once on the real clock (the panel's start-up waits need it to
// run). No LCD task runs: a benchmark makes the copy the LCD task would make
// itself, so that its figure is the work and not the hand-over between tasks.
#pragma once
#include <benchmark/benchmark.h>
#include <FL/fl_draw.H>

#include <cstdint>
#include <ctime>

#include "bsp/lcd/dispdrv.h"
#include "common/common-qlib/core/q_sel.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sim/sim.h"
#include "vxworks.h"

inline bool gui_bench_display_started() {
  static bool ok = [] {
    sim::kernel_start_services();
    sysClkRateSet(500);
    return dispdrv_init(nullptr) == 0 && ZnFl::open_display() == 1;
  }();
  return ok;
}

// The window the blinking cursor is drawn in while a benchmark runs it.
inline Zn_Window_Base* g_gui_bench_blink_window = nullptr;

// One blink of a text cursor (an invert rectangle and its flush request),
// again half a second later.
inline void gui_bench_blink(void*) {
  {
    LcdFbLock lock;
    g_gui_bench_blink_window->make_current();
    int old = ZnFl::draw_mode(ZN_DRAW_INVERT);
    fl_rectf(120, 101, 2, 18);
    ZnFl::draw_mode(old);
  }
  flush_lcd();
  ZnFl::repeat_timeout(0.5, gui_bench_blink, nullptr);
}

// The baselines' select-loop timer, which does nothing.
inline int gui_bench_idle_timer(void*, tagQTimer*) { return 0; }

// The CPU time of the calling thread (the graphical task's work, without
// the simulated clock's steps between).
inline double gui_bench_thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + ts.tv_nsec / 1e9;
}

// The baselines' idle select loop on the manual clock: per iteration
// `steps` rounds of `step_ms`, with one timer of `period_ms` that does
// nothing. With `cpu_time` the iteration's time is the loop's own CPU (for
// a benchmark with UseManualTime), else the time it takes.
inline void gui_bench_idle_loop(benchmark::State& state, int steps, int step_ms, int period_ms, bool cpu_time) {
  if (!gui_bench_display_started()) {
    state.SkipWithError("display");
    return;
  }
  sim::clock_set_manual(true);
  q_sel_create();
  tagQTimer* t = q_sel_timer_set(gui_bench_idle_timer, nullptr, period_ms);
  for (auto _ : state) {
    double cpu = 0;
    for (int i = 0; i < steps; ++i) {
      sim::advance_ms((uint64_t)step_ms);
      double start = gui_bench_thread_cpu_seconds();
      q_sel_run(0);
      cpu += gui_bench_thread_cpu_seconds() - start;
    }
    if (cpu_time) state.SetIterationTime(cpu);
  }
  q_sel_timer_clear(t);
  sim::clock_set_manual(false);
}
