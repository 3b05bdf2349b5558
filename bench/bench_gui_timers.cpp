// The graphical task's cost of a screen whose widgets move by themselves: a
// ticker stepping every 0.2 s, a cursor blinking every 0.5 s and a
// three-frame animation every second, per simulated second, against the
// same second of an idle select loop with one timer. The figure is the CPU
// time of the graphical task's thread (the clock's hand-over to the other
// tasks is left out).
#include <benchmark/benchmark.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <time.h>

#include <memory>

#include "bsp/lcd/dispdrv.h"
#include "common/common-qlib/core/q_sel.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"
#include "gui_bench_display.h"
#include "sim/sim.h"
#include "vxworks.h"

// The boot mode the start screen asks at start-up: a boot-menu mode, so the
// benchmark needs nothing of the platform control block.
uint32_t get_bootMode() { return 2; }

namespace {

bool started() { return gui_bench_display_started(); }

// Three built-in frames: black, white, black.
uint8_t g_dark[24 * 24] = {};
uint8_t g_light[24 * 24];
_QBitmap16 g_frames[3] = {{24, 24, g_dark}, {24, 24, g_light}, {24, 24, g_dark}};

std::unique_ptr<Zn_Window_Base> screen() {
  Fl_Group::current(nullptr);
  auto win = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
  win->box(FL_FLAT_BOX);
  win->color(60);
  new Zn_Scroll_Box(0, 210, 320, 24, (char*)"Spot news: the canteen opens at noon today");
  auto* a = new Zn_Animate_Pixmap(280, 10, 24, 24);
  for (uint8_t& p : g_light) p = 15;
  for (_QBitmap16& f : g_frames) a->add_pixmap(&f);
  win->end();
  win->show();
  return win;
}

constexpr int kStepMs = 50;   // the loop is served this often within the second

}  // namespace

static void BM_GuiMovingScreenSecond(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("display");
    return;
  }
  sim::clock_set_manual(true);
  auto win = screen();
  g_gui_bench_blink_window = win.get();
  ZnFl::wait(false);
  ZnFl::add_timeout(0.5, gui_bench_blink, nullptr);
  for (auto _ : state) {
    double cpu = 0;
    for (int t = 0; t < 1000; t += kStepMs) {
      sim::advance_ms(kStepMs);
      double start = gui_bench_thread_cpu_seconds();
      ZnFl::wait(false);
      cpu += gui_bench_thread_cpu_seconds() - start;
    }
    state.SetIterationTime(cpu);
  }
  ZnFl::remove_timeout(gui_bench_blink, nullptr);
  win->hide();
  g_gui_bench_blink_window = nullptr;
  sim::clock_set_manual(false);
}
BENCHMARK(BM_GuiMovingScreenSecond)->UseManualTime();

// The same simulated second of an idle select loop with one timer.
static void BM_GuiMovingScreenSecond_Baseline(benchmark::State& state) {
  gui_bench_idle_loop(state, 1000 / kStepMs, kStepMs, 500, true);
}
BENCHMARK(BM_GuiMovingScreenSecond_Baseline)->UseManualTime();
