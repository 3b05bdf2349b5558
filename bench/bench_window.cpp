// The telephone's window on a private X server: the time from a flip of the
// frame buffer to the window's report that the new picture is on the glass,
// and the window's CPU time in a second while the LCD is still, each against
// a bare copy of the frame (470,400 bytes) in the same run.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/lcd.h"
#include "sim/sim.h"
#include "sim/window_link.h"
#include "sim/xdisplay.h"
#include "target/lcd.h"
#include "target/xdisplay.h"

namespace {

constexpr size_t kFrameBytes = 1920u * 245u;
using Clock = std::chrono::steady_clock;

struct World {
  bool ok = false;
  std::string why;
  std::string dir;
  pid_t window = -1;
  std::vector<uint8_t> frames[2];
};

// The window program beside this benchmark's program in the build tree.
std::string window_exe() {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = 0;
  std::string s(self);
  s = s.substr(0, s.rfind('/'));  // .../bench
  return s.substr(0, s.rfind('/')) + "/sim/window/phone_window";
}

// CPU seconds the window (one thread) has run, from the scheduler's count.
double window_cpu_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long run_ns = 0;
  f >> run_ns;
  return double(run_ns) / 1e9;
}

// CPU seconds of this process, every thread (the board's side among them).
double own_cpu_seconds() {
  struct rusage u;
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

World* g_world = nullptr;

void stop_world() {
  World& w = *g_world;
  if (w.window > 0) {
    ::kill(w.window, SIGTERM);
    ::waitpid(w.window, nullptr, 0);
  }
  sim::window_link_stop();
  std::string rm = "rm -rf " + w.dir;
  (void)!std::system(rm.c_str());
}

World& world() {
  static World* w = [] {
    auto* w = new World;
    char tmpl[] = "/tmp/bench-window-XXXXXX";
    if (!::mkdtemp(tmpl)) return w->why = "temporary folder", w;
    w->dir = tmpl;
    std::string exe = window_exe();
    if (::access(exe.c_str(), X_OK) != 0) return w->why = exe + " was not built", w;
    sim::xdisplay_set_screen("1024x800x24");
    const char* display = xdisplay_name();
    if (!display) return w->why = "Xvfb did not start", w;
    ::setenv("DISPLAY", display, 1);
    if (!sim::window_link_start(w->dir)) return w->why = "the window's socket", w;
    lcd_hal_panel panel = {"KHD270PA", 960, 245, 60, 10, 20, 3, 2, 2};
    lcd_hal_cfg cfg = {LCD_HAL_MODE_ACTIVE, 16, 8, 16};
    if (lcd_hal_init(&panel, &cfg) != 0) return w->why = "raster", w;
    for (int i = 0; i < 2; ++i) {
      w->frames[i].assign(kFrameBytes, 0);
      for (size_t o = 0; o < kFrameBytes; o += 2) w->frames[i][o] = uint8_t(o / 6 * (i + 1));
    }
    lcd_hal_blit(LCD_HAL_BLIT_FRAME, w->frames[0].data());
    w->window = ::fork();
    if (w->window == 0) {
      ::execl(exe.c_str(), exe.c_str(), "--state", w->dir.c_str(), (char*)nullptr);
      ::_exit(127);
    }
    if (!sim::window_link_wait_clients(1, 20000) || !sim::window_link_wait_shown(1, 20000))
      return w->why = "the window did not show", w;
    g_world = w;
    std::atexit(stop_world);
    w->ok = true;
    return w;
  }();
  return *w;
}

}  // namespace

// A flip to a changed frame until the window says it is shown. Flips are a
// frame period (33 ms) apart, as at the window's 30 frames a second.
static void BM_WindowFlipToRepaint(benchmark::State& state) {
  World& w = world();
  if (!w.ok) return state.SkipWithError(w.why.c_str());
  int which = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    which ^= 1;
    uint32_t sent = sim::window_link_sent();
    auto t0 = Clock::now();
    lcd_hal_blit(LCD_HAL_BLIT_FRAME, w.frames[which].data());
    if (!sim::window_link_wait_shown(sent + 1, 5000)) return state.SkipWithError("a frame was not shown");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_WindowFlipToRepaint)->UseManualTime()->Iterations(60);

// `copies` bare copies of a changed frame per iteration (the baselines).
static void bare_copies(benchmark::State& state, int copies) {
  std::vector<uint8_t> a(kFrameBytes, 0xFF), b(kFrameBytes);
  uint8_t c = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < copies; ++i) {
      a[1926] = ++c;
      std::memcpy(b.data(), a.data(), kFrameBytes);
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}

static void BM_WindowFlipToRepaint_Baseline(benchmark::State& state) { bare_copies(state, 1); }
BENCHMARK(BM_WindowFlipToRepaint_Baseline)->UseManualTime()->Iterations(60);

// The window's CPU time in one second of a still LCD (reported as the
// iteration's time), against 30 bare copies of the frame, what merely
// copying each frame of one second at 30 frames a second would cost.
static void BM_WindowStillCpu(benchmark::State& state) {
  World& w = world();
  if (!w.ok) return state.SkipWithError(w.why.c_str());
  double board = 0;
  for (auto _ : state) {
    double c0 = window_cpu_seconds(w.window), b0 = own_cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.SetIterationTime(window_cpu_seconds(w.window) - c0);
    board += own_cpu_seconds() - b0;
  }
  // the board's side of the socket, checking the still picture 30 times a second
  state.counters["board_cpu_s_per_s"] = board / double(state.iterations());
}
BENCHMARK(BM_WindowStillCpu)->UseManualTime()->Iterations(3);

static void BM_WindowStillCpu_Baseline(benchmark::State& state) { bare_copies(state, 30); }
BENCHMARK(BM_WindowStillCpu_Baseline)->UseManualTime()->Iterations(3);
