// The PC port's DHCP server: lease table, the server loop and its handlers,
// the replies as broadcast frames on the PC-side controller, and the ageing.
// A lease a PC took with a REQUEST lasts the lease time offered; an offer
// that no REQUEST follows is freed after two ageing periods. Every read of a
// received message stays inside the bytes received.
#include "pform/application/net/dhcp_server.h"

#include <cstdio>
#include <cstring>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/net/boot_line.h"
#include "bsp/net/sys_enet.h"
#include "mxp.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/netutl.h"
#include "pform/application/prov/appconfig.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

// Answers DHCP requests from PCs out of a fixed table of addresses. gw_dhcpsInit opens the socket,
// starts two tasks and fills the table, but leaves the server suspended until gw_dhcpsActivate.
// One task receives into a buffer, dhcps_handle turns the request into its reply in that same
// buffer, and dhcps_send_if_cmci wraps it into a broadcast frame. The other task ages the table on
// a timer. Handling, ageing and clearing change leases under dhcpsLeaseTabSem, while dhcpsState
// and dhcpEnabled decide whether packets are answered at all.
dhcps_lease dhcpsLeaseTab[DHCPS_TABLE_ROOM];
int dhcpEnabled = 1, dhcpActive = 0, dhcpsState = DHCPS_INITIALIZING, dhcpsDebug = 0;

