// What the platform does with a request for a service of a layer above it
// (the call manager, voice, the network set-up, the GUI toolkit, the boot
// menus) before that layer has registered it: the request is dropped and
// counted, and the first drop of each service says so on the console.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"

// Counts a dropped request of `service` (the name of the function asked
// for) from the group `layer` ("voice", "cm", ...); `layer` and `service`
// are string literals.
void platform_service_dropped(const char* layer, const char* service);
// Requests dropped so far, of every group.
uint32_t platform_services_dropped();

namespace platform_door {
// One entry of a table being registered: what the layer gives, or the
// not-started stand-in where it gives none.
template <typename F>
void take(F& to, F from, F fallback) {
  to = from ? from : fallback;
}
}  // namespace platform_door

// The table a layer above registered, read by any task without a lock: each
// registration is kept for the life of the program, so a reader holding the
// previous table never sees it go.
template <typename T>
class platform_service_table {
 public:
  explicit platform_service_table(const T* not_started) : current_(not_started) {}
  const T& get() const { return *current_.load(std::memory_order_acquire); }
  void install(const T& table) {
    std::lock_guard<QKernelMutex> lk(mx_);
    kept_.push_back(table);
    current_.store(&kept_.back(), std::memory_order_release);
  }

 private:
  QKernelMutex mx_;
  std::deque<T> kept_;
  std::atomic<const T*> current_;
};
