// Counting the requests the platform drops while the layer above that
// serves them has not registered yet; one console note per service.
#include "pform/application/main/service_door.h"

#include <atomic>
#include <mutex>

#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "vx_io.h"

namespace {
std::atomic<uint32_t> g_dropped{0};
}

void platform_service_dropped(const char* layer, const char* service) {
  g_dropped.fetch_add(1);
  static QKernelMutex mx;
  static const char* noted[64];
  static int count = 0;
  std::lock_guard<QKernelMutex> lk(mx);
  for (int i = 0; i < count; ++i)
    if (noted[i] == service) return;
  if (count < 64) noted[count++] = service;
  vx::printf("[SM] %s service %s not started: request dropped\n", layer, service);
}

uint32_t platform_services_dropped() { return g_dropped.load(); }
