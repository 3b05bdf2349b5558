// The entry that feeds arbitrary bytes to the PC port's DHCP server as one
// request read from its socket on port 67: the option walk, the client's key
// and requested address, the seen-PC check, and the offer, acknowledgement,
// NAK or release it leads to. The lease table starts empty for each input,
// and the PC named in the request counts as seen on the PC port (so most
// inputs pass that check). The libFuzzer target and the replay of the
// committed corpus call it; the caller has started the storage of a fresh
// telephone (receive_world_start) and the server (dhcps_world_start).
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/net/dhcp_server.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/prov/appconfig.h"
#include "sim/sim.h"
#include "vxworks.h"

namespace fuzz_entry {

// Runs fn in a task of its own (the server takes its table's semaphore) and
// lets the tasks settle until it has ended.
inline void dhcps_in_task(const std::function<void()>& fn) {
  static std::function<void()> g_fn;
  static std::atomic<bool> g_done{false};
  g_fn = fn;
  g_done = false;
  auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                  intptr_t) {
    g_fn();
    g_done = true;
  };
  taskSpawn("fuzzdhs", 100, 0, 16384, entry);
  for (int i = 0; i < 1000 && !g_done; ++i) sim::settle();
}

// The NAT network type with the record's pool and two DNS servers, and the
// server started. True when it runs.
inline bool dhcps_world_start() {
  DRN48XX_set_network_type(1);
  appConfigRestore();
  sys_setenv("DNS1", "10.0.0.1");
  sys_setenv("DNS2", "10.0.0.2");
  mac_list_alldelete();
  dhcpEnabled = 1;
  dhcpActive = 0;
  int r = 0;
  dhcps_in_task([&] { r = gw_dhcpsInit(nullptr) && gw_dhcpsActivate(); });
  return r == 1;
}

// 0 when everything held.
inline int dhcps_request_one(const uint8_t* data, size_t size) {
  size_t n = size < size_t(DHCPS_BUF) ? size : size_t(DHCPS_BUF);
  std::unique_ptr<uint8_t[]> buf(new uint8_t[DHCPS_BUF]());
  if (n) std::memcpy(buf.get(), data, n);
  mac_list_alldelete();
  if (n >= 34) mac_list_addone(buf.get() + 28);
  int r = -1;
  dhcps_in_task([&] {
    dhcps_ClearLeaseTable();
    r = dhcps_handle(buf.get(), int(n));
  });
  int bad = 0;
  if (r < 0 || r > DHCPS_BUF) ++bad;
  if (r > 0 && (r < DHCPS_REPLY_MIN || buf[0] != 2)) ++bad;
  mac_list_alldelete();
  return bad;
}

}  // namespace fuzz_entry
