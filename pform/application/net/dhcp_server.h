// The PC port's own DHCP server in the NAT network type: one socket on port
// 67, the task DHST answering DISCOVER, REQUEST and RELEASE from the PCs the
// PC-side controller has seen, the task DHSC ageing the lease table, and the
// replies sent as broadcast frames on "cpmac" unit 1. The pool is
// 192.168.100.2 to .200 behind the server and router 192.168.100.1/24, with
// reservations from the configuration record.
#pragma once
#include <cstdint>

constexpr int DHCPS_TABLE_ROOM = 254;
constexpr int DHCPS_KEY_MAX = 16;
constexpr uint32_t DHCPS_LEASE_SECONDS = 259200;  // three days, as offered
constexpr int DHCPS_CLEANUP_SECONDS = 40;
constexpr int DHCPS_REPLY_MIN = 300;

enum : uint16_t { DHCPS_FREE = 0, DHCPS_PEND = 1, DHCPS_IN_USE = 2 };
enum : int { DHCPS_INITIALIZING = 1, DHCPS_ACTIVE = 3, DHCPS_SUSPENDED = 4, DHCPS_SHUTDOWN = 5 };

struct dhcps_lease {
  uint32_t address;                 // network order
  uint8_t client_id[DHCPS_KEY_MAX];
  uint8_t hw[DHCPS_KEY_MAX];
  uint16_t state;
  uint8_t client_id_len;
  uint8_t hw_len;
  uint8_t reserved;
  uint32_t expires;                 // tick at which an acknowledged lease ends
  bool acked;                       // the client took the lease with a REQUEST
};

extern dhcps_lease dhcpsLeaseTab[DHCPS_TABLE_ROOM];
extern int dhcpEnabled, dhcpActive, dhcpsState, dhcpsDebug;

// Start-up: 1 (also when disabled), or 0 when the socket, a task or the timer fails.
int gw_dhcpsInit(void* main_control_block);
int gw_dhcpsActivate();
int gw_dhcpsSuspend();
int gw_dhcpsGetActiveState(int* out);
int gw_dhcpsGetEnableFlag(int* out);
void gw_dhcpsSetEnableFlag(int flag);
const char* gw_dhcpsGetDhcpsStatusString();
void gw_dhcpsPrintDhcpsStatus();
void gw_dhcpsPrintDhcpsTable();
int get_max_cpes();
void dhcps_ClearLeaseTable();
// The reservation of an address: its MAC into mac_out; 1, else 0.
int search_was_reserved(uint32_t address, uint8_t* mac_out);

// One received message handled (the server loop's step, also for tests):
// `buf` holds `length` bytes and has room for DHCPS_BUF bytes. The reply's
// length (0 when none); the reply is built in `buf`.
constexpr int DHCPS_BUF = 2048;
int dhcps_handle(uint8_t* buf, int length);
// The ageing step of the cleanup task.
void gw_dhcpsCleanup();
// The reply as a broadcast frame on the PC-side controller (NAT type only).
int dhcps_send_if_cmci(const uint8_t* message, int length);
