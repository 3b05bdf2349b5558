// The graphical side of the telephone that key_bench_phone.h starts, for the
// benchmarks that time what reaches the LCD: a task running a callable, the
// display, the LCD task and the APP task started with the call manager's
// registration left idle, and the shown frame read and waited on in real
// time. Once per program, like the telephone itself.
#pragma once
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "key_bench_phone.h"
#include "sim/lcd.h"
#include "sim/volume.h"

namespace app_bench {

// A task running a callable (kept alive for the task's whole run).
inline int spawn_task(const char* name, std::function<void()> fn) {
  auto* f = new std::function<void()>(std::move(fn));
  return taskSpawn(name, 100, 0, 16384,
                   [](intptr_t p, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                      intptr_t) { (*reinterpret_cast<std::function<void()>*>(p))(); },
                   reinterpret_cast<intptr_t>(f));
}

inline int no_regist(QCm*, const uint8_t*, int) { return 1; }

// An empty /configs in the telephone's folder (key_bench::start's `before_main`).
inline bool mount_empty_configs(const std::string& dir) {
  std::string configs = dir + "/configs";
  ::mkdir(configs.c_str(), 0755);
  return sim::volume_mount_host_dir(configs) != nullptr;
}

// The display, the LCD task and the APP task, the registration request
// answered by nothing (the call manager stays idle); true once the window
// manager has a window in front.
inline bool start_app_task() {
  SPI_INIT();
  std::atomic<bool> done{false};
  spawn_task("tDispInit", [&] {
    dispdrv_init(nullptr);
    done = true;
  });
  for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!done) return false;
  lcd_task_init();
  _cm_req_func[Q_KV_CM_REQ_REGIST] = no_regist;
  q_app_init();
  for (int i = 0; i < 2000 && !wm_get_current_window(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return wm_get_current_window() != nullptr;
}

// The pixel at (x, y) of the shown frame as 0xRRGGBB.
inline uint32_t pixel(int x, int y) {
  std::vector<uint8_t> rgb = sim::lcd_snapshot_rgb();
  size_t at = ((size_t)y * sim::LCD_WIDTH + (size_t)x) * 3;
  return (uint32_t)rgb[at] << 16 | (uint32_t)rgb[at + 1] << 8 | rgb[at + 2];
}

// Waits until the shown frame's pixel at (x, y) satisfies `want`; its time,
// or 0 after 2 s.
inline int64_t wait_pixel(int x, int y, const std::function<bool(uint32_t)>& want) {
  uint64_t seen = sim::lcd_frame_wait(0, 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    if (want(pixel(x, y))) return key_bench::now_ns();
    seen = sim::lcd_frame_wait(seen, 20);
  }
  return 0;
}

// The timed loop: each iteration's time is what `one` measured from its
// send to its frame; `ready` starts the telephone (once) and says why not.
inline void run_frames(benchmark::State& state, const std::function<const char*()>& ready,
                       bool (*one)(int64_t*, int64_t*)) {
  if (const char* why = ready()) {
    state.SkipWithError(why);
    return;
  }
  for (auto _ : state) {
    int64_t sent = 0, shown = 0;
    if (!one(&sent, &shown)) {
      state.SkipWithError("no changed frame on the LCD within 2 s");
      return;
    }
    state.SetIterationTime((double)(shown - sent) / 1e9);
  }
}

}  // namespace app_bench
