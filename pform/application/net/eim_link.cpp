// Link status of the Ethernet ports, the LAN-link monitor, and the network
// set-up's registration with the platform.
#include "pform/application/net/eim_link.h"

#include <atomic>

#include "pform/application/main/net_services.h"
#include "pform/application/net/netutl.h"
#include "target/board.h"
#include "vx_io.h"
#include "vxworks.h"

namespace {
// Null until a function is registered; atomic because the registering code and the monitor task
// may touch it concurrently.
std::atomic<void (*)()> g_link_up{nullptr};

// The masks pick one port's bits out of the shared word: 0xC0 with the LAN masks prints up, 100
// Mbit/s, half duplex.
void show_port(const char* name, uint32_t st, uint32_t link, uint32_t fast, uint32_t full) {
  if (!(st & link)) {
    vx::printf("%s port: link down\n", name);
    return;
  }
  vx::printf("%s port: link up, %s, %s duplex\n", name, (st & fast) ? "100 Mbit/s" : "10 Mbit/s",
             (st & full) ? "full" : "half");
}

void monitor_task(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                  intptr_t) {
  // taskDelay counts clock ticks, so a delay of this rate lasts one second.
  int rate = sysClkRateGet();
  while (!(eimLinkConfigShow(0) & 0x80)) taskDelay(rate);
  taskDelay(rate);
  vx::printf("LAN link up\n");
  // Loaded once, so the null test and the call see the same pointer. A function registered after
  // this load is not run by this task, which ends here.
  if (auto fn = g_link_up.load()) fn();
}

int send_frame(const uint8_t* frame, int length) {
  // The test precedes the cast, which would turn a negative length into a huge size.
  return length > 0 ? board_eth_send_frame(frame, (size_t)length) : -1;
}
}  // namespace

uint32_t eimLinkConfigShow(int verbose) {
  uint32_t st = board_eth_port_status();
  if (!verbose) return st;
  show_port("LAN", st, 0x80, 0x40, 0x20);
  show_port("PC", st, 0x8000, 0x4000, 0x2000);
  return 1;
}

void eim_register_link_up(void (*on_link_up)()) { g_link_up.store(on_link_up); }

int EimMonitorTask_create() {
  TASK_ID t = taskSpawn("tCheckeim", 1, 0, 8192, monitor_task);
  // 0 means only that the task was spawned, not that the link is up.
  return t == ERROR || t == 0 ? -1 : 0;
}

void net_register_platform_services() {
  platform_net_services s{};
  s.hwu_get_ip_address = hwu_get_ip_address;
  s.hwu_get_mac_address = hwu_get_mac_address;
  s.send_data = send_frame;
  s.eimLinkConfigShow = eimLinkConfigShow;
  platform_register_net(&s);
}
