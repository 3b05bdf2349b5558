// The network notices: the mailbox "cm-net" receives the network events the
// dispatcher hands on (an address conflict, the connection to the server
// lost, the LAN cable pulled and plugged, a DHCP address change) and shows
// the matching notice; the call manager's request timer reports a PBX that
// does not answer.
#pragma once
#include <cstdint>

#include "app/xol-app-main/xol_app.h"

// Registers "cm-net"; 0.
int q_app_net_handling_init();
int32_t _q_app_net_handling_simple_cb(intptr_t source, intptr_t app, uint32_t code, void* payload, int32_t length);
// "No Response from Server." (called from the call manager's task: the
// notice is shown by the APP task).
void _q_app_cm_ind_net_fail();
// What is up, for the tests: the LAN notice, the conflict, the link error,
// the no-response notice.
struct QAppNetView {
  int lan_notice, ip_dup, net_bind, no_ack, dhcp;
  const char* ip_dup_text;
};
QAppNetView q_app_net_view();
