// The DHCP client task DHCT: its queue DHCQ (1 start, 2 general timer, 3
// renewal timer, 0 reset), the state machine from IDLE to BOUND and the
// renew and rebind cycle, the applying of the first lease to the WAN
// interface and the boot environment, and the reboot when a later binding
// brings another address.
#include "pform/application/net/dhcp_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/net/boot_line.h"
#include "common/common-qlib/core/q_bytes.h"
#include "mxp.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/reboot.h"
#include "pform/application/net/dhcp_trace.h"
#include "pform/application/net/net_start.h"
#include "pform/application/net/netutl.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_random.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vx_nat.h"
#include "vx_net.h"
#include "vxworks.h"

// Runs a DHCP client as one task that calls the function of the current state and moves to the
// state it returns. The state functions share the MY_ values, the option table g_table and the
// send and receive buffers: values from a reply go to the MY_ globals, and save_all_inform copies
// them to network_data when the first lease is applied. dhcpc_start wakes the task by posting to
// DHCQ, where its one timer also reports. dhcpc_init must run first, as it creates the task, queue
// and timer.
dhcp_network_data network_data;
dhcp_network_data* gw_network_data = &network_data;

uint32_t MY_IP_Address, MY_Subnet_Mask, MY_ServerInaddr, MY_TftpServerAddr, Call_Server_Addr;
uint32_t MY_Routers[5], MY_TimeServers[5], MY_DnsServers[4];
int NumOfRouters, NumOfTimeServers, NumOfDnsServers;
uint32_t LeaseTime, RenewTime, RebindTime;
int32_t MY_TimeOffset;
char MY_BootFilename[128];
uint32_t ReqSentTime;
// 1 until a lease has been applied to the interface; afterwards DHCP_requesting does not
// reconfigure the interface but reboots when the address differs.
int firstTime = 1;
std::atomic<int> CurrState{0}, PrevState{0};
std::atomic<uint32_t> dhcp_success{0};

