// The external watchdog on GPIO 51: armed by the first toggle after
// power-on, it resets the board when no toggle came for more than its bound
// (1,600 ms by default), checked every 100 ms.
#include <cstdio>

#include "board_impl.h"
#include "kernel_impl.h"
#include "vx_io.h"
#include "vxworks.h"

namespace sim {
namespace board {

static void watchdog_check(uint64_t gen);
void watchdog_edge_locked(State& s, ns_t now) {
  s.wd_last = now;
  if (!s.wd_armed && !s.wd_fired && s.wd_enabled) {
    s.wd_armed = true;
    uint64_t gen = s.generation;
    s.wd_check = timer_start(100 * kMs, 100 * kMs, [gen] { watchdog_check(gen); });
  }
}
static void watchdog_check(uint64_t gen) {
  State& s = S();
  uint32_t bound = 0;
  {
    std::lock_guard<std::mutex> lk(s.mx);
    if (gen != s.generation || !s.wd_armed || s.wd_fired || !s.wd_enabled) return;
    ns_t now = now_ns();
    if (now - s.wd_last <= (ns_t)s.wd_bound_ms * kMs) return;
    s.wd_fired = true;
    s.wd_armed = false;
    if (s.wd_check) timer_cancel(s.wd_check);
    s.wd_check = 0;
    bound = s.wd_bound_ms;
  }
  char why[96];
  std::snprintf(why, sizeof why, "external watchdog: GPIO 51 did not toggle for more than %u ms", bound);
  board_reset(kResetWatchdog, why);
}
}  // namespace board

using namespace board;

void watchdog_set_bound_ms(uint32_t ms) {
  std::lock_guard<std::mutex> lk(S().mx);
  S().wd_bound_ms = ms ? ms : 1;
}

uint32_t watchdog_bound_ms() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().wd_bound_ms;
}

void watchdog_set_enabled(bool enabled) {
  std::lock_guard<std::mutex> lk(S().mx);
  if (enabled && !S().wd_enabled) S().wd_last = now_ns();  // a fresh bound from now
  if (!enabled && S().wd_armed) {
    // switched off: no checks run until it is on again and the line moves
    if (S().wd_check) timer_cancel(S().wd_check);
    S().wd_check = 0;
    S().wd_armed = false;
  }
  S().wd_enabled = enabled;
}

bool watchdog_armed() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().wd_armed;
}

uint64_t watchdog_toggles() { return gpio_toggles(kWatchdogLine); }
}  // namespace sim
