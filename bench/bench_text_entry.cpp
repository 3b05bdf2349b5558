// The cost of typing: from a key record handed to the graphics server to the
// frame copied for the panel, for one letter typed into a text field (the
// letter step, the field's layout and redraw through the project's graphics
// driver, the window flush and the LCD task's copy), against one bare copy
// of the frame in the same run.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>

#include <memory>

#include "bsp/lcd/dispdrv.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui_bench_display.h"
#include "sim/sim.h"
#include "vxworks.h"

// The boot mode the start screen asks at start-up: a boot-menu mode, so the
// benchmark needs nothing of the platform control block.
uint32_t get_bootMode() { return 2; }

namespace {

bool started() { return gui_bench_display_started(); }

void copy_frame() {
  LcdFbLock lock;
  dispdrv_databuf_flush();
}

}  // namespace

static void BM_TextKeyToFrame(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("display");
    return;
  }
  Fl_Group::current(nullptr);
  auto win = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
  win->box(FL_FLAT_BOX);
  win->color(60);
  auto* field = new Zn_Text(10, 40, 300, 28);
  field->set_maxbytes(40);
  field->set_mode(ZN_MODE_LOWER);
  field->set_mode_window_enable(0);
  field->set_cursor_enable(0);
  win->end();
  win->show();
  field->take_focus();
  ZnFl::wait(false);
  int typed = 0;
  for (auto _ : state) {
    // two keys in turn: every key begins a new letter
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (typed & 1) ? '3' : '2', 0, 0);
    ZnFl::wait(false);
    copy_frame();
    if (++typed == 30) {
      state.PauseTiming();
      field->clear_text();
      ZnFl::wait(false);
      typed = 0;
      state.ResumeTiming();
    }
  }
  win->hide();
}
BENCHMARK(BM_TextKeyToFrame)->UseRealTime();

static void BM_TextKeyToFrame_Baseline(benchmark::State& state) {
  if (!started()) {
    state.SkipWithError("display");
    return;
  }
  for (auto _ : state) copy_frame();
}
BENCHMARK(BM_TextKeyToFrame_Baseline)->UseRealTime();
