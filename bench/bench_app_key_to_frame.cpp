// The graphical task on the key road, in real time: an arrow key pressed on
// the board's matrix until the LCD shows the changed frame (keypad scan with
// its debounce, MAIN, the call manager, the key pipe, the APP task's loop,
// the window's redraw and the flush to the panel), against the key road's
// own delay in the same run (press to MAIN's post to the call manager). And
// the CPU time the idle APP task takes in a second, against a task that
// waits in a bare select loop in its place.
#include <time.h>

#include <FL/Fl_Window.H>

#include <atomic>

#include "app_bench_phone.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "common/common-qlib/core/q_sel.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"

namespace {
// the grounds as plain RGB colours (the toolkit's colour table has its own indexes)
const Fl_Color kRed = fl_rgb_color(255, 0, 0), kBlue = fl_rgb_color(0, 0, 255);
using namespace key_bench;
using app_bench::spawn_task;

constexpr int kUpRow = 6, kUpColumn = 0;   // the up arrow on the matrix

std::atomic<int> g_keys{0};

// The front window's key hook: every key turns its ground to the other colour.
int toggle(Fl_Widget* w, void*) {
  Fl_Window* win = w->as_window();
  if (!win) return 0;
  win->color(win->color() == kRed ? kBlue : kRed);
  win->redraw();
  g_keys.fetch_add(1);
  return 1;
}

std::atomic<Zn_Window_Base*> g_front{nullptr};
Fl_Window* plain_factory(void*) {
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->color(kRed);
  w->end();
  return w;
}
void front_window() {
  auto* w = static_cast<Zn_Window_Base*>(wm_add_app(plain_factory));
  w->add_window_callback(toggle, nullptr);
  wm_add_app_attr(w, 0, 0, nullptr);
  wm_set_focus(w);
  // the window has no child to take the keys: it takes them itself
  Fl::focus(w);
  g_front.store(w);
}

bool start_app() {
  // the key road is measured, not a registration: the call manager stays idle
  if (!app_bench::start_app_task()) return false;
  // a plain window of the bench in front (the registering window animates
  // and takes every key), built in the APP task
  if (q_app_call_in_app_task(front_window) != 0) return false;
  for (int i = 0; i < 100 && !g_front.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return g_front.load() != nullptr;
}

bool start_telephone() {
  static bool started = false, ok = false;
  if (started) return ok;
  started = true;
  ok = start(
      "appkey", "127.0.0.96", "127.0.0.97", app_bench::mount_empty_configs, start_app);
  return ok;
}

// Waits until the LCD shows the frame of the key's redraw; its time, or 0.
int64_t wait_frame(int keys_before) {
  uint64_t seen = sim::lcd_frame_wait(0, 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    seen = sim::lcd_frame_wait(seen, 50);
    if (g_keys.load() > keys_before) {
      // the frame after the window's redraw: the ground's colour at its middle
      std::vector<uint8_t> rgb = sim::lcd_snapshot_rgb();
      size_t at = (120 * 320 + 160) * 3;
      bool red = rgb[at] > 200 && rgb[at + 2] < 60;
      bool want_red = (g_keys.load() % 2) == 0;
      if (red == want_red) return now_ns();
    }
  }
  return 0;
}

bool press(int64_t* pressed, int64_t* posted, int64_t* arrived) {
  g_posted_ns.store(0);
  int before = g_keys.load();
  *pressed = now_ns();
  sim::key_press(kUpRow, kUpColumn);
  *arrived = wait_frame(before);
  *posted = g_posted_ns.load();
  sim::key_release(kUpRow, kUpColumn);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return *arrived != 0 && *posted != 0;
}

void bench(benchmark::State& state, bool whole_road) {
  run(state, whole_road, start_telephone(), "the telephone did not start (is 127.0.0.96:6000 free?)", press,
      "no changed frame on the LCD within 2 s");
}

void BM_KeyToFrame(benchmark::State& state) { bench(state, true); }
BENCHMARK(BM_KeyToFrame)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// The key road alone: press to MAIN's post into the call manager's queue.
void BM_KeyToFrame_Baseline(benchmark::State& state) { bench(state, false); }
BENCHMARK(BM_KeyToFrame_Baseline)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

double process_cpu() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + t.tv_nsec / 1e9;
}

// A task that does what an idle APP task must at least do: wait in its select loop.
void bare_loop() {
  q_sel_create();
  for (;;) q_sel_run(-1);
}

// The CPU seconds of the whole telephone in one second, with the APP task
// idle (or held, and a bare select loop in its place).
void idle_cpu(benchmark::State& state, bool app) {
  if (!start_telephone()) {
    state.SkipWithError("the telephone did not start");
    return;
  }
  int tid = taskNameToId(const_cast<char*>("APP"));
  static int bare = 0;
  if (!app && !bare) bare = spawn_task("tBareLoop", bare_loop);
  if (app) taskResume(tid);
  else taskSuspend(tid);
  for (auto _ : state) {
    double before = process_cpu();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.SetIterationTime(process_cpu() - before);
  }
  taskResume(tid);
}

void BM_AppIdleCpu(benchmark::State& state) { idle_cpu(state, true); }
BENCHMARK(BM_AppIdleCpu)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AppIdleCpu_Baseline(benchmark::State& state) { idle_cpu(state, false); }
BENCHMARK(BM_AppIdleCpu_Baseline)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
