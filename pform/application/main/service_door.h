// What the platform does with a request for a service of a layer above it
// (the call manager, voice, the network set-up, the GUI toolkit, the boot
// menus, the user-interface unit) before that layer has registered it: the
// request is dropped and counted, and the first drop of each service says so
// on the console.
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

// The table a layer above registered, read by any task without a lock: each
// registration is kept for the life of the program, so a reader holding the
// previous table never sees it go. Until a layer registers, and for every
// entry it leaves null, the not-started stand-in answers.
template <typename T>
class platform_service_table {
 public:
  explicit platform_service_table(const T* not_started) : not_started_(not_started), current_(not_started) {}
  const T& get() const { return *current_.load(std::memory_order_acquire); }
  // Installs what `given` offers in the listed entries (every entry of the
  // table), each null one taking the not-started stand-in; a null `given`
  // unregisters them all.
  template <typename... F>
  void register_entries(const T* given, F T::*... entries) {
    // a table is function pointers only: one left out of the list is an error here
    static_assert(sizeof(T) == sizeof...(F) * sizeof(void (*)()), "every entry of the table is listed");
    T t = *not_started_;
    if (given) ((t.*entries = given->*entries ? given->*entries : not_started_->*entries), ...);
    install(t);
  }

 private:
  void install(const T& table) {
    std::lock_guard<QKernelMutex> lk(mx_);
    kept_.push_back(table);
    current_.store(&kept_.back(), std::memory_order_release);
  }

  const T* const not_started_;
  QKernelMutex mx_;
  std::deque<T> kept_;
  std::atomic<const T*> current_;
};