namespace {

constexpr uint32_t kQueueEvent = 1;
constexpr uint32_t kBroadcast = 0xFFFFFFFFu;

int g_spy = -1;
int g_spy_level = XSPY_FATAL;
XQID DHCQ = nullptr;
XTMRID GeneralTimer = nullptr;
uint32_t DhcpTimerMsg = 0;
SEM_ID g_ready = nullptr;
DhcpOptTable g_table;
bool g_end = false;  // the socket failed: the task ends
int32_t g_time_delta = 0;
bool g_time_delta_done = false;

typedef int (*StateFn)();

int key() { return dhcpc_spy_key(); }

uint32_t addr_at(const uint8_t* p) {
  uint32_t a;
  std::memcpy(&a, p, 4);
  return a;
}

const char* text_of(uint32_t a, char* buf) { return nwx_inet_ntoa_b(a, buf); }

uint32_t now_ticks() { return tickGet(); }
// The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFB to 5 gives 10
// ticks. The division cuts off the fraction of a second.
long seconds_since(uint32_t t) { return (long)((now_ticks() - t) / (uint32_t)sysClkRateGet()); }

// Reads a queue message; 1 when it carries the expected code.
int WaitForQueMsg(int* result, int expected) {
  for (;;) {
    void* rec = XqWait(DHCQ);
    if (!rec) {
      XevWait(kQueueEvent, -1);
      continue;
    }
    int32_t code = *static_cast<int32_t*>(rec);
    // Posted messages come from malloc in dhcpc_start and dhcpc_reset and are freed here after
    // their code is copied out; the timer's record is static and must not be.
    if (rec != &DhcpTimerMsg) std::free(rec);
    if (code > 3 || code < 0) return 0;
    if (code == expected) {
      if (result) *result = code;
      return 1;
    }
    if (code == 0) continue;
    return 0;
  }
}

void start_timer(uint32_t word, long seconds) {
  // The code goes in before the timer starts, since the timer delivers this very word. Times of
  // zero or less become 1 second, so 0 gives 1000 ms.
  DhcpTimerMsg = word;
  XtmrStart(GeneralTimer, (uint32_t)(seconds > 0 ? seconds : 1) * 1000u, 0);
}

void socket_failed() {
  vx::printf("[DHCPC] openSendSocket() (FATAL) error !!!\n");
  Xspy(key(), XSPY_FATAL, "DHCPC: SOCKET ERROR - REINIT TASK\n");
  // DHCP_task tests this flag after each state function and ends, so the state returned after a
  // socket failure is never entered.
  g_end = true;
}

int addresses(int code, uint32_t* out, int max) {
  int len = 0;
  const uint8_t* v = dhcp_opt(&g_table, code, &len);
  if (!v) return -1;
  // Bytes after the last whole address are ignored: a length of 10 gives 2 addresses. The max
  // keeps the copy within the caller's array.
  int n = len / 4;
  if (n > max) n = max;
  for (int i = 0; i < n; ++i) out[i] = addr_at(v + 4 * i);
  return n;
}

// The boot file: the file field, else option 67; at most 127 characters.
bool take_boot_file() {
  // Offset 108 is the fixed file field of the BOOTP header, 128 bytes long and not sure to hold a
  // terminator, hence the bound of 127. Without a name in either place MY_BootFilename keeps its
  // old value.
  const uint8_t* file = DhcpMsgRecv + 108;
  size_t n = 0;
  while (n < 127 && file[n]) ++n;
  if (n) {
    std::memcpy(MY_BootFilename, file, n);
    MY_BootFilename[n] = 0;
    return true;
  }
  int len = 0;
  const uint8_t* v = dhcp_opt(&g_table, 67, &len);
  if (!v || !len) return false;
  size_t k = (size_t)len < 127 ? (size_t)len : 127;
  std::memcpy(MY_BootFilename, v, k);
  MY_BootFilename[k] = 0;
  return true;
}

// Copies the MY_ values into network_data as one set. DHCP_requesting calls it only for the first
// lease, before change_current_ip and onDhcpcEvConfig read the record.
void save_all_inform() {
  dhcp_network_data& d = network_data;
  d.address = MY_IP_Address;
  d.mask = MY_Subnet_Mask;
  d.router = NumOfRouters > 0 ? MY_Routers[0] : 0;
  d.server = MY_ServerInaddr;
  d.num_dns = (uint32_t)NumOfDnsServers;
  std::memcpy(d.dns, MY_DnsServers, sizeof d.dns);
  d.num_time_servers = (uint8_t)(NumOfTimeServers < 4 ? NumOfTimeServers : 4);
  d.time_offset = MY_TimeOffset;
  std::memcpy(d.time_servers, MY_TimeServers, sizeof d.time_servers);
  d.tftp_server = MY_TftpServerAddr;
  std::memcpy(d.boot_file, MY_BootFilename, sizeof d.boot_file);
  d.call_server = Call_Server_Addr;
}

void network_data_init() { std::memset(&network_data, 0, sizeof network_data); }

void DHCP_restart() {
  ReqSentTime = 0;
  XtmrAbort(GeneralTimer);
  if (dhcpMsgInit(0) != 0) socket_failed();
}

int DHCP_idle() {
  ReqSentTime = 0;
  XtmrAbort(GeneralTimer);
  int r = 0;
  WaitForQueMsg(&r, 1);
  return DHCP_INIT;
}

int DHCP_init() {
  // no translation out of the WAN port while it has no address
  if (DRN48XX_get_network_type() == 1) vx::natPortEnable(0, 0);
  if (dhcpMsgInit(0) != 0) {
    socket_failed();
    return DHCP_INIT;
  }
  reset_current_ip();
  uint8_t mac[6] = {0};
  hwu_get_mac_address(mac);
  int length = mkDhcpDiscoverMsg(mac, DhcpMsgSend);
  // The lease is timed from the DISCOVER, which is earlier than the server's own start, so renewal
  // comes early rather than late.
  ReqSentTime = now_ticks();
  Xspy(key(), XSPY_EVENT, "DHCPC: Sending DHCP-DISCOVER\n");
  send_ifgateway(DhcpMsgSend, length);
  return DHCP_SELECTING;
}

int DHCP_selecting() {
  uint32_t mask = 0;
  setWaitMsgType(DHCPOFFER, &mask);
  if (!waitChkReXmitMsg(DhcpSocket, DhcpMsgRecv, DhcpSocket, DhcpMsgSend, kBroadcast, mask, &g_table, 2, 0)) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: (DISCOVER) waitChkReXmitMsg FAILED\n");
    return DHCP_INIT;
  }
  Xspy(key(), XSPY_EVENT, "DHCPC: Received DHCP-OFFER\n");
  char t[18];
  const uint8_t* v = dhcp_opt(&g_table, 54, nullptr);
  // Option 54 names the server, which later becomes the destination of unicast renewals and of the
  // release. Without it the broadcast address stands in.
  MY_ServerInaddr = v ? addr_at(v) : kBroadcast;
  v = dhcp_opt(&g_table, 51, nullptr);
  LeaseTime = v ? q_be32(v) : 0;
  Xspy(key(), XSPY_EVENT, "DHCPC: Setting (*) GW Leased time : %ld\n", (long)LeaseTime);

