// The start of the network set-up and its door for the layers above.
#include "pform/application/net/net_start.h"

#include <atomic>

#include "pform/application/main/net_services.h"
#include "pform/application/net/dhcp_msg.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/netutl.h"
#include "target/eth.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vx_net.h"

namespace {
// Connects the network layer to its neighbours: upwards through a table of two callbacks, and
// towards the platform and the shell by registering functions at start. g_upper begins as a copy
// of the defaults and net_register_upper fills gaps from them, so callers need no null test. The
// defaults print and count a call instead of failing. net_start sets the station addresses before
// it installs the hooks, and its result is that of eth_hooks_start alone.
std::atomic<uint32_t> g_dropped{0};

void d_start() {
  ++g_dropped;
  vx::printf("[net] no network configuration registered: the link monitor's start is dropped\n");
}
void d_completed() {
  ++g_dropped;
  vx::printf("[net] no network configuration registered: the lease is not reported\n");
}

const net_upper_services kNone = {d_start, d_completed};
net_upper_services g_upper = kNone;

int p_ip(uint32_t* out) { return hwu_get_ip_address(out); }
int p_mac(uint8_t* out) { return hwu_get_mac_address(out); }
uint32_t p_link(int verbose) { return eimLinkConfigShow(verbose); }
}  // namespace

void net_register_upper(const net_upper_services* s) {
  // Starts from the defaults, not from the current table, so a registration replaces the earlier
  // one whole: a second call with one entry set returns the other to its default.
  net_upper_services t = kNone;
  if (s) {
    if (s->app_start_network_config) t.app_start_network_config = s->app_start_network_config;
    if (s->app_completed_network_config) t.app_completed_network_config = s->app_completed_network_config;
  }
  g_upper = t;
}

const net_upper_services& net_upper() { return g_upper; }
uint32_t net_upper_dropped() { return g_dropped; }

int net_start() {
  uint8_t mac[6];
  // the environment's address (or the clone); without one the MACs keep theirs
  if (hwu_get_mac_address(mac) == 0) {
    board_eth_set_station_address(0, mac);
    // The PC unit gets the LAN address with its last byte raised by one, for example 3f to 40; ff
    // wraps to 00 without a carry. showCpmacConfig repeats this sum and must change with it.
    mac[5] = uint8_t(mac[5] + 1);
    board_eth_set_station_address(1, mac);
  }
  vx::arp_conflict_hook_set(eth_ip_conflict_report);
  // The result is only kept for the return; the registrations below happen even when it reports a
  // failure.
  int r = eth_hooks_start();
  platform_net_services t{};
  t.hwu_get_ip_address = p_ip;
  t.hwu_get_mac_address = p_mac;
  t.send_data = send_data;
  t.eimLinkConfigShow = p_link;
  t.clean_conflict_flag = clean_conflict_flag;
  platform_register_net(&t);
  sim::shell_add_symbol("showCpmacConfig", &showCpmacConfig);
  sim::shell_add_symbol("eimLinkConfigShow", &eimLinkConfigShow);
  sim::shell_add_symbol("cpmacPrivFlagChange", &cpmacPrivFlagChange);
  return r;
}
