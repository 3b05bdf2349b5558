// The IP stack's interface table of the simulated target: the addresses the
// firmware gives its interfaces ("esw3", "cpmac0", ...). The target has one
// network interface, so the address given last is the telephone's own.
#include "net_iface.h"

#include <arpa/inet.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "sim/sim.h"
#include "vx_net.h"

namespace {
std::mutex g_mx;
std::map<std::string, uint32_t> g_addr;  // host order
uint32_t g_own = 0;
bool g_hooked = false;
}  // namespace

namespace sim {
uint32_t net_loopback_own_address() {
  std::lock_guard<std::mutex> lk(g_mx);
  return (g_own >> 24) == 127 ? g_own : 0;
}
}  // namespace sim

namespace vx {
int ifAddrSet(const char* name, const char* address) {
  if (!name || !*name || !address) return -1;
  in_addr a{};
  if (::inet_pton(AF_INET, address, &a) != 1) return -1;
  bool hook = false;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    g_addr[name] = ntohl(a.s_addr);
    g_own = ntohl(a.s_addr);
    hook = !g_hooked;
    g_hooked = true;
  }
  if (hook)
    sim::add_reset_hook([] {
      std::lock_guard<std::mutex> lk(g_mx);
      g_addr.clear();
      g_own = 0;
    });
  return 0;
}

int ifAddrGet(const char* name, char* address) {
  if (!name || !address) return -1;
  uint32_t v;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    auto it = g_addr.find(name);
    if (it == g_addr.end()) return -1;
    v = it->second;
  }
  in_addr a{htonl(v)};
  ::inet_ntop(AF_INET, &a, address, 16);
  return 0;
}
}  // namespace vx