namespace {

const uint8_t kServer[4] = {192, 168, 100, 1};
const uint8_t kMask[4] = {255, 255, 255, 0};
// Sent in option 51. process_request times the expiry with DHCPS_LEASE_SECONDS, so both must state
// the same duration.
const uint8_t kLease[4] = {0x00, 0x03, 0xF4, 0x80};  // 259,200 s
const uint8_t kCookie[4] = {0x63, 0x82, 0x53, 0x63};
constexpr int kOptionsEnd = 490;  // the walk stops here, or at the end of what was received

// Kept in network order, ready to be copied into replies.
uint32_t g_server = 0, g_mask = 0, g_dns[2] = {0, 0};
int g_sock = -1;
SEM_ID dhcpsLeaseTabSem = nullptr;
SEM_ID g_ready = nullptr;
XQID g_tbl_q = nullptr;
XTMRID g_tbl_timer = nullptr;
uint32_t g_tbl_word = 1;
uint8_t g_frame[1520];  // the server's own frame buffer
uint8_t g_rx[DHCPS_BUF];

void logd(const char* text) { vx::printf("%s\n", text); }

uint32_t addr4(const uint8_t* b) {
  // The copy avoids an unaligned read and leaves the address in network order.
  uint32_t a;
  std::memcpy(&a, b, 4);
  return a;
}

void put16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

void forget_keys(dhcps_lease& e) {
  e.state = DHCPS_FREE;
  std::memset(e.client_id, 0, sizeof e.client_id);
  e.client_id_len = 0;
  e.acked = false;
  e.expires = 0;
  // A reserved entry keeps its MAC, so the address remains tied to that PC after its lease ends.
  // Its length is put back to 6, since take_key may have stored a longer hardware address. The IP
  // address is never cleared.
  if (!e.reserved) {
    std::memset(e.hw, 0, sizeof e.hw);
    e.hw_len = 0;
  } else {
    e.hw_len = 6;
  }
}

// The client's key: its client identifier when it sent one, else chaddr.
struct Key {
  uint8_t bytes[DHCPS_KEY_MAX];
  uint8_t len;
  bool by_id;
};

bool key_is(const dhcps_lease& e, const Key& k) {
  // A client that sends an identifier is matched by it alone, and an entry taken with an
  // identifier never matches by MAC. Both lengths must agree, so an empty entry does not match a
  // client.
  if (k.by_id) return e.client_id_len == k.len && std::memcmp(e.client_id, k.bytes, k.len) == 0;
  return e.client_id_len == 0 && e.hw_len == k.len && std::memcmp(e.hw, k.bytes, k.len) == 0;
}

void take_key(dhcps_lease& e, const Key& k, const uint8_t* hw, uint8_t hw_len) {
  std::memset(e.client_id, 0, sizeof e.client_id);
  e.client_id_len = 0;
  if (k.by_id) {
    std::memcpy(e.client_id, k.bytes, k.len);
    e.client_id_len = k.len;
  }
  // The hardware address is stored even when the identifier is the key, because the table print
  // shows both.
  std::memcpy(e.hw, hw, hw_len);
  e.hw_len = hw_len;
}

int pool_size() { return get_max_cpes(); }

// Picks an entry in falling order of claim: the reservation for this MAC, the client's present
// entry, the address it asks for, then the first free one. Each later search runs only while
// nothing is picked. Returns the reply type, or 0 for no answer when the table is full.
int process_discover(uint8_t* m, const Key& k, const uint8_t* hw, uint8_t hw_len, bool have_req, uint32_t req) {
  int n = pool_size();
  int pick = -1;
  for (int i = 0; i < n && pick < 0; ++i) {
    const dhcps_lease& e = dhcpsLeaseTab[i];
    // Reservations are compared by MAC even if the client sent an identifier. The length tests
    // keep the comparison within what the client supplied.
    if (e.reserved && e.hw_len && e.hw_len <= hw_len && std::memcmp(e.hw, hw, e.hw_len) == 0) pick = i;
  }
  for (int i = 0; i < n && pick < 0; ++i)
    if (dhcpsLeaseTab[i].state != DHCPS_FREE && key_is(dhcpsLeaseTab[i], k)) pick = i;
  if (pick < 0 && have_req)
    for (int i = 0; i < n && pick < 0; ++i)
      if (dhcpsLeaseTab[i].address == req && dhcpsLeaseTab[i].state == DHCPS_FREE && !dhcpsLeaseTab[i].reserved)
        pick = i;
  for (int i = 0; i < n && pick < 0; ++i)
    if (dhcpsLeaseTab[i].state == DHCPS_FREE && !dhcpsLeaseTab[i].reserved) pick = i;
  if (pick < 0) {
    logd("DHCPS: Lease table full. No more addresses to offer");
    return 0;
  }
  dhcps_lease& e = dhcpsLeaseTab[pick];
  // A client that starts over while its lease still runs keeps acked and its expiry time; only a
  // newly taken entry begins as a mere offer.
  if (e.state == DHCPS_FREE) e.acked = false;
  e.state = DHCPS_IN_USE;
  take_key(e, k, hw, hw_len);
  // Offset 16 is yiaddr, the address handed to the client.
  std::memcpy(m + 16, &e.address, 4);
  return 2;  // OFFER
}

// Confirms an address only if the same client's entry holds it. The address comes from ciaddr when
// renewing, or from option 50 after an offer.
int process_request(uint8_t* m, const Key& k, bool have_req, uint32_t req) {
  uint32_t ciaddr = addr4(m + 12);
  for (int i = 0; i < pool_size(); ++i) {
    dhcps_lease& e = dhcpsLeaseTab[i];
    if (!key_is(e, k)) continue;
    if (e.address != ciaddr && !(have_req && e.address == req)) continue;
    std::memcpy(m + 16, &e.address, 4);
    e.state = DHCPS_IN_USE;
    e.acked = true;
    // Each accepted REQUEST sets a new end, so a renewal extends the lease.
    e.expires = tickGet() + DHCPS_LEASE_SECONDS * (uint32_t)sysClkRateGet();
    return 5;  // ACK
  }
  return 6;  // NAK, yiaddr as the client sent it
}

// A RELEASE gets no reply. The first entry with the client's key is freed, and a reservation on it
// survives.
void process_release(const Key& k) {
  for (int i = 0; i < pool_size(); ++i)
    if (key_is(dhcpsLeaseTab[i], k)) {
      forget_keys(dhcpsLeaseTab[i]);
      return;
    }
}

void constr_reply(uint8_t* m, int type) {
  // Op becomes 2 for a reply; transaction id, flags and chaddr stay as received, which lets the
  // client recognise the answer.
  m[0] = 2;
  std::memcpy(m + 236, kCookie, 4);
  uint8_t* o = m + 240;
  *o++ = 53; *o++ = 1; *o++ = (uint8_t)type;
  *o++ = 54; *o++ = 4; std::memcpy(o, kServer, 4); o += 4;
  *o++ = 1; *o++ = 4; std::memcpy(o, kMask, 4); o += 4;
  *o++ = 51; *o++ = 4; std::memcpy(o, kLease, 4); o += 4;
  *o++ = 6; *o++ = 8; std::memcpy(o, &g_dns[0], 4); std::memcpy(o + 4, &g_dns[1], 4); o += 8;
  *o++ = 3; *o++ = 4; std::memcpy(o, kServer, 4); o += 4;
  *o++ = 255;
  // The options end at offset 278, and DHCPS_REPLY_MIN must not be smaller or this size would
  // wrap. Bytes of a longer request beyond it remain, but lie behind the end mark.
  std::memset(o, 0, (size_t)(m + DHCPS_REPLY_MIN - o));
}

bool chk_mac_and_port(const uint8_t* hw, uint8_t hw_len) {
  // Serves a client only in network type 1 and only if its six-byte MAC is in the list; every
  // other request goes unanswered.
  if (DRN48XX_get_network_type() != 1 || hw_len < 6) return false;
  return mac_list_is_exist(hw) != 0;
}

void loop_entry(intptr_t) {
  // Held until gw_dhcpsInit has filled the table, so no packet is handled against a half-built
  // one.
  semTake(g_ready, WAIT_FOREVER);
  for (;;) {
    std::memset(g_rx, 0, sizeof g_rx);
    int n = vx::recvfrom(g_sock, g_rx, DHCPS_BUF, 0, nullptr, nullptr);
    // A receive error ends the task for good; only another gw_dhcpsInit creates a new one.
    if (n < 0) {
      logd("DHCPS: recvfrom() error");
      return;
    }
    int r = dhcps_handle(g_rx, n);
    if (r > 0) {
      if (dhcps_send_if_cmci(g_rx, r) < 0) logd("DHCPS: Error in send_if_cmci()");
      else logd("DHCPS: Sent response message");
    }
  }
}

void clean_entry(intptr_t) {
  semTake(g_ready, WAIT_FOREVER);
  for (;;) {
    if (!(XevWait(1, -1) & 1)) continue;
    // Empties the queue first, so several timer messages that piled up cause one sweep rather than
    // ageing offers several times in a row.
    while (XqWait(g_tbl_q)) {
    }
    gw_dhcpsCleanup();
  }
}

void print_msg(const uint8_t* m, int length) {
  char a[4][18];
  // The four addresses ciaddr, yiaddr, siaddr and giaddr lie one after another from offset 12. The
  // caller must have checked that at least 240 bytes arrived.
  for (int i = 0; i < 4; ++i) nwx_inet_ntoa_b(addr4(m + 12 + 4 * i), a[i]);
  vx::printf("\n----------------------------------------");
  vx::printf("\n Message type : %x", m[0]);
  vx::printf("\n Hardware address type : %x", m[1]);
  vx::printf("\n Hardware address length: %x", m[2]);
  vx::printf("\n Hops: %x", m[3]);
  vx::printf("\n transaction id: %x", (unsigned)(m[4] << 24 | m[5] << 16 | m[6] << 8 | m[7]));
  vx::printf("\n elapssed time in sec: %x", (unsigned)(m[8] << 8 | m[9]));
  vx::printf("\n flags: %x", (unsigned)(m[10] << 8 | m[11]));
  vx::printf("\n ciaddr: %s", a[0]);
  vx::printf("\n yiaddr: %s", a[1]);
  vx::printf("\n siaddr: %s", a[2]);
  vx::printf("\n giaddr: %s", a[3]);
  vx::printf("\n chaddr: ");
  int hl = m[2] < 16 ? m[2] : 16;
  for (int i = 0; i < hl; ++i) vx::printf(" %02x", m[28 + i]);
  int end = length < kOptionsEnd ? length : kOptionsEnd;
  for (int i = 240; i < end;) {
    if (m[i] == 0) { ++i; continue; }
    if (m[i] == 255 || i + 1 >= end || i + 2 + m[i + 1] > end) break;
    vx::printf("\n Option Type:%d Length: %d Value:", m[i], m[i + 1]);
    for (int k = 0; k < m[i + 1]; ++k) vx::printf(" %02x", m[i + 2 + k]);
    i += 2 + m[i + 1];
  }
  vx::printf("\n----------------------------------------\n");
}

}  // namespace

