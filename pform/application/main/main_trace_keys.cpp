// The call manager's trace keys as the platform registered them, and the sink
// through which the call manager takes them (it sits above the platform).
#include <mutex>

#include "pform/application/main/main_mcb.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"

namespace {
QKernelMutex g_mx;
main_cm_trace_keys_sink g_sink = nullptr;
bool g_known = false;
int g_cm = -1, g_iap = -1, g_mirel = -1;
}  // namespace

void main_register_cm_trace_keys(main_cm_trace_keys_sink sink) {
  std::lock_guard<QKernelMutex> lk(g_mx);
  g_sink = sink;
  if (sink && g_known) sink(g_cm, g_iap, g_mirel);
}

void main_set_cm_trace_keys(int cm_key, int iap_key, int mirel_key) {
  std::lock_guard<QKernelMutex> lk(g_mx);
  g_cm = cm_key;
  g_iap = iap_key;
  g_mirel = mirel_key;
  g_known = true;
  if (g_sink) g_sink(g_cm, g_iap, g_mirel);
}
