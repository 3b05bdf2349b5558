// The applications' services as they registered them, or counted drops.
#include "cm/xol-cm-base/xol_cm_app.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"

namespace {
// Atomic because the d_ functions also run from copies of the table, outside g_mx.
std::atomic<uint32_t> g_dropped{0};
void d_void() { g_dropped.fetch_add(1); }
void d_int(int) { g_dropped.fetch_add(1); }
int d_ret0() {
  g_dropped.fetch_add(1);
  return 0;
}
uint32_t d_state() {
  g_dropped.fetch_add(1);
  return 0;
}
// A number of 68 or more characters leaves the empty text written first, not a cut one; 67
// characters plus the NUL still fit.
void d_dialnum(char* out, const char* digits) {
  g_dropped.fetch_add(1);
  if (!out) return;
  out[0] = 0;
  if (digits && std::strlen(digits) < (size_t)Q_CM_DIAL_DISPLAY_SIZE) std::strcpy(out, digits);
}
// The initializers are matched to QCmAppServices by position, so the order here must follow the
// struct.
const QCmAppServices kDropped = {d_void, d_void, d_int, d_ret0, d_state, d_ret0, d_dialnum};
QCmAppServices g_table = kDropped;
QKernelMutex g_mx;

template <typename F>
void take(F& into, F from) {
  if (from) into = from;
}
}  // namespace

void q_cm_app_register(const QCmAppServices* s) {
  std::lock_guard<QKernelMutex> lk(g_mx);
  // each application registers its own entries: the others' stay
  if (!s) {
    // Every entry goes back to its counting default; g_dropped keeps its count.
    g_table = kDropped;
    return;
  }
  take(g_table.reset_backlight_state, s->reset_backlight_state);
  take(g_table.net_fail, s->net_fail);
  take(g_table.call_change_aom_soft, s->call_change_aom_soft);
  take(g_table.is_window_registered, s->is_window_registered);
  take(g_table.current_state, s->current_state);
  take(g_table.aom_idle_shown, s->aom_idle_shown);
  take(g_table.divide_dialnum, s->divide_dialnum);
}

QCmAppServices q_cm_app() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  // Handing out a copy lets callers run a service after g_mx is released.
  return g_table;
}

uint32_t q_cm_app_dropped() { return g_dropped.load(); }