  // Offset 16 is yiaddr, the offered address. An offer without one is dropped and the state
  // entered again to wait for another.
  uint32_t yiaddr = addr_at(DhcpMsgRecv + 16);
  if (!yiaddr) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: Missing GW IP address\n");
    return DHCP_SELECTING;
  }
  MY_IP_Address = yiaddr;
  MY_TftpServerAddr = addr_at(DhcpMsgRecv + 20);
  if (!MY_TftpServerAddr) Xspy(key(), XSPY_MINOR, "DHCPC: Missing TFTP IP address\n");
  if (!take_boot_file()) Xspy(key(), XSPY_MINOR, "DHCPC: Missing TFTP Boot file name\n");

  v = dhcp_opt(&g_table, 2, nullptr);
  MY_TimeOffset = v ? (int32_t)q_be32(v) : 0;

  int n = addresses(3, MY_Routers, 5);
  NumOfRouters = n > 0 ? n : 0;
  if (NumOfRouters == 0) {
    network_data.router = 0;
    Xspy(key(), XSPY_MINOR, "DHCPC: Missing Gatway IP address\n");
  }
  v = dhcp_opt(&g_table, 1, nullptr);
  if (v) {
    MY_Subnet_Mask = addr_at(v);
  } else {
    Xspy(key(), XSPY_MINOR, "DHCPC: Missing Subnet Mask address\n");
    MY_Subnet_Mask = dhcp_default_mask(MY_IP_Address, MY_Routers[0], NumOfRouters > 0);
  }
  n = addresses(4, MY_TimeServers, 5);
  NumOfTimeServers = n > 0 ? n : 0;
  if (n < 0) Xspy(key(), XSPY_MINOR, "DHCPC: Missing TOD server address\n");
  n = addresses(6, MY_DnsServers, 4);
  NumOfDnsServers = n > 0 ? n : 0;
  if (n < 0) Xspy(key(), XSPY_MINOR, "DHCPC: Missing DNS IP address\n");
  uint32_t call = 0;
  if (addresses(128, &call, 1) > 0) {
    Call_Server_Addr = call;
    vx::printf("DHCPC: Setting (*) Call Server address to: %s\n", text_of(call, t));
  } else {
    Call_Server_Addr = 0;
    vx::printf("DHCPC: Missing Call Server IP address\n");
  }

  // The REQUEST carries the OFFER's transaction id, so that the server can tie it to its offer.
  uint32_t xid = q_be32(DhcpMsgRecv + 4);
  int length = mkDhcpRequestMsg(DHCP_SELECTING, MY_ServerInaddr, LeaseTime, xid, MY_IP_Address, DhcpMsgSend);
  Xspy(key(), XSPY_EVENT, "DHCPC: Sending DHCP-REQUEST\n");
  send_ifgateway(DhcpMsgSend, length);
  return DHCP_REQUESTING;
}

