// The main program from tftpd-hpa on loopback through the engineer menu's
// upgrade screen (the full-screen picture, its progress bar redrawn and
// flushed to the LCD every 80 pieces, the restart pop-up at the end) against
// the upgrade subsystem's own TFTP upgrade of the same file in the same run.
// The image is the largest the spare section takes (3 MB): the screen's
// 3.8 MB buffer takes in more, but no larger image can be written.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#define PHONE_BINARY_DIR ""  // the log server of the peers is not used here
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-setup-engineer.h"
#include "bsp/flash/sys_env.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "gui_bench_display.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "sim/sim.h"
#include "upgrade_bench_world.h"
#include "vx_tftp.h"
#include "vxworks.h"

namespace {

constexpr size_t kFileBytes = 3000000;

Fl_Window* plain_factory(void*) {
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->end();
  return w;
}

struct World : UpgradeBenchWorld {
  bool gui = false;
  World() : UpgradeBenchWorld(kFileBytes, UPGRADE_SCREEN_FILE) {}
};

World& world() {
  static World w;
  return w;
}

// One upgrade through the screen, as the engineer menu runs it: the screen
// in front, the transfer the screen's timeout starts, then the screen and
// its restart pop-up put away (the restart itself is not part of the figure).
void gui_entry(intptr_t done, intptr_t result, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
               intptr_t, intptr_t) {
  World& w = world();
  if (!w.gui) {
    w.gui = gui_bench_display_started();
    if (w.gui) {
      wm_init();
      wm_show();
      wm_set_focus(wm_add_app(plain_factory));
      Fl::flush();
    }
  }
  *reinterpret_cast<int*>(result) = w.gui ? 1 : 0;
  reinterpret_cast<std::atomic<bool>*>(done)->store(true);
}

void screen_entry(intptr_t done, intptr_t result, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                  intptr_t, intptr_t) {
  World& w = world();
  int r = 0;
  if (w.gui) {
    open_upgrade_window("127.0.0.1");
    Fl::flush();
    r = upgrade_by_tftp_image(UPGRADE_TYPE_IMAGE, "127.0.0.1", UPGRADE_SCREEN_FILE, 0);
    Zn_Wmanager::remove_dialog_all(1);
    wm_restore_window();
    Fl::flush();
  }
  *reinterpret_cast<int*>(result) = r;
  reinterpret_cast<std::atomic<bool>*>(done)->store(true);
}

void subsystem_entry(intptr_t done, intptr_t result, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t, intptr_t) {
  *reinterpret_cast<int*>(result) = upgrade_by_tftp(UPGRADE_TYPE_IMAGE, "127.0.0.1", UPGRADE_SCREEN_FILE, 0, 0);
  reinterpret_cast<std::atomic<bool>*>(done)->store(true);
}

using Entry = void (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       intptr_t);

// Runs the entry in a task of its own and waits for it; its result.
int in_task(Entry entry) {
  std::atomic<bool> done{false};
  int result = 0;
  taskSpawn("tBenchUpgScr", 50, 0, 262144, entry, (intptr_t)&done, (intptr_t)&result);
  while (!done) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return result;
}

void run(benchmark::State& state, Entry entry) {
  World& w = world();
  if (!w.ok) {
    state.SkipWithError("tftpd-hpa did not start");
    return;
  }
  // the display and the window manager come up before the clock runs
  if (entry == screen_entry && !in_task(gui_entry)) {
    state.SkipWithError("display");
    return;
  }
  for (auto _ : state) {
    sys_setenv("IMAGE_INDEX", "1");  // the same spare section each time
    set_phone_upgrade(0);
    if (in_task(entry) != 1) state.SkipWithError("the upgrade failed");
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kFileBytes);
}

void BM_UpgradeThroughScreens(benchmark::State& state) { run(state, screen_entry); }
BENCHMARK(BM_UpgradeThroughScreens)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The upgrade subsystem's own TFTP upgrade of the same file.
void BM_UpgradeThroughScreens_Baseline(benchmark::State& state) { run(state, subsystem_entry); }
BENCHMARK(BM_UpgradeThroughScreens_Baseline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
