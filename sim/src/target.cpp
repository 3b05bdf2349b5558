// What the simulated target keeps as a whole: its state folder and the hooks
// that forget firmware-made objects at a reset.
#include <mutex>
#include <vector>

#include "kernel_impl.h"

namespace sim {
namespace {
std::mutex g_mx;
std::string g_state = "state";
std::vector<std::function<void()>>& hooks() {
  static auto* h = new std::vector<std::function<void()>>;
  return *h;
}
}  // namespace

void set_state_dir(const std::string& dir) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_state = dir;
}

std::string state_dir() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_state;
}

void add_reset_hook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lk(g_mx);
  hooks().push_back(std::move(hook));
}

void run_reset_hooks() {
  std::vector<std::function<void()>> h;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    h = hooks();
  }
  for (auto& f : h) f();
}
}  // namespace sim