int DHCP_requesting() {
  uint32_t mask = 0;
  setWaitMsgType(DHCPACK, &mask);
  // Both ACK and NAK go in the mask, so a refusal is taken as an answer and does not pass for
  // silence.
  setWaitMsgType(DHCPNAK, &mask);
  if (!waitChkReXmitMsg(DhcpSocket, DhcpMsgRecv, DhcpSocket, DhcpMsgSend, kBroadcast, mask, &g_table, 10, 0)) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: No response to DHCP-REQUEST message. Move to IDLE state\n");
    // The failures in this state return INIT and so start a new DISCOVER, although the log texts
    // speak of IDLE.
    return DHCP_INIT;
  }
  int type = g_table.opt[53][1];
  if (type == DHCPNAK) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: DHCP-REQUEST-NAK received. Move to IDLE state\n");
    return DHCP_INIT;
  }
  if (type != DHCPACK) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: EXCEPTION while waiting to DHCP-REQUEST-ACK message. Move to IDLE state\n");
    return DHCP_INIT;
  }
  Xspy(key(), XSPY_EVENT, "DHCPC: Received DHCP-REQ-ACK\n");
  const uint8_t* v = dhcp_opt(&g_table, 51, nullptr);
  if (v) LeaseTime = q_be32(v);
  setDhcpInfo(&g_table, DhcpMsgRecv);
  MY_IP_Address = addr_at(DhcpMsgRecv + 16);
  char t[18];
  Xspy(key(), XSPY_EVENT, "DHCPC: Setting GW IP address to: %s\n", text_of(MY_IP_Address, t));

  // The first lease is applied in place. network_data must be complete before change_current_ip
  // reads it, and onDhcpcEvConfig comes last because it lets the rest of the platform go on with
  // the network set up.
  if (firstTime && MY_IP_Address) {
    network_data.address = MY_IP_Address;
    save_all_inform();
    change_current_ip();
    onDhcpcEvConfig(&network_data, 1);
    firstTime = 0;
  } else if (MY_IP_Address != network_data.address) {
    // DHCP_init zeroes network_data.address through reset_current_ip, so after the first lease any
    // nonzero address won by a new DISCOVER differs here and leads to the reboot. The network
    // event goes out first, with 1500 ticks before the reset.
    cm_send_to_network_message(NETWORK_EVENT_DHCP_IP_CHANGED, 0, 0, nullptr);
    vx::printf("[DHCP] : Reboot because of change current ip\n");
    taskDelay(1500);
    app_hw_reset("[DHCP] : Reboot because of change current ip");
  }
  if (dhcpMsgInit(MY_IP_Address) != 0) {
    socket_failed();
    return DHCP_INIT;
  }
  if (take_boot_file())
    Xspy(key(), XSPY_EVENT, "DHCPC: ACK Setting (*) GW TFTP Boot file: %s\n", MY_BootFilename);
  else
    Xspy(key(), XSPY_MINOR, "DHCPC: ACK Missing TFTP Boot file name \n");
  return DHCP_BOUND;
}

int DHCP_bound() {
  long e = seconds_since(ReqSentTime);
  long r = (long)RenewTime - e;
  // With RenewTime 1800 and 5 seconds gone, the timer gets 1795. A renewal time already past gives
  // 1 second instead of zero or less.
  if (r < 1) r = 1;
  long rebind = (long)RebindTime - e;
  if (rebind < (long)RenewTime) rebind = (long)RenewTime;
  Xspy(key(), XSPY_EVENT, "DHCPC: Bound - renew in %ld seconds, rebind in %ld seconds\n", r, rebind);
  start_timer(3, r);
  int res = 0;
  if (WaitForQueMsg(&res, 3)) return DHCP_RENEWING;
  return DHCP_INIT;
}

// What an ACK of a renewal or rebinding changes: the lease and time values
// only; other differences are logged and the interface keeps its address.
void take_renewal_ack(const char* prefix, uint32_t last_send) {
  const uint8_t* v = dhcp_opt(&g_table, 51, nullptr);
  if (v) LeaseTime = q_be32(v);
  setDhcpInfo(&g_table, DhcpMsgRecv);
  // The lease now counts from the request that was answered, and DHCP_bound works out the next
  // renewal from this time.
  ReqSentTime = last_send;
  v = dhcp_opt(&g_table, 2, nullptr);
  if (v) {
    network_data.time_offset = (int32_t)q_be32(v);
  } else {
    network_data.time_offset = 0;
    Xspy(key(), XSPY_MINOR, "DHCPC: %s: Missing UTC Time Offset\n", prefix);
  }
  uint32_t ts[5];
  int n = addresses(4, ts, 5);
  if (n > 0) {
    network_data.num_time_servers = (uint8_t)n;
    std::memcpy(network_data.time_servers, ts, sizeof network_data.time_servers);
  } else {
    network_data.num_time_servers = 0;
    Xspy(key(), XSPY_MINOR, "DHCPC: %s: Missing TOD server address\n", prefix);
  }
  if (addr_at(DhcpMsgRecv + 16) != network_data.address)
    Xspy(key(), XSPY_MAJOR, "DHCPC: %s: Another GW IP address\n", prefix);
  uint32_t siaddr = addr_at(DhcpMsgRecv + 20);
  if (siaddr && siaddr != network_data.tftp_server)
    Xspy(key(), XSPY_MINOR, "DHCPC: %s: Another TFTP server IP address\n", prefix);
  char before[128];
  // take_boot_file overwrites MY_BootFilename, so the old name is kept here for the comparison.
  std::memcpy(before, MY_BootFilename, sizeof before);
  if (!take_boot_file())
    Xspy(key(), XSPY_MINOR, "DHCPC: %s: Missing TFTP Boot file name\n", prefix);
  else if (std::strcmp(before, MY_BootFilename) != 0)
    Xspy(key(), XSPY_MINOR, "DHCPC: %s: Another TFTP configuration filename\n", prefix);
  v = dhcp_opt(&g_table, 1, nullptr);
  if (v && addr_at(v) != network_data.mask) Xspy(key(), XSPY_MINOR, "DHCPC: %s: Another Subnet Mask\n", prefix);
  if (!g_table.opt[3]) Xspy(key(), XSPY_MINOR, "DHCPC: %s: Missing Gatway IP address\n", prefix);
}

