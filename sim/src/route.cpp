// The simulated IP stack's route table (see vx_route.h): a recorded list of
// (destination, gateway) pairs, nothing applied to the host.
#include "vx_route.h"

#include <arpa/inet.h>

#include <algorithm>
#include <mutex>

#include "sim/route.h"

namespace {
std::mutex g_mx;
std::vector<std::pair<std::string, std::string>> g_routes;

bool dotted(const char* t) {
  in_addr a{};
  return t && ::inet_pton(AF_INET, t, &a) == 1;
}
}  // namespace

namespace vx {
int routeAdd(const char* destination, const char* gateway) {
  if (!dotted(destination) || !dotted(gateway)) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  g_routes.emplace_back(destination, gateway);
  return 0;
}

int routeDelete(const char* destination, const char* gateway) {
  if (!destination || !gateway) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  auto it = std::find(g_routes.begin(), g_routes.end(), std::make_pair(std::string(destination), std::string(gateway)));
  if (it == g_routes.end()) return -1;
  g_routes.erase(it);
  return 0;
}
}  // namespace vx

namespace sim {
std::vector<std::pair<std::string, std::string>> routes() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_routes;
}
void routes_clear() {
  std::lock_guard<std::mutex> lk(g_mx);
  g_routes.clear();
}
}  // namespace sim
