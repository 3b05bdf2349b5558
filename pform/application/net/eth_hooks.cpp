// The telephone's pieces in the Ethernet drivers' send and receive paths
// (the 802.1X relay on the switch's second receive channel among them),
// the PC MAC list, and the report and end of an address conflict. The
// receive hook runs in the driver's receive context: it never blocks, and
// what must wait (ending a conflict waits a second) goes to a task.
#include "pform/application/net/eth_hooks.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "bsp/board_startup.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/dhcp_client.h"
#include "pform/application/net/netutl.h"
#include "target/boot.h"
#include "target/eth.h"
#include "target/eth_phy.h"
#include "vx_io.h"
#include "vxworks.h"

const uint8_t dot_1x_daddr[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};

namespace {

END_OBJ g_cpmac[2] = {{0}, {1}};
END_OBJ g_switch = {-1};

struct MacNode {
  uint8_t mac[6];
  MacNode* next;
};
MacNode* g_p_mac_list_base = nullptr;   // under g_mac_list_busy

uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
void put16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

uint32_t fold(uint32_t sum) {
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return sum;
}

uint32_t sum16(const uint8_t* p, int n, uint32_t sum) {
  for (int i = 0; i + 1 < n; i += 2) sum += get16(p + i);
  if (n & 1) sum += (uint32_t)p[n - 1] << 8;
  return sum;
}

// A DHCP reply from a server (IPv4 without options, UDP 67 to 68).
bool is_dhcp_reply(const uint8_t* f, size_t n) {
  return n >= 42 && get16(f + 12) == 0x0800 && f[14] == 0x45 && f[23] == 17 && get16(f + 34) == 67 &&
         get16(f + 36) == 68;
}

// While the client has no lease: a reply to our own MAC becomes a broadcast
// so that the stack hands it to the client's socket on 0.0.0.0:68; ARP is
// dropped. Returns 1 to drop.
int unbound_filter(uint8_t* f, size_t n) {
  if (app_get_network_mode() != 2 || get_current_dhcp_status() >= DHCP_BOUND) return 0;
  uint8_t own[6];
  if (is_dhcp_reply(f, n) && hwu_get_mac_address(own) == 0 && std::memcmp(f, own, 6) == 0) {
    std::memset(f, 0xFF, 6);
    std::memset(f + 30, 0xFF, 4);
    f[24] = f[25] = 0;
    put16(f + 24, ip_header_sum(f + 14));
    f[40] = f[41] = 0;
  }
  if (n >= 14 && get16(f + 12) == 0x0806) return 1;
  return 0;
}

SEM_ID g_conflict_end = nullptr;

// While a conflict is on: an ARP request from the other station for another
// address means it gave ours up.
void conflict_watch(const uint8_t* f, size_t n) {
  if (!get_conflict_flag() || n < 42) return;
  uint8_t other[6];
  get_conflict_macaddress(other);
  if (std::memcmp(f + 6, other, 6) != 0) return;
  if (get16(f + 12) != 0x0806 || get16(f + 14) != 1 || get16(f + 16) != 0x0800 || f[18] != 6 || f[19] != 4 ||
      get16(f + 20) != 1)
    return;
  uint32_t own = 0;
  hwu_get_ip_address(&own);
  if (std::memcmp(f + 28, &own, 4) == 0) return;
  if (g_conflict_end) semGive(g_conflict_end);
}

void conflict_end_task(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       intptr_t) {
  for (;;) {
    if (semTake(g_conflict_end, WAIT_FOREVER) != OK) return;
    if (get_conflict_flag()) clean_conflict_flag();
  }
}

}  // namespace

uint16_t ip_header_sum(const uint8_t* header) { return (uint16_t)~fold(sum16(header, 20, 0)); }

END_OBJ* getEndObj(int unit) { return unit == 0 || unit == 1 ? &g_cpmac[unit] : nullptr; }
END_OBJ* esw_getEndObj() { return &g_switch; }

M_BLK* dhcps_MBlkGet(int length, END_OBJ* end) {
  if (!end || length < 0 || length >= 1519) return nullptr;
  M_BLK* m = new (std::nothrow) M_BLK;
  if (!m) return nullptr;
  m->end = end;
  m->length = length;
  m->data = m->cluster + 2;
  std::memset(m->cluster, 0, sizeof m->cluster);
  return m;
}