// The renewal and rebinding loop: sends until an ACK or NAK or the time is
// out. 1 a reply (in g_table), 0 time out, -1 interrupted.
int renew_loop(long left, bool unicast, uint32_t* last_send) {
  uint32_t mask = 0;
  setWaitMsgType(DHCPACK, &mask);
  setWaitMsgType(DHCPNAK, &mask);
  int t = getNextTimeout(0);
  const char* what = unicast ? "renewing" : "rebinding";
  while (left > 0) {
    uint32_t t0 = now_ticks();
    Xspy(key(), XSPY_EVENT, "DHCPC: Send (%s)\n", what);
    // The length is read back from the message that the caller has built in DhcpMsgSend, so
    // callers need not pass the one they got.
    int length = dhcp_send_length(DhcpMsgSend);
    int sent;
    if (unicast) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(DHCP_SERVER_PORT);
      // Renewal asks only the server that gave the lease; rebinding goes out as the DISCOVER does,
      // so that another server may answer.
      to.sin_addr.s_addr = MY_ServerInaddr;
      sent = vx::sendto(DhcpSocket, DhcpMsgSend, (size_t)length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } else {
      sent = send_ifgateway(DhcpMsgSend, length);
    }
    if (sent >= 0) {
      *last_send = t0;
      if (rcvAndCheckDhcpMsg(DhcpSocket, DhcpMsgRecv, mask, &g_table, t)) return 1;
    } else {
      Xspy(key(), XSPY_MAJOR, "DHCPC: Send (%s) FAILED\n", what);
      // A failed send has no reply to wait for, so the timer fills the same pause before the next
      // try. Another message in that pause can give -1, and the caller then falls back to INIT.
      start_timer(2, t);
      int r = 0;
      if (!WaitForQueMsg(&r, 2)) {
        Xspy(key(), XSPY_MAJOR, "DHCPC: Renewing sendto FAILED timeout interrupted - going to idle state\n");
        return -1;
      }
    }
    t = getNextTimeout(1);
    // The time really spent counts, not the planned wait: with 1350 seconds left, a round of 5
    // leaves 1345.
    left -= seconds_since(t0);
  }
  return 0;
}

int DHCP_renewing() {
  // Built once with a fresh random transaction id; the retries in renew_loop resend the same
  // message.
  int length = mkDhcpRequestMsg(DHCP_RENEWING, MY_ServerInaddr, LeaseTime, (uint32_t)q_vxworks_rand(), MY_IP_Address,
                                DhcpMsgSend);
  (void)length;
  // Renewing may last until RebindTime: with RenewTime 1800 and RebindTime 3150 that is 1350
  // seconds.
  long left = (long)RebindTime - (long)RenewTime;
  Xspy(key(), XSPY_EVENT, "DHCPC: Renewing. Rebinding timeout is %ld\n", left);
  uint32_t last = now_ticks();
  int r = renew_loop(left, true, &last);
  if (r < 0) return DHCP_INIT;
  if (r == 0) {
    Xspy(key(), XSPY_EVENT, "DHCPC: RENEWING: renew timer expired, Start REBINDING\n");
    return DHCP_REBINDING;
  }
  int type = g_table.opt[53][1];
  if (type == DHCPNAK) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: RENEWING: got DHCPNAK. Fall back to IDLE\n");
    return DHCP_INIT;
  }
  if (type != DHCPACK) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: Got Exception while RENEWING - Go IDLE\n");
    return DHCP_INIT;
  }
  Xspy(key(), XSPY_EVENT, "DHCPC: Renewing received ACK response\n");
  take_renewal_ack("Renew", last);
  return DHCP_BOUND;
}