int get_max_cpes() {
  int first = 2, last = 200;  // the last octets of 192.168.100.2 and .200
  // Both ends count, which gives 199 entries. dhcpsLeaseTab must have room for that many, since
  // the loops over the pool rely on this number.
  int n = last - first + 1;
  return n < 1 ? 1 : n;
}

int search_was_reserved(uint32_t address, uint8_t* mac_out) {
  gw_config_record* rec = appConfig_get_config_record();
  if (!rec) return 0;
  for (int i = 0; i < GW_DHCP_RESERVATIONS; ++i) {
    const GwDhcpReservation& r = rec->dhcp[i];
    if (!r.in_use) continue;
    // The record's text may fill its field without a terminator, so it is copied into a buffer one
    // byte longer. The same is done for the 12 MAC digits.
    char ip[17] = {0};
    std::memcpy(ip, r.ip, 16);
    // inet_addr yields network order, so the address passed in must be in network order too.
    if (vx::inet_addr(ip) != address) continue;
    char mac[13] = {0};
    std::memcpy(mac, r.mac, 12);
    uint8_t m[6] = {0};
    sysEnetAddr2Cvt(m, mac);
    // Written only on a match; when 0 is returned the caller's buffer is untouched.
    if (mac_out) std::memcpy(mac_out, m, 6);
    vx::printf("DHCPS: Reserved: ip=%s, mac=%02x%02x%02x%02x%02x%02x\n", ip, m[0], m[1], m[2], m[3], m[4], m[5]);
    return 1;
  }
  return 0;
}