void netMblkFree(M_BLK* m) { delete m; }

int cpmac_p_END_send(END_OBJ* end, M_BLK* m) {
  int r = -1;
  if (end && m && end->unit >= 0) r = board_eth_unit_send(end->unit, m->data, (size_t)m->length) < 0 ? -1 : 0;
  netMblkFree(m);
  return r;
}

int eSwitch_p_END_send_directed(END_OBJ* end, M_BLK* m, int port) {
  int r = -1;
  if (end && m) {
    uint32_t flags = port > 0 ? ((uint32_t)port << 16) | ESW_DIRECTED : 0;
    r = board_eth_switch_send(m->data, (size_t)m->length, flags) < 0 ? -1 : 0;
  }
  netMblkFree(m);
  return r;
}

int eSwitch_p_END_send(END_OBJ* end, M_BLK* m) {
  // 802.1X to the PAE group leaves on the LAN port, where the authenticator
  // is (the switch would not forward the reserved group address by itself)
  bool pae = m && m->length >= 6 && std::memcmp(m->data, dot_1x_daddr, 6) == 0;
  return eSwitch_p_END_send_directed(end, m, pae ? ESW_PORT_LAN : 0);
}

uint16_t gw_utCalculateUdpCksum(uint8_t* ip, int udp_length) {
  uint32_t sum = 0;
  sum = sum16(ip + 12, 8, sum);  // source and destination address
  sum += 17;
  sum += (uint32_t)udp_length;
  uint8_t* udp = ip + 20;
  if (udp_length & 1) udp[udp_length] = 0;
  sum = sum16(udp, udp_length + (udp_length & 1), sum);
  return (uint16_t)~fold(sum);
}

void chksum_fixup(uint8_t* c, const uint8_t* old_data, int old_length, const uint8_t* new_data, int new_length) {
  uint32_t sum = (uint16_t)~get16(c);
  // subtracting a word is adding its complement
  for (int i = 0; i < old_length; i += 2) {
    uint16_t w = (uint16_t)(old_data[i] << 8 | (i + 1 < old_length ? old_data[i + 1] : 0));
    sum += (uint16_t)~w;
  }
  sum = sum16(new_data, new_length, sum);
  put16(c, (uint16_t)~fold(sum));
}

int eth_receive_hook(int mac, uint8_t* f, size_t n, uint32_t rx_info) {
  (void)rx_info;
  if (mac == ETH_MAC_CPMAC1) {
    chk_and_save_cpmac1_broadcast(f, n);
    return 0;
  }
  if (unbound_filter(f, n)) return 1;
  conflict_watch(f, n);
  return 0;
}

int eth_receive_second_channel(int mac, uint8_t* f, size_t n, uint32_t rx_info) {
  if (mac != ETH_MAC_SWITCH || n < 14 || std::memcmp(f, dot_1x_daddr, 6) != 0) return 0;
  uint16_t type = get16(f + 12);
  if (type == 0x8100 && n >= 18) type = get16(f + 16);
  if (type != 0x888E) return 0;
  // the switch keeps the PAE group on its link: pass it to the other port
  END_OBJ* sw = esw_getEndObj();
  if (M_BLK* copy = dhcps_MBlkGet((int)n, sw)) {
    std::memcpy(copy->data, f, n);
    eSwitch_p_END_send_directed(sw, copy, (rx_info & ESW_RX_FROM_LAN) ? ESW_PORT_PC : ESW_PORT_LAN);
  }
  return 0;
}