int DHCP_rebinding() {
  if (dhcpMsgInit(0) != 0) {
    socket_failed();
    return DHCP_INIT;
  }
  mkDhcpRequestMsg(DHCP_REBINDING, MY_ServerInaddr, LeaseTime, (uint32_t)q_vxworks_rand(), MY_IP_Address, DhcpMsgSend);
  // The last stretch of the lease: 3600 less 3150 leaves 450 seconds. When it runs out the lease
  // is over and a new DISCOVER follows.
  long left = (long)LeaseTime - (long)RebindTime;
  Xspy(key(), XSPY_EVENT, "DHCPC: REBINDING timeout %ld\n", left);
  uint32_t last = now_ticks();
  int r = renew_loop(left, false, &last);
  if (r < 0) return DHCP_INIT;
  if (r == 0) {
    Xspy(key(), XSPY_EVENT, "DHCPC: REBINDING, Was Reset or Lease time expired. Retry DISCOVER\n");
    DHCP_restart();
    return DHCP_INIT;
  }
  int type = g_table.opt[53][1];
  if (type == DHCPNAK) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: REBINDING: got DHCPNAK. Fall back to IDLE\n");
    return DHCP_INIT;
  }
  if (type != DHCPACK) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: got Exception while REBINDING. Fall back to IDLE\n");
    return DHCP_INIT;
  }
  Xspy(key(), XSPY_EVENT, "DHCPC: Rebinding received ACK response\n");
  take_renewal_ack("Rebind", last);
  return DHCP_BOUND;
}

// Indexed by the state value, so the order must be that of the DHCP_ state constants.
const StateFn Fsm[7] = {DHCP_idle, DHCP_init, DHCP_selecting, DHCP_requesting,
                        DHCP_bound, DHCP_renewing, DHCP_rebinding};

void DHCP_task(intptr_t) {
  // The task exists before its queue and timer, because XqCreate needs the task's id. dhcpc_init
  // gives this semaphore after creating them.
  if (g_ready) semTake(g_ready, WAIT_FOREVER);
  CurrState = PrevState = DHCP_IDLE;
  while (!g_end) {
    int next = Fsm[CurrState]();
    if (g_end) break;
    // 0 is outside the accepted range, so IDLE is entered only at the start; 0 or an unknown value
    // becomes INIT.
    if (next > 0 && next < 7) {
      PrevState = CurrState.load();
      CurrState = next;
    } else {
      Xspy(key(), XSPY_EVENT, "DHCPC: Going INIT_STATE\n");
      CurrState = PrevState = DHCP_INIT;
    }
  }
}

// The addresses of the WAN interface as texts.
void apply_routes_off() {
  // Removes the interface's routes and then the default route through the recorded gateway, so
  // that new settings are not added beside old ones. With no gateway recorded the second step is
  // skipped.
  const char* wan = netutl_wan_interface();
  vx::ifRouteDelete(wan, 0);
  uint32_t old = 0;
  if (netutl_get_gateway(&old) != -1 && old) {
    char t[18];
    vx::routeDelete("0.0.0.0", text_of(old, t));
  }
}

}  // namespace

int dhcpc_spy_key() {
  // Registers on first use; a negative g_spy means not yet registered, and a level set before that
  // waits in g_spy_level.
  if (g_spy < 0) g_spy = gg_spy_table_add_entry("DHCPC", g_spy_level);
  return g_spy;
}
void dhcpc_set_spy_level(int level) {
  g_spy_level = level;
  if (g_spy >= 0) XspySetLevel(g_spy, level);
}

uint32_t dhcp_default_mask(uint32_t address, uint32_t router, bool have_router) {
  // In host order the top bits show the address class: a leading 0 gives 8 mask bits, 10 gives 16,
  // 110 gives 24, and the rest start from 32.
  uint32_t a = ntohl(address);
  uint32_t m;
  if (!(a & 0x80000000u)) m = 0xFF000000u;
  else if ((a >> 30) == 2) m = 0xFFFF0000u;
  else if ((a >> 29) == 6) m = 0xFFFFFF00u;
  else m = 0xFFFFFFFFu;
  if (m == 0xFFFFFFFFu && have_router) {
    uint32_t diff = a ^ ntohl(router);
    if (!diff) m = 0xFFFFFFFFu;
    else {
      m = 0;
      // Keeps the leading bits that address and router share. With 0xF001020A and 0xF0010201 the
      // difference is 0xB, its highest bit is 3, and the mask becomes 0xFFFFFFF0.
      for (int bit = 31; bit >= 0 && !(diff & (1u << bit)); --bit) m |= 1u << bit;
    }
  }
  return htonl(m);
}

