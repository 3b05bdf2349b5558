// The SoC's two 16-bit timers, their reset control and the interrupt lines
// they raise: one interrupt context runs the connected handlers at the
// programmed period on the simulated clock.
#include "board_impl.h"
#include "dsp_model_impl.h"
#include "kernel_impl.h"
#include "vx_io.h"
#include "vxworks.h"

namespace sim {

using namespace board;

bool timer_is_running(int timer) {
  if (timer < 0 || timer > 1) return false;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().timers[timer].running;
}

uint32_t timer_period_us(int timer) {
  if (timer < 0 || timer > 1) return 0;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().timers[timer].period_us;
}

bool int_line_enabled(int line) {
  if (line < 0 || line >= INT_LINES) return false;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().ints[line].enabled;
}

bool int_line_connected(int line) {
  if (line < 0 || line >= INT_LINES) return false;
  std::lock_guard<std::mutex> lk(S().mx);
  // Connected and enabled are independent: a line can have a handler and still deliver nothing
  // until sysHwIntEnable.
  return S().ints[line].handler != nullptr;
}
}  // namespace sim

using namespace sim;
using namespace sim::board;

static int timer_index(uint32_t base) {
  if (base == TIMER0_BASE) return 0;
  if (base == TIMER1_BASE) return 1;
  return -1;
}

// Runs at each expiry. The handler and its argument are copied under the lock and called after it
// is released, because a handler that stops or reprograms a timer takes the same non-recursive
// mutex.
static void timer_fire(int idx, uint64_t gen) {
  State& s = S();
  HwIntHandler h = nullptr;
  intptr_t arg = 0;
  {
    std::lock_guard<std::mutex> lk(s.mx);
    // A board reset advances the generation, so an expiry scheduled before it does nothing to the
    // timers set up since.
    if (gen != s.generation) return;
    Timer& t = s.timers[idx];
    if (!t.running) return;
    // Cleared before the handler runs, so the handler already sees the timer stopped and may start
    // it again.
    if (t.mode == TIMER_MODE_ONESHOT) { t.running = false; t.id = 0; }
    IntLine& l = s.ints[idx == 0 ? INT_LINE_TIMER0 : INT_LINE_TIMER1];
    // An expiry on a disabled or unconnected line is lost, not held pending; a periodic timer
    // keeps running.
    if (l.enabled && l.handler) { h = l.handler; arg = l.arg; }
  }
  if (h) h(arg);
}

// The caller holds the state's mutex. An id of 0 means nothing is scheduled, so stopping twice is
// harmless.
static void timer_stop_locked(Timer& t) {
  if (t.id) timer_cancel(t.id);
  t.id = 0;
  t.running = false;
}

// Any earlier schedule is cancelled first, so the full period counts from now. A period of 1,000
// us becomes 1,000,000 ns; a repeat interval of 0 makes it fire once.
static void timer_run_locked(State& s, int idx) {
  Timer& t = s.timers[idx];
  timer_stop_locked(t);
  ns_t p = (ns_t)t.period_us * 1000ull;
  uint64_t gen = s.generation;
  t.id = timer_start(p, t.mode == TIMER_MODE_PERIODIC ? p : 0, [idx, gen] { timer_fire(idx, gen); });
  t.running = true;
}

int tnetv1050_reset_ctrl(int module, int out_of_reset) {
  int idx = module == RESET_MODULE_TIMER0 ? 0 : module == RESET_MODULE_TIMER1 ? 1 : -1;
  if (idx < 0) {
    // other modules: recorded only; line 20 also reaches the DSP model
    {
      std::lock_guard<std::mutex> lk(S().mx);
      uint32_t& w = S().plain[RESET_CTRL_REG];
      // One bit per module: releasing module 5 sets 0x20. The range check also keeps the shift
      // within 32 bits.
      if (module >= 0 && module < 32) w = out_of_reset ? (w | (1u << module)) : (w & ~(1u << module));
    }
    if (module == 20) dsp_model_reset_line(out_of_reset);
    return module >= 0 && module < 32 ? 0 : -1;
  }
  std::lock_guard<std::mutex> lk(S().mx);
  Timer& t = S().timers[idx];
  if (!out_of_reset) {
    // Stopped before the timer is overwritten, since the id needed to cancel the schedule would be
    // lost with it.
    timer_stop_locked(t);
    t = Timer{};
    t.in_reset = true;
  } else {
    t.in_reset = false;
  }
  return 0;
}

int timer16_set_params(uint32_t base, uint32_t bus_freq_hz, int mode, uint32_t period_us) {
  int idx = timer_index(base);
  if (idx < 0 || bus_freq_hz == 0 || period_us == 0) return -1;
  if (mode != TIMER_MODE_ONESHOT && mode != TIMER_MODE_PERIODIC) return -1;
  // a 16-bit count with a prescaler of at most 65,536
  uint64_t counts = (uint64_t)bus_freq_hz * period_us / 1000000ull;
  // The count only validates the request; the simulated delay comes from period_us. At 125 MHz,
  // 1,000 us is 125,000 counts and the longest period is about 34 s; 1,000 Hz with 500 us rounds
  // down to 0 and is refused.
  if (counts == 0 || counts > 65535ull * 65536ull) return -1;
  State& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  Timer& t = s.timers[idx];
  if (t.in_reset) return -1;
  t.programmed = true;
  t.mode = mode;
  t.period_us = period_us;
  // A running timer restarts at once with the new values; a stopped one waits for timer16_ctrl.
  if (t.running) timer_run_locked(s, idx);
  return 0;
}

int timer16_ctrl(uint32_t base, int start) {
  int idx = timer_index(base);
  if (idx < 0) return -1;
  State& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  Timer& t = s.timers[idx];
  // Stopping succeeds even when the timer is idle, unprogrammed or in reset; only starting has
  // preconditions.
  if (!start) { timer_stop_locked(t); return 0; }
  if (!t.programmed || t.in_reset) return -1;
  timer_run_locked(s, idx);
  return 0;
}

uint32_t tnetv1050_vbus_freq_get() { return 125000000u; }

int sysHwIntConnect(int line, HwIntHandler handler, intptr_t arg) {
  if (line < 0 || line >= INT_LINES) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  S().ints[line].handler = handler;
  S().ints[line].arg = arg;
  return 0;
}

int sysHwIntEnable(int line) {
  if (line < 0 || line >= INT_LINES) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  S().ints[line].enabled = true;
  return 0;
}

int sysHwIntDisable(int line) {
  if (line < 0 || line >= INT_LINES) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  // The handler stays connected, so enabling the line again resumes delivery without a new
  // sysHwIntConnect.
  S().ints[line].enabled = false;
  return 0;
}
