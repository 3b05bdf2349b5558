// The resolver wrappers: the name-server list kept through the resolver's
// parameters, and the look-ups passed through.
#include "pform/application/net/netutl_dns.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "pform/application/net/netutl.h"
#include "target/boot.h"
#include "vx_resolv.h"
#include "vxworks.h"

namespace {

// Maintains an ordered name-server list inside the resolver's own parameters, with this count
// telling how many slots are in use. Adding and removing read the whole parameter block, edit it
// and write it back; the count moves only after the resolver accepts, so the two stay in step.
// nwx_dns_init sets the count to 1, and the next server added goes into slot 1. Look-ups work in
// the caller's buffer.
std::atomic<int> g_servers{0};
// A new power-on: the resolver has no server of ours.
const bool g_reset_hooked = (sim::add_reset_hook([] { g_servers = 0; }), true);

// Given to resolvInit as its debug routine; it discards the messages.
int quiet(const char*) { return 0; }

}  // namespace

int nwx_dns_init(const char* server, const char* default_domain) {
  if (vx::resolvInit(server ? server : "", default_domain ? default_domain : "", quiet) != OK) return 0;
  g_servers = 1;
  return 1;
}

int nwx_add_dns_server(const char* address) {
  int n = g_servers;
  // An address that would fill the slot without room for its terminator is refused, not cut.
  if (!address || n >= vx::RESOLV_MAXNS || std::strlen(address) >= size_t(vx::RESOLV_ADDR_LEN)) return 0;
  vx::RESOLV_PARAMS_S p;
  if (vx::resolvParamsGet(&p) != OK) return 0;
  std::snprintf(p.nameServersAddr[n], vx::RESOLV_ADDR_LEN, "%s", address);
  if (vx::resolvParamsSet(&p) != OK) return 0;  // the count stays as it was
  g_servers = n + 1;
  return 1;
}

int nwx_del_dns_server(const char* address) {
  if (!address) return 0;
  vx::RESOLV_PARAMS_S p;
  if (vx::resolvParamsGet(&p) != OK) return 0;
  int n = g_servers;
  int at = -1;
  for (int i = 0; i < n && i < vx::RESOLV_MAXNS; ++i)
    if (std::strcmp(p.nameServersAddr[i], address) == 0) {
      at = i;
      break;
    }
  if (at < 0) return 0;
  // Closes the gap, then clears from the old last slot on, which would otherwise stay as a
  // duplicate. With three servers and the first removed, slots 1 and 2 move to 0 and 1, and slot 2
  // is zeroed.
  for (int i = at; i + 1 < vx::RESOLV_MAXNS; ++i) std::memcpy(p.nameServersAddr[i], p.nameServersAddr[i + 1], vx::RESOLV_ADDR_LEN);
  for (int i = n - 1; i < vx::RESOLV_MAXNS; ++i)
    if (i >= 0) std::memset(p.nameServersAddr[i], 0, vx::RESOLV_ADDR_LEN);
  if (vx::resolvParamsSet(&p) != OK) return 0;
  g_servers = n - 1;
  return 1;
}

int nwx_dns_server_count() { return g_servers; }

struct hostent* nwx_dns_get_host_by_name(const char* name, char* buf, int buf_len) {
  return vx::resolvGetHostByName(name, buf, buf_len);
}

struct hostent* nwx_dns_get_host_by_addr(const char* address, char* buf, int buf_len) {
  return vx::resolvGetHostByAddr(address, buf, buf_len);
}

char* nwx_inet_ntoa(uint32_t address) {
  // The next call overwrites this text, so two calls within one printf would show the same address
  // twice.
  static char text[18];
  return nwx_inet_ntoa_b(address, text);
}