void change_current_ip() {
  const char* wan = netutl_wan_interface();
  char addr[18], mask[18], router[18];
  text_of(network_data.address, addr);
  text_of(network_data.mask, mask);
  text_of(network_data.router, router);
  // the interface's kept boot line takes the lease too
  BOOT_PARAMS line{};
  bool kept = TnibootStringToSturct(wan, &line) == 1;
  if (!kept) vx::printf("TniBootStringToStruct Error \n");
  apply_routes_off();
  // The mask goes in before the address, since setting the address creates the network route from
  // the mask in force. The default route follows, as its gateway must be reachable through that
  // network.
  vx::ifMaskSet(wan, mask);
  vx::ifAddrSet(wan, addr);
  if (network_data.router) vx::routeAdd("0.0.0.0", router);
  netutl_set_gateway(network_data.router);
  if (kept) {
    std::snprintf(line.ead, sizeof line.ead, "%s:%08x", addr, (unsigned)ntohl(network_data.mask));
    std::snprintf(line.gad, sizeof line.gad, "%s", router);
  }
  sys_setenv("IPA", addr);
  sys_setenv("SUBNET_MASK", mask);
  sys_setenv("IPA_GATEWAY", router);
  if (app_get_pnp_enable()) {
    // the call server of any DHCP server is taken, as plug-and-play is meant
    // to; only a usable unicast address, and the PBX it names is bound by the
    // call manager's version check and the signed-image check of upgrades
    if (netutl_address_valid(network_data.call_server)) {
      char call[18];
      sys_setenv("SYSTEM_IP", text_of(network_data.call_server, call));
    } else {
      vx::printf("DHCPC: call server address %s not used\n", text_of(network_data.call_server, router));
    }
  }
  // Written back only if the read succeeded; otherwise a nearly empty line would replace the kept
  // one.
  if (kept && TnibootSturctToString(wan, &line) != 1) vx::printf("TniBootStringToStruct Error \n");
}

void reset_current_ip() {
  apply_routes_off();
  vx::ifAddrSet(netutl_wan_interface(), "0.0.0.0");
  vx::routeAdd("0.0.0.0", "0.0.0.0");
  network_data.address = 0;
  sys_setenv("IPA", "192.168.100.30");
}

void onDhcpcEvConfig(dhcp_network_data* rec, int flag) {
  vx::printf("[onDhcpcEvConfig]\n");
  if (rec) {
    char t[18];
    // Only as many entries are written as the lease named, so with one DNS server DNS2 keeps its
    // earlier value.
    if (rec->num_dns >= 1) sys_setenv("DNS1", text_of(rec->dns[0], t));
    if (rec->num_dns >= 2) sys_setenv("DNS2", text_of(rec->dns[1], t));
  }
  if (flag == 0) {
    cm_send_to_network_message(NETWORK_EVENT_IP_CHANGED, 0, 0, nullptr);
    return;
  }
  if (!BOOT_KEY) {
    int tid = taskNameToId("tMVX_TM");
    if (tid != ERROR) taskResume(tid);
  }
  dhcp_success = 1;
  net_upper().app_completed_network_config();
}

int dhcpc_start() {
  auto* m = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  if (m) *m = 1;
  // Once posted, the message belongs to the queue and WaitForQueMsg frees it. If the post fails it
  // is still owned here and is freed here.
  if (!m || XqPost(DHCQ, m) != 0) {
    std::free(m);
    Xspy(key(), XSPY_FATAL, "DHCPC: dhcpc_start(): XqPost Error!\n");
    return 0;
  }
  vx::printf("[BOOTMSG] DHCPC: Activated\n");
  return 1;
}

int dhcpc_reset() {
  auto* m = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  if (m) *m = 0;
  if (!m || XqPost(DHCQ, m) != 0) {
    std::free(m);
    Xspy(key(), XSPY_FATAL, "DHCPC: gw_dhcpReset(): XqPost Error!\n");
    return 0;
  }
  return 1;
}

