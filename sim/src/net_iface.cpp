// The IP stack's interface table of the simulated target: the addresses the
// firmware gives its interfaces ("esw3", "cpmac0", ...). The target has one
// network interface, so the address given last is the telephone's own.
#include "net_iface.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "sim/eth.h"
#include "sim/sim.h"
#include "vx_net.h"

namespace {
// Keeps the addresses and masks the firmware sets by interface name and, on wired ports, passes
// them and the routes to the host's stack by ioctl. A setter changes the host first and its table
// only if that worked, so the getters do not return a refused value. The table is in host order
// while the ioctls take network order, hence the conversions at each crossing. The sockets use
// g_own through net_loopback_own_address to pick their sender. g_mx guards the table and is
// released around the ioctls.
std::mutex g_mx;
std::map<std::string, uint32_t> g_addr;  // host order
std::map<std::string, uint32_t> g_mask;  // host order
uint32_t g_own = 0;
bool g_hooked = false;

// On wired ports, sets an address or mask on the stack's interface.
bool host_ifreq(unsigned long request, const char* name, uint32_t value_network_order) {
  if (!sim::eth_is_wired()) return true;
  if (!::if_nametoindex(name)) return true;  // not one of the stack's interfaces
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  // The request starts zeroed and snprintf cuts the name to the field, so the kernel sees an ended
  // string.
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", name);
  auto* sin = reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr);
  sin->sin_family = AF_INET;
  sin->sin_addr.s_addr = value_network_order;
  bool ok = ::ioctl(s, request, &ifr) == 0;
  // a mask set before the address is applied with the address
  if (!ok && request == SIOCSIFNETMASK && errno == EADDRNOTAVAIL) ok = true;
  ::close(s);
  return ok;
}

bool host_route(unsigned long request, uint32_t dest, uint32_t gw) {
  // A zero gateway means there is no route to make or remove, and that counts as success.
  if (!sim::eth_is_wired() || gw == 0) return true;
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  rtentry rt{};
  auto* d = reinterpret_cast<sockaddr_in*>(&rt.rt_dst);
  auto* g = reinterpret_cast<sockaddr_in*>(&rt.rt_gateway);
  auto* m = reinterpret_cast<sockaddr_in*>(&rt.rt_genmask);
  d->sin_family = g->sin_family = m->sin_family = AF_INET;
  d->sin_addr.s_addr = dest;
  g->sin_addr.s_addr = gw;
  // A zero destination makes the default route, with mask 0 and no host flag. Any other
  // destination is one single host, with all 32 mask bits set.
  m->sin_addr.s_addr = dest ? 0xFFFFFFFFu : 0;
  rt.rt_flags = RTF_UP | RTF_GATEWAY | (dest ? RTF_HOST : 0);
  bool ok = ::ioctl(s, request, &rt) == 0;
  ::close(s);
  return ok;
}

void hook_reset() {
  bool hook;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    // Both setters call this each time; the flag keeps the hook from being added twice.
    hook = !g_hooked;
    g_hooked = true;
  }
  if (hook)
    sim::add_reset_hook([] {
      std::lock_guard<std::mutex> lk(g_mx);
      g_addr.clear();
      g_mask.clear();
      g_own = 0;
    });
}
}  // namespace

namespace sim {
uint32_t net_loopback_own_address() {
  std::lock_guard<std::mutex> lk(g_mx);
  // An address outside 127 gives 0, and the socket code then leaves the any-address alone.
  return (g_own >> 24) == 127 ? g_own : 0;
}
}  // namespace sim

namespace vx {
int ifAddrSet(const char* name, const char* address) {
  if (!name || !*name || !address) return -1;
  in_addr a{};
  if (::inet_pton(AF_INET, address, &a) != 1) return -1;
  if (!host_ifreq(SIOCSIFADDR, name, a.s_addr)) return -1;
  uint32_t mask = 0;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    auto it = g_mask.find(name);
    if (it != g_mask.end()) mask = htonl(it->second);
  }
  // Linux replaces the mask with the default of the address class when an address is set, so a
  // mask given earlier has to be applied again.
  if (a.s_addr && mask) host_ifreq(SIOCSIFNETMASK, name, mask);
  {
    std::lock_guard<std::mutex> lk(g_mx);
    // The zero address removes the entry, so ifAddrGet then fails. g_own becomes 0 with it.
    if (a.s_addr) g_addr[name] = ntohl(a.s_addr);
    else g_addr.erase(name);
    g_own = ntohl(a.s_addr);
  }
  hook_reset();
  return 0;
}

// The caller's buffer needs 16 bytes. It is left untouched when the interface has no address.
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

int ifMaskSet(const char* name, const char* mask) {
  if (!name || !*name || !mask) return -1;
  in_addr a{};
  if (::inet_pton(AF_INET, mask, &a) != 1) return -1;
  if (!host_ifreq(SIOCSIFNETMASK, name, a.s_addr)) return -1;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    g_mask[name] = ntohl(a.s_addr);
  }
  hook_reset();
  return 0;
}

int ifMaskGet(const char* name, char* mask) {
  if (!name || !mask) return -1;
  uint32_t v;
  {
    std::lock_guard<std::mutex> lk(g_mx);
    auto it = g_mask.find(name);
    if (it == g_mask.end()) return -1;
    v = it->second;
  }
  in_addr a{htonl(v)};
  ::inet_ntop(AF_INET, &a, mask, 16);
  return 0;
}

int routeAdd(const char* destination, const char* gateway) {
  in_addr d{}, g{};
  if (!destination || !gateway || ::inet_pton(AF_INET, destination, &d) != 1 ||
      ::inet_pton(AF_INET, gateway, &g) != 1)
    return -1;
  // Both texts must parse completely before the host is asked; a destination of all zeros selects
  // the default route.
  return host_route(SIOCADDRT, d.s_addr, g.s_addr) ? 0 : -1;
}

int routeDelete(const char* destination, const char* gateway) {
  in_addr d{}, g{};
  if (!destination || !gateway || ::inet_pton(AF_INET, destination, &d) != 1 ||
      ::inet_pton(AF_INET, gateway, &g) != 1)
    return -1;
  return host_route(SIOCDELRT, d.s_addr, g.s_addr) ? 0 : -1;
}

int ifRouteDelete(const char* name, int) {
  // the routes through an interface go with its address on the host's stack
  return name ? 0 : -1;
}
}  // namespace vx
