// What the GUI toolkit's benchmarks share: the display and the toolkit
// started once on the real clock (the panel's start-up waits need it to
// run). No LCD task runs: a benchmark makes the copy the LCD task would make
// itself, so that its figure is the work and not the hand-over between tasks.
#pragma once
#include <cstdint>

#include "bsp/lcd/dispdrv.h"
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