namespace {

// The list is shared by the receive hook, which adds the PC's addresses, and
// the tasks that read or empty it: each use holds this flag for the few
// steps it needs (never across a wait or a print), so the hook, which must
// not block, spins at most that long.
std::atomic_flag g_mac_list_busy = ATOMIC_FLAG_INIT;

struct MacListHold {
  MacListHold() {
    while (g_mac_list_busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~MacListHold() { g_mac_list_busy.clear(std::memory_order_release); }
  MacListHold(const MacListHold&) = delete;
  MacListHold& operator=(const MacListHold&) = delete;
};

bool mac_listed(const uint8_t* mac) {
  for (MacNode* p = g_p_mac_list_base; p; p = p->next)
    if (std::memcmp(p->mac, mac, 6) == 0) return true;
  return false;
}

// Unlinks the whole list under the hold and frees it after.
void mac_list_free() {
  MacNode* p;
  {
    MacListHold hold;
    p = g_p_mac_list_base;
    g_p_mac_list_base = nullptr;
  }
  while (p) {
    MacNode* n = p->next;
    delete p;
    p = n;
  }
}

// A reset of the board forgets the PCs seen.
const bool g_mac_reset_hooked = (sim::add_reset_hook(mac_list_free), true);

}  // namespace

int mac_list_addone(const uint8_t* mac) {
  MacNode* node = new (std::nothrow) MacNode;
  if (!node) {
    vx::printf("Error, malloc, check broadcast packet,  inner cpmac1\n");
    return 0;
  }
  std::memcpy(node->mac, mac, 6);
  node->next = nullptr;
  {
    MacListHold hold;
    if (!mac_listed(mac)) {
      MacNode** end = &g_p_mac_list_base;
      while (*end) end = &(*end)->next;
      *end = node;
      return 1;
    }
  }
  delete node;   // already listed
  return 1;
}

int mac_list_is_exist(const uint8_t* mac) {
  MacListHold hold;
  return mac_listed(mac) ? 1 : 0;
}

void mac_list_alldelete() { mac_list_free(); }

void mac_list_printall() {
  std::vector<std::array<uint8_t, 6>> macs;
  {
    MacListHold hold;
    for (MacNode* p = g_p_mac_list_base; p; p = p->next) {
      std::array<uint8_t, 6> m;
      std::memcpy(m.data(), p->mac, 6);
      macs.push_back(m);
    }
  }
  for (size_t i = 0; i < macs.size(); ++i)
    vx::printf(" %3d: mac = %02x%02x%02x-%02x%02x%02x\n", int(i), macs[i][0], macs[i][1], macs[i][2], macs[i][3],
               macs[i][4], macs[i][5]);
}

int get_first_maclist(char* buffer) {
  if (!buffer) return 0;
  uint8_t m[6];
  {
    MacListHold hold;
    MacNode* p = g_p_mac_list_base;
    if (!p) return 0;
    std::memcpy(m, p->mac, 6);
  }
  std::snprintf(buffer, 13, "%02x%02x%02x%02x%02x%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return 1;
}

void chk_and_save_cpmac1_broadcast(const uint8_t* f, size_t n) {
  static const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (n < 42 || std::memcmp(f, bcast, 6) != 0) return;
  if (get16(f + 12) != 0x0800 || f[14] != 0x45 || f[23] != 17 || get16(f + 34) != 68 || get16(f + 36) != 67) return;
  mac_list_addone(f + 6);
}

int cpmacPrivFlagChange(int unit, uint32_t flags, int enable) {
  if (!getEndObj(unit)) {
    vx::printf("The specified cpmac instance does not exist or is incorrect.\n");
    return -1;
  }
  uint32_t word = enable ? flags : (flags | CPMAC_PRIV_CLEAR);
  return board_cpmac_ioctl(unit, CPMAC_PRIV_FLAGS, word) == 0 ? 0 : -1;
}

void eth_ip_conflict_report(const char* text) {
  cm_send_to_network_message(NETWORK_EVENT_IP_CONFLICT, 0, 0, text);
}

int get_conflict_flag() { return get_ip_conflict_info() ? 1 : 0; }

void clean_conflict_flag() {
  close_ip_conflict_task();
  taskDelay(sysClkRateGet());
}

int eth_hooks_start() {
  if (taskNameToId("tEthHook") == ERROR) {
    // a new semaphore with each new task: a reset forgets both
    g_conflict_end = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
    if (!g_conflict_end) return -1;
    if (taskSpawn("tEthHook", 2, 0, 4096, conflict_end_task) == ERROR) return -1;
  }
  board_eth_set_rx_hook(eth_receive_hook);
  board_eth_set_rx2_hook(eth_receive_second_channel);
  return 0;
}

namespace {
std::atomic<int> g_voice_tos{0};
const bool g_tos_reset_hooked = (sim::add_reset_hook([] { g_voice_tos.store(0); }), true);
}  // namespace

void kp_set_tos(int tos) { g_voice_tos.store(tos & 0xFF); }
int kp_get_tos() { return g_voice_tos.load(); }
