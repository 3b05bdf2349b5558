// The GUI toolkit's costs: one full-screen redraw and flush (a 320 x 240
// window of widgets drawn through the project's graphics driver, then the
// 470,400-byte copy the LCD task makes) against a bare memcpy of the frame in
// the same run; and the graphical task's cost of a blinking cursor (an
// invert rectangle twice a second, with its flush request) against an idle
// select loop, per simulated half second.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "bsp/lcd/dispdrv.h"
#include "common/common-qlib/core/q_sel.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui_bench_display.h"
#include "frame_copy_baseline.h"
#include "sim/sim.h"
#include "vxworks.h"

// The boot mode the start screen asks at start-up: a boot-menu mode, so the
// benchmark needs nothing of the platform control block.
uint32_t get_bootMode() { return 2; }

namespace {

bool started() { return gui_bench_display_started(); }

// A settings screen: a title, eight rows of labelled boxes, soft-key labels.
std::unique_ptr<Zn_Window_Base> screen() {
  Fl_Group::current(nullptr);
  auto win = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
  win->box(FL_FLAT_BOX);
  win->color(60);
  auto* title = new Zn_Box_Base(0, 0, 320, 28, "Phone settings");
  title->box(FL_FLAT_BOX);
  title->color(76);
  title->labelcolor(57);
  static const char* rows[] = {"Ring tone", "Ring volume", "Brightness", "Colour", "Language", "Date format",
                               "Key tone", "Backlight"};
  for (int i = 0; i < 8; ++i) {
    auto* b = new Zn_Box_Base(10, 32 + i * 24, 230, 22, rows[i]);
    b->box(i % 2 ? FL_FLAT_BOX : ZN_COLOR_BORDER_BOX);
    b->color(i % 2 ? 72 : 73);
    b->labelfont(8);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    auto* v = new Zn_Box_Base(244, 32 + i * 24, 66, 22, "On");
    v->box(ZN_LEFT_BORDER_BOX);
    v->color(61);
  }
  win->end();
  win->show();
  return win;
}

}  // namespace

static void BM_GuiRedrawFlush(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("display");
    return;
  }
  auto win = screen();
  Fl::check();
  for (auto _ : state) {
    win->damage(FL_DAMAGE_ALL);
    Fl::flush();
    LcdFbLock lock;   // the LCD task's copy of the frame
    dispdrv_databuf_flush();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)LCD_FRAME_BYTES);
}
BENCHMARK(BM_GuiRedrawFlush)->UseRealTime();

static void BM_GuiRedrawFlush_Baseline(benchmark::State& state) {
  bench_frame_copy(state);
}
BENCHMARK(BM_GuiRedrawFlush_Baseline)->UseRealTime();

// CPU of the graphical task (this thread) a blink.
static void BM_CursorBlinkIdle(benchmark::State& state) {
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
    sim::advance_ms(500);
    ZnFl::wait(false);
  }
  ZnFl::remove_timeout(gui_bench_blink, nullptr);
  g_gui_bench_blink_window = nullptr;
  sim::clock_set_manual(false);
}
BENCHMARK(BM_CursorBlinkIdle);

// The same half second of an idle select loop with one timer.
static void BM_CursorBlinkIdle_Baseline(benchmark::State& state) { gui_bench_idle_loop(state, 1, 500, 500, false); }
BENCHMARK(BM_CursorBlinkIdle_Baseline);