void dhcps_ClearLeaseTable() {
  // Ends every lease but keeps addresses and reservations. It takes no lock itself, so once the
  // tasks run the caller must hold dhcpsLeaseTabSem.
  for (auto& e : dhcpsLeaseTab) forget_keys(e);
}

namespace {
// A new power-on of the board: no lease, and the socket, tasks, semaphores,
// queue and timer of the last run are gone with it.
const bool g_reset_hooked = (sim::add_reset_hook([] {
                               dhcps_ClearLeaseTable();
                               dhcpActive = 0;
                               dhcpsState = DHCPS_INITIALIZING;
                               g_sock = -1;
                               // With these null, the functions that lock the table skip the
                               // semaphore until gw_dhcpsInit makes a new one.
                               dhcpsLeaseTabSem = g_ready = nullptr;
                               g_tbl_q = nullptr;
                               g_tbl_timer = nullptr;
                             }),
                             true);
}  // namespace

// Returns 1 when the server is ready or deliberately disabled, and 0 when a needed part cannot be
// made.
int gw_dhcpsInit(void*) {
  if (!dhcpEnabled) {
    logd("DHCPS: DHCP Server Disabled");
    return 1;
  }
  dhcpsState = DHCPS_INITIALIZING;
  dhcpActive = 0;
  if (g_sock >= 0) vx::close(g_sock);  // a socket of an earlier start
  g_sock = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (g_sock < 0) { logd("DHCPS: socket() error"); return 0; }
  int on = 1;
  if (vx::setsockopt(g_sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    logd("DHCPS: setsockopt() error");
    return 0;
  }
  vx::setsockopt(g_sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(67);
  if (vx::bind(g_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    logd("DHCPS: bind() error");
    return 0;
  }
  // Must exist before the tasks, as each takes it first. The count of 0 keeps both waiting while
  // the rest is set up.
  g_ready = semCCreate(SEM_Q_FIFO, 0);  // given once for each of the two tasks
  if (!XtCreate("DHST", 12, 8192, loop_entry, 0)) {
    logd("DHCPS: Error creating DHCP server task.");
    return 0;
  }
  XTID clean = XtCreate("DHSC", 11, 8192, clean_entry, 0);
  if (!clean) logd("DHCPS: Error creating TCB timer for DHCP table cleanup");
  g_tbl_q = XqCreate("DHCPS_TBL_Q", 80, clean, 1);
  if (!g_tbl_q) logd("DHCPS: Error creating TCB Queue for DHCP table cleanup");
  g_tbl_timer = XtmrCreate(g_tbl_q, &g_tbl_word);
  if (!g_tbl_timer || XtmrStart(g_tbl_timer, DHCPS_CLEANUP_SECONDS * 1000, DHCPS_CLEANUP_SECONDS * 1000) != 0) {
    logd("DHCPS: Error creating TCB timer for DHCP table cleanup");
    return 0;
  }
  dhcpsLeaseTabSem = semBCreate(SEM_Q_FIFO, SEM_FULL);
  g_server = addr4(kServer);
  g_mask = addr4(kMask);
  for (int i = 0; i < 2; ++i) {
    uint32_t d = vx::inet_addr(sys_getenv(i ? "DNS2" : "DNS1"));
    // inet_addr reports text that is no address as all ones; zero is offered in its place.
    g_dns[i] = d == 0xFFFFFFFFu ? 0 : d;
  }
  std::memset(dhcpsLeaseTab, 0, sizeof dhcpsLeaseTab);
  // Host order is needed here because host numbers are added by arithmetic; each result is turned
  // back with htonl.
  uint32_t net = ntohl(g_server & g_mask);
  uint32_t own_host = ntohl(g_server) & ~ntohl(g_mask);
  for (int i = 0, host = 2; i < get_max_cpes(); ++i, ++host) {
    if ((uint32_t)host == own_host) ++host;
    dhcps_lease& e = dhcpsLeaseTab[i];
    e.address = htonl(net | (uint32_t)host);
    uint8_t mac[6];
    if (search_was_reserved(e.address, mac)) {
      std::memcpy(e.hw, mac, 6);
      e.hw_len = 6;
      e.reserved = 1;
    }
    e.state = DHCPS_FREE;
  }
  // Packets are ignored in this state until gw_dhcpsActivate. It is set before the semaphore is
  // given, so the tasks never see the initial state.
  dhcpsState = DHCPS_SUSPENDED;
  semGive(g_ready);
  semGive(g_ready);
  vx::printf("[BOOTMSG] DHCPS: DHCP Server Enabled and Initialized\n");
  return 1;
}

int gw_dhcpsActivate() {
  if (!dhcpActive) {
    if (dhcpsLeaseTabSem) semTake(dhcpsLeaseTabSem, WAIT_FOREVER);
    // Cleared before the state turns active, so the first client meets a table without old leases.
    // A repeated call while active changes nothing and keeps the leases.
    dhcps_ClearLeaseTable();
    if (dhcpsLeaseTabSem) semGive(dhcpsLeaseTabSem);
    dhcpsState = DHCPS_ACTIVE;
    dhcpActive = 1;
    vx::printf("[BOOTMSG] DHCPS: Activated\n");
  }
  return 1;
}

int gw_dhcpsSuspend() {
  // Before initialization is complete there is nothing to suspend, which is reported as 0.
  // Suspending twice is accepted and returns 1.
  if (dhcpsState == DHCPS_INITIALIZING || dhcpsState == DHCPS_SHUTDOWN) return 0;
  if (dhcpActive) {
    dhcpActive = 0;
    // Set before the table is cleared, so packets that arrive from now on are ignored; a handler
    // already holding the semaphore finishes first.
    dhcpsState = DHCPS_SUSPENDED;
    if (dhcpsLeaseTabSem) semTake(dhcpsLeaseTabSem, WAIT_FOREVER);
    dhcps_ClearLeaseTable();
    if (dhcpsLeaseTabSem) semGive(dhcpsLeaseTabSem);
    logd("DHCPS: Suspended");
  }
  return 1;
}

int gw_dhcpsGetActiveState(int* out) {
  if (out) *out = dhcpActive;
  return 1;
}
int gw_dhcpsGetEnableFlag(int* out) {
  if (out) *out = dhcpEnabled;
  return 1;
}
void gw_dhcpsSetEnableFlag(int flag) {
  // Takes effect with the next packet, as dhcps_handle reads the flag each time. Leases already in
  // the table are kept.
  dhcpEnabled = flag;
  logd(flag ? "DHCPS: Set DHCP Server mode to 'Enable'" : "DHCPS: Set DHCP Server mode to 'Disable'");
}

const char* gw_dhcpsGetDhcpsStatusString() {
  if (!dhcpEnabled) return "DHCP Server Disabled";
  // Tested before the state, so a suspended server is reported as inactive.
  if (!dhcpActive) return "DHCP Server Inactive";
  switch (dhcpsState) {
    case DHCPS_INITIALIZING: return "DHCP Server Initializing";
    case DHCPS_ACTIVE: return "DHCP Server Active";
    case DHCPS_SUSPENDED: return "DHCP Server Suspended";
    case DHCPS_SHUTDOWN: return "DHCP Server Shutdown";
    default: return "Unknown status";
  }
}

void gw_dhcpsPrintDhcpsStatus() { vx::printf("%s\n", gw_dhcpsGetDhcpsStatusString()); }

void gw_dhcpsPrintDhcpsTable() {
  if (!dhcpActive || !dhcpEnabled) {
    logd("DHCPS: Local DHCP server not enabled ");
    return;
  }
  vx::printf("\n[DHCP LEASE Table]");
  vx::printf("\nIdx         IP addr  Status     HW addr        Client ID     Reserved");
  vx::printf("\n---------------------------------------------------------------------");
  for (int i = 0; i < get_max_cpes(); ++i) {
    const dhcps_lease& e = dhcpsLeaseTab[i];
    char a[18];
    vx::printf("\n%3d %15s", i, nwx_inet_ntoa_b(e.address, a));
    vx::printf(e.state == DHCPS_FREE ? "    FREE  " : e.state == DHCPS_PEND ? "    PEND  " : "  IN USE  ");
    for (int k = 0; k < e.hw_len && k < DHCPS_KEY_MAX; ++k) vx::printf("%02x", e.hw[k]);
    vx::printf("   ");
    for (int k = 0; k < e.client_id_len && k < DHCPS_KEY_MAX; ++k) vx::printf("%02x", e.client_id[k]);
    if (e.reserved) vx::printf("  Reserved");
  }
  vx::printf("\n---------------------------------------------------------------------\n");
}

// Returns the length of the reply now in m, or 0 for no answer. The buffer must have DHCPS_BUF
// bytes whatever the request's length, because a reply can be longer than its request.
int dhcps_handle(uint8_t* m, int length) {
  if (dhcpsState == DHCPS_SUSPENDED || !dhcpEnabled) {
    logd("DHCPS: Suspended. So Ignoring the packet");
    return 0;
  }
  logd("DHCPS: receive DHCP packet ");
  // 236 fixed bytes and the 4-byte cookie come before the first option.
  if (length < 240 || length > DHCPS_BUF) return 0;  // too short to hold a message
  int type = 0;
  Key k{};
  bool have_req = false;
  uint32_t req = 0;
  int end = length < kOptionsEnd ? length : kOptionsEnd;
  // Collects only the message type, client identifier and requested address. A repeated option
  // overrides the earlier one, and any other is stepped over by its length.
  for (int i = 240; i < end;) {
    int code = m[i];
    if (code == 0) { ++i; continue; }
    if (code == 255 || i + 1 >= end) break;
    int len = m[i + 1];
    if (i + 2 + len > end) break;  // an option past the message ends the walk
    const uint8_t* v = m + i + 2;
    if (code == 53 && len >= 1) type = v[0];
    if (code == 61 && len >= 1) {
      // the table keeps at most 16 bytes of a key
      k.len = (uint8_t)(len < DHCPS_KEY_MAX ? len : DHCPS_KEY_MAX);
      std::memcpy(k.bytes, v, k.len);
      k.by_id = true;
    }
    if (code == 50 && len >= 4) {
      req = addr4(v);
      have_req = true;
    }
    i += 2 + len;
  }
  logd("DHCPS: parsing packet ");
  if (dhcpsDebug) print_msg(m, length);
  // The length byte comes from the client, so it is limited before the copy to the size of the key
  // buffer.
  uint8_t hw_len = (uint8_t)(m[2] < DHCPS_KEY_MAX ? m[2] : DHCPS_KEY_MAX);
  uint8_t hw[DHCPS_KEY_MAX] = {0};
  std::memcpy(hw, m + 28, hw_len);
  if (dhcpsDebug)
    vx::printf("DHCPS: The client MAC addres :%02x-%02x-%02x-%02x-%02x-%02x\n", hw[0], hw[1], hw[2], hw[3], hw[4],
               hw[5]);
  if (!chk_mac_and_port(hw, hw_len)) {
    if (dhcpsDebug) logd("DHCPS: *********** But, not inner of cpmac1 so continue ");
    return 0;
  }
  logd("DHCPS: ********** OK, inner of cpmac1 so go ");
  // Without option 61 the hardware address serves as the key.
  if (!k.by_id) {
    k.len = hw_len;
    std::memcpy(k.bytes, hw, hw_len);
  }
  int reply = 0;
  // Held across search and update, so the ageing task cannot free an entry between the two.
  if (dhcpsLeaseTabSem) semTake(dhcpsLeaseTabSem, WAIT_FOREVER);
  switch (type) {
    case 1:
      logd("DHCPS: Received DISCOVER message");
      reply = process_discover(m, k, hw, hw_len, have_req, req);
      break;
    case 3:
      logd("DHCPS: Received REQUEST message");
      reply = process_request(m, k, have_req, req);
      break;
    case 7:
      logd("DHCPS: Received RELEASE message");
      process_release(k);
      break;
    default:
      logd("DHCPS: Unsupported message type");
      break;
  }
  if (dhcpsLeaseTabSem) semGive(dhcpsLeaseTabSem);
  if (!reply) return 0;
  // Needs no lock: the address was already copied into the message, and the other values do not
  // belong to the lease table.
  constr_reply(m, reply);
  // a short request still gets a whole reply
  return length < DHCPS_REPLY_MIN ? DHCPS_REPLY_MIN : length;
}

void gw_dhcpsCleanup() {
  // Suspending has already cleared the table, so there is nothing to age.
  if (dhcpsState == DHCPS_SUSPENDED) return;
  if (dhcpsLeaseTabSem) semTake(dhcpsLeaseTabSem, WAIT_FOREVER);
  uint32_t now = tickGet();
  for (int i = 0; i < get_max_cpes(); ++i) {
    dhcps_lease& e = dhcpsLeaseTab[i];
    if (e.state == DHCPS_FREE) continue;
    // The signed difference stays right across a tick wrap: with an end at 0x10 and now at
    // 0xFFFFFFF0 it is -32, so the lease is kept.
    if (e.acked) {
      // a taken lease ends when its lease time has passed
      if ((int32_t)(now - e.expires) >= 0) forget_keys(e);
    } else if (e.state == DHCPS_PEND) {
      forget_keys(e);
    } else {
      // The first sweep only marks an offer and the next frees it, so it lasts between one and two
      // periods. A new DISCOVER from the same client sets it back to in use.
      e.state = DHCPS_PEND;
    }
  }
  if (dhcpsLeaseTabSem) semGive(dhcpsLeaseTabSem);
}

int dhcps_send_if_cmci(const uint8_t* msg, int length) {
  if (DRN48XX_get_network_type() != 1) return 0;
  // The 42 header bytes must fit too, which leaves at most 1476 for the message.
  if (length < 0 || length + 42 > 1518) return -1;
  uint8_t* f = g_frame;
  std::memset(f, 0, 42);
  // Broadcast at both Ethernet and IP level, because the PC may not yet have an address to which a
  // reply could be sent.
  std::memset(f, 0xFF, 6);
  sysEnetAddrGet(1, f + 6);
  put16(f + 12, 0x0800);
  f[14] = 0x45;
  put16(f + 16, (uint16_t)(length + 28));
  f[22] = 128;
  f[23] = 17;
  std::memcpy(f + 26, kServer, 4);
  std::memset(f + 30, 0xFF, 4);
  // Summed once the other IP header fields are in place and while its own field is still zero.
  put16(f + 24, ip_header_sum(f + 14));
  put16(f + 34, 67);
  put16(f + 36, 68);
  put16(f + 38, (uint16_t)(length + 8));
  std::memcpy(f + 42, msg, (size_t)length);
  // Needs the payload copied first, since the UDP sum covers it along with the IP addresses. A
  // 300-byte reply is summed over 308 bytes.
  put16(f + 40, gw_utCalculateUdpCksum(f + 14, length + 8));
  M_BLK* b = dhcps_MBlkGet(length + 42, getEndObj(1));
  if (!b) {
    logd("DHCPS: Unable to find the interface");
    return -1;
  }
  std::memcpy(b->data, f, (size_t)length + 42);
  return cpmac_p_END_send(getEndObj(1), b);
}
