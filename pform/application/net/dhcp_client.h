// The telephone's own DHCP client: the task DHCT and its state machine
// (IDLE, INIT, SELECTING, REQUESTING, BOUND, RENEWING, REBINDING), the
// values it learns, the lease record it applies to the WAN interface and the
// boot environment, and the hook that completes the network configuration
// at the first binding. A later change of address reboots the telephone.
#pragma once
#include <atomic>
#include <cstdint>

#include "pform/application/net/dhcp_msg.h"

// The lease record, as the client applies it.
struct dhcp_network_data {
  uint32_t address;
  uint32_t mask;
  uint32_t router;
  uint32_t server;
  uint32_t num_dns;
  uint32_t dns[4];
  uint8_t num_time_servers;
  int32_t time_offset;
  uint32_t time_servers[4];
  uint32_t tftp_server;
  char boot_file[128];
  uint32_t call_server;
};
extern dhcp_network_data network_data;
extern dhcp_network_data* gw_network_data;

// Client values (addresses in network order, times in seconds).
extern uint32_t MY_IP_Address, MY_Subnet_Mask, MY_ServerInaddr, MY_TftpServerAddr, Call_Server_Addr;
extern uint32_t MY_Routers[5], MY_TimeServers[5], MY_DnsServers[4];
extern int NumOfRouters, NumOfTimeServers, NumOfDnsServers;
extern uint32_t LeaseTime, RenewTime, RebindTime;
extern int32_t MY_TimeOffset;
extern char MY_BootFilename[128];
extern uint32_t ReqSentTime;
extern int firstTime;
// Atomic: the Ethernet receive hook reads the state while the task writes it.
extern std::atomic<int> CurrState, PrevState;

// Set to 1 by the hook when the first lease is bound; the bring-up polls it.
// Atomic: the bring-up waits on it in another task.
extern std::atomic<uint32_t> dhcp_success;

// Starts the client (once per boot): 1, or 0 when the task or timer cannot be made.
int dhcpc_init(int trace_level);
int dhcpc_start();
int dhcpc_reset();
// Gives the lease back (a DHCPRELEASE to the server that granted it), as
// before a restart; 1 when sent, 0 without a lease.
int dhcpc_release();
// The event hook: DNS servers to DNS1/DNS2; flag 1 completes the network
// configuration, flag 0 posts network event 5.
void onDhcpcEvConfig(dhcp_network_data* record, int flag);
int get_current_dhcp_status();
uint32_t gw_dhcpGetRebindTime(uint32_t* out);
int get_NumOfDnsAddr();
void updateDhcpTime(int32_t delta);

// Applying and clearing the address on the WAN interface.
void change_current_ip();
void reset_current_ip();
// The class mask of an address, narrowed by the first router (network order).
uint32_t dhcp_default_mask(uint32_t address, uint32_t router, bool have_router);
// Stops the task and forgets the client (for a new start in tests and after a reset).
void dhcpc_forget();
