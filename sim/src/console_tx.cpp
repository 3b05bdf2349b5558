// The console UART's transmit hook: every byte the console sends reaches the
// firmware's hook, in the sending task's context, as the transmit interrupt
// would hand it over.
#include <atomic>
#include <mutex>

#include "sim/sim.h"
#include "target/console.h"

namespace {
std::atomic<void (*)(char)> g_hook{nullptr};
std::once_flag g_once;
}  // namespace

void sysConsoleTxHookSet(void (*hook)(char c)) {
  g_hook.store(hook);
  std::call_once(g_once, [] {
    sim::console_add_hook([](const char* data, size_t n) {
      if (auto h = g_hook.load())
        for (size_t i = 0; i < n; ++i) h(data[i]);
    });
  });
}
