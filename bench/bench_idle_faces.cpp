// The idle window's cost: the graphical task's CPU for one simulated minute
// with each clock face showing (the window's refresh timer ticking the face,
// its partial redraws and flush requests), against a select loop that waits
// the same minute with one timer of the same period; and the area one tick
// of the analogue face repaints, against the full screen a whole redraw
// paints (counter "area_of_screen").
#include <benchmark/benchmark.h>

#include <FL/Fl.H>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "app/xol-app-idle/app_analog_clock.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "app/xol-app-main/xol_app.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui_bench_display.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sim/volume.h"


namespace {

// The build's seed of /configs (the faces' pictures), beside bench/.
std::string seed_dir() {
  char exe[PATH_MAX] = {};
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string p = n > 0 ? std::string(exe, (size_t)n) : std::string();
  p = p.substr(0, p.find_last_of('/'));
  p = p.substr(0, p.find_last_of('/'));
  return p + "/configs-seed";
}

uint32_t g_clock_word = 8;

// The telephone's idle state with the face of `background` in front.
bool idle_with(int background) {
  static bool ready = [] {
    if (!gui_bench_display_started()) return false;
    if (!sim::volume_mount_host_dir(seed_dir())) return false;
    q_simplemsg_init();
    q_confs_init();
    _QApp* app = q_app_get_handle();
    q_app_handle_init(app);
    app->clock_mode = &g_clock_word;
    wm_init();
    wm_show();
    app->default_idle_win = app->idle_win = wm_add_app(app_cal_window);
    q_app_change_window(app, Q_APP_STATE_IDLE);
    return app->idle_win != nullptr;
  }();
  if (!ready) return false;
  q_confs_set(Q_CONFS_BACKGROUND, background);
  set_background_change(1);
  q_app_cal_window()->change_view();
  ZnFl::wait(false);
  return q_app_cal_window()->face() != nullptr;
}

void BM_IdleFaceMinute(benchmark::State& state) {
  // the display starts on the real clock (its panel waits need it)
  if (!idle_with((int)state.range(0))) {
    state.SkipWithError("the idle window did not open");
    return;
  }
  sim::clock_set_manual(true);
  int step = (int)(q_app_cal_window()->refresh_period() * 1000);
  for (auto _ : state) {
    for (int t = 0; t < 60000; t += step) {
      sim::advance_ms((uint64_t)step);
      ZnFl::wait(false);
    }
  }
  sim::clock_set_manual(false);
}
BENCHMARK(BM_IdleFaceMinute)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

int idle_timer(void*, tagQTimer*) { return 0; }

// The same minute of a select loop with one timer of the face's period.
void BM_IdleFaceMinute_Baseline(benchmark::State& state) {
  if (!gui_bench_display_started()) {
    state.SkipWithError("display");
    return;
  }
  sim::clock_set_manual(true);
  int step = state.range(0) == 1 || state.range(0) == 2 ? 330 : 500;
  q_sel_create();
  tagQTimer* timer = q_sel_timer_set(idle_timer, nullptr, step);
  for (auto _ : state) {
    for (int t = 0; t < 60000; t += step) {
      sim::advance_ms((uint64_t)step);
      q_sel_run(0);
    }
  }
  q_sel_timer_clear(timer);
  sim::clock_set_manual(false);
}
BENCHMARK(BM_IdleFaceMinute_Baseline)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// One second of the analogue face: its partial redraw against a whole one.
void BM_AnalogueTickArea(benchmark::State& state) {
  if (!idle_with(1)) {
    state.SkipWithError("the idle window did not open");
    return;
  }
  sim::clock_set_manual(true);
  auto* face = dynamic_cast<AppAnalogClock*>(q_app_cal_window()->face());
  long area = 0, ticks = 0;
  for (auto _ : state) {
    sim::advance_ms(1000);
    ZnFl::wait(false);
    area += face->repainted();
    ++ticks;
  }
  state.counters["area_of_screen"] = ticks ? (double)area / ticks / (320.0 * 240.0) : 0;
  sim::clock_set_manual(false);
}
BENCHMARK(BM_AnalogueTickArea)->Unit(benchmark::kMicrosecond);

// The whole face drawn each second.
void BM_AnalogueTickArea_Baseline(benchmark::State& state) {
  if (!idle_with(1)) {
    state.SkipWithError("the idle window did not open");
    return;
  }
  sim::clock_set_manual(true);
  Jw_Cal_Group* face = q_app_cal_window()->face();
  for (auto _ : state) {
    sim::advance_ms(1000);
    face->damage(FL_DAMAGE_ALL);
    ZnFl::wait(false);
  }
  state.counters["area_of_screen"] = 1.0;
  sim::clock_set_manual(false);
}
BENCHMARK(BM_AnalogueTickArea_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
