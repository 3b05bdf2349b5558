// The applications' services as they registered them, or counted drops.
#include "cm/xol-cm-task/xol_cm_app.h"

#include <atomic>
#include <mutex>

namespace {
// Keeps a table of service functions in which a gap is filled by a stub that counts the dropped
// call, so callers need no null test.
std::atomic<uint32_t> g_dropped{0};
void d_void() { g_dropped.fetch_add(1); }
void d_int(int) { g_dropped.fetch_add(1); }
const QCmAppServices kDropped = {d_void, d_void, d_int};
QCmAppServices g_table = kDropped;
std::mutex g_mx;
}  // namespace

void q_cm_app_register(const QCmAppServices* s) {
  std::lock_guard<std::mutex> lk(g_mx);
  // Starting from the stubs makes a new registration replace the old one whole; nothing of the
  // earlier table survives.
  g_table = kDropped;
  if (!s) return;
  if (s->reset_backlight_state) g_table.reset_backlight_state = s->reset_backlight_state;
  if (s->net_fail) g_table.net_fail = s->net_fail;
  if (s->call_change_aom_soft) g_table.call_change_aom_soft = s->call_change_aom_soft;
}

QCmAppServices q_cm_app() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_table;
}

uint32_t q_cm_app_dropped() { return g_dropped.load(); }