int dhcpc_release() {
  uint32_t address = MY_IP_Address, server = MY_ServerInaddr;
  if (!address || !server || DhcpSocket < 0 || (CurrState != DHCP_BOUND && CurrState != DHCP_RENEWING &&
                                                CurrState != DHCP_REBINDING)) {
    Xspy(key(), XSPY_EVENT, "DHCPC: no lease to release\n");
    return 0;
  }
  // the client's message as it stands (its hardware address), turned into
  // the release
  uint8_t m[DHCP_BUF_SIZE];
  // Works on a copy, since the client task may be resending DhcpMsgSend at the same time.
  std::memcpy(m, DhcpMsgSend, sizeof m);
  int length = mkDhcpReleaseMsg(server, address, m);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(DHCP_SERVER_PORT);
  to.sin_addr.s_addr = server;
  int sent = vx::sendto(DhcpSocket, m, (size_t)length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (sent < 0) {
    Xspy(key(), XSPY_MAJOR, "DHCPC: Send (release) FAILED\n");
    return 0;
  }
  Xspy(key(), XSPY_EVENT, "DHCPC: lease released\n");
  return 1;
}

// Drops the handles without deleting what they name, so it suits only a start from nothing.
// network_data is not touched; both callers clear it with network_data_init.
void dhcpc_forget() {
  MY_IP_Address = MY_Subnet_Mask = MY_ServerInaddr = MY_TftpServerAddr = Call_Server_Addr = 0;
  std::memset(MY_Routers, 0, sizeof MY_Routers);
  std::memset(MY_TimeServers, 0, sizeof MY_TimeServers);
  std::memset(MY_DnsServers, 0, sizeof MY_DnsServers);
  NumOfRouters = NumOfTimeServers = NumOfDnsServers = 0;
  LeaseTime = RenewTime = RebindTime = 0;
  MY_TimeOffset = 0;
  MY_BootFilename[0] = 0;
  ReqSentTime = 0;
  firstTime = 1;
  CurrState = PrevState = DHCP_IDLE;
  dhcp_success = 0;
  prevTimeout = 4;
  g_end = false;
  DHCQ = nullptr;
  GeneralTimer = nullptr;
  g_ready = nullptr;
  g_spy = -1;
}

namespace {
// A new power-on of the board: no lease, no task, queue, timer or semaphore.
const bool g_reset_hooked = (sim::add_reset_hook([] {
                               dhcpc_forget();
                               network_data_init();
                             }),
                             true);
}  // namespace

int dhcpc_init(int trace_level) {
  dhcpc_forget();
  network_data_init();
  g_spy_level = trace_level;
  g_spy = gg_spy_table_add_entry("DHCPC", trace_level);
  g_ready = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  XTID tid = XtCreate("DHCT", 10, 8192, DHCP_task, 0);
  if (!tid) {
    Xspy(key(), XSPY_FATAL, "DHCPC: Error creating DHCP Client task\n");
    return 0;
  }
  DHCQ = XqCreate("DHCQ", 80, tid, kQueueEvent);
  if (!DHCQ) Xspy(key(), XSPY_FATAL, "DHCPC: Error creating DHCP Client MSG Queue\n");
  GeneralTimer = XtmrCreate(DHCQ, &DhcpTimerMsg);
  if (!GeneralTimer) {
    Xspy(key(), XSPY_FATAL, "DHCPC: Error creating timer for DHCP Client\n");
    return 0;
  }
  DhcpTimerMsg = 2;
  // From here the task may run and find its queue and timer. The start message needs only the
  // queue, so it may be posted before the task reaches IDLE.
  if (g_ready) semGive(g_ready);
  vx::printf("[BOOTMSG] DHCPC: DHCP Client Enabled and Initialized\n");
  if (!dhcpc_start()) Xspy(key(), XSPY_FATAL, "DHCPC: Error to start dhcpc_start()\n");
  return 1;
}

int get_current_dhcp_status() { return CurrState; }

uint32_t gw_dhcpGetRebindTime(uint32_t* out) {
  if (out) *out = RebindTime;
  return RebindTime;
}

int get_NumOfDnsAddr() { return (int)network_data.num_dns; }

void updateDhcpTime(int32_t delta) {
  g_time_delta = delta;
  g_time_delta_done = true;
}
