// The IP-address conflict announcer: records the other station's MAC
// address, and the task "IpCflt" claims the address back with gratuitous ARP
// requests 5, 10, 15 and 20 seconds after the report; at 25 seconds it
// declares the conflict over, which MAIN passes on to the call manager.
#include "pform/application/main/ip_conflict.h"

#include <cstring>

#include "pform/application/main/appmain.h"
#include "pform/application/main/net_services.h"
#include "vx_io.h"
#include "vxworks.h"

uint8_t conflictMacAddress[6] = {};
std::atomic<uint32_t> is_ip_conflict{0};
std::atomic<uint32_t> ip_check_continue{0};
std::atomic<uint32_t> ip_check_try_count{0};

namespace {

// The recorded address as one word (bytes 0-5 from the top), for readers in
// other tasks and in the receive hook.
std::atomic<uint64_t> g_conflict_mac{0};

constexpr const char* kTaskName = "IpCflt";

void task_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                intptr_t) {
  ip_conflict_task();
}

void put16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

}  // namespace

uint8_t convert_nibblechar_to_nibbledecimal(char c) {
  if (c >= '0' && c <= '9') return (uint8_t)(c - '0');
  if (c >= 'A' && c <= 'F') return (uint8_t)(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return (uint8_t)(c - 'a' + 10);
  return 0;
}

uint8_t convert_bytechar_to_bytedecimal(char high, char low) {
  return (uint8_t)(convert_nibblechar_to_nibbledecimal(high) << 4 | convert_nibblechar_to_nibbledecimal(low));
}

void save_conflict_macaddress(const char* text) {
  // two digits per group at 0, 3, 6 ...; a text that ends early gives zeros
  // for the rest rather than a read past its end
  size_t len = text ? std::strlen(text) : 0;
  for (int i = 0; i < 6; ++i) {
    size_t at = (size_t)i * 3;
    char hi = at < len ? text[at] : '0';
    char lo = at + 1 < len ? text[at + 1] : '0';
    conflictMacAddress[i] = convert_bytechar_to_bytedecimal(hi, lo);
    vx::printf("conflictMacAddress[%d] = 0x%02x\n", i, conflictMacAddress[i]);
  }
  uint64_t word = 0;
  for (int i = 0; i < 6; ++i) word = word << 8 | conflictMacAddress[i];
  g_conflict_mac.store(word);
  ip_check_try_count = 0;
  if (!ip_check_continue) ip_conflict_task_init();
}

void get_conflict_macaddress(uint8_t* out) {
  if (!out) return;
  uint64_t word = g_conflict_mac.load();
  for (int i = 5; i >= 0; --i, word >>= 8) out[i] = uint8_t(word);
}

uint32_t get_ip_conflict_info() { return is_ip_conflict; }
void set_ip_conflict_info() { is_ip_conflict = 0; }

int ip_conflict_task_init() {
  if (taskNameToId(kTaskName) != ERROR) {
    logMsg("[%s]Already running IpCflt task\n", reinterpret_cast<intptr_t>("ip_conflict_task_init"));
    return -1;
  }
  if (taskSpawn(kTaskName, 220, 0, 8000, task_entry) == ERROR) {
    logMsg("[%s]Can not create ip_conflict_task.\n", reinterpret_cast<intptr_t>("ip_conflict_task_init"));
    return -1;
  }
  return 0;
}

void ip_conflict_task() {
  const int interval = IP_CONFLICT_INTERVAL_S * sysClkRateGet();
  ip_check_continue = 1;
  taskDelay(interval);
  while (ip_check_continue) {
    ++ip_check_try_count;
    sendArpToConflictTerminal();
    taskDelay(interval);
    if (ip_check_try_count >= IP_CONFLICT_TRIES) platform_net().clean_conflict_flag();
  }
  // the announcement was ended from outside
  ip_check_try_count = 0;
  taskDelay(sysClkRateGet());
}

void close_ip_conflict_task() {
  ip_check_continue = 0;
  ip_check_try_count = 0;
  int tid = taskNameToId(kTaskName);
  if (tid == ERROR) return;
  cm_send_to_network_message(NETWORK_EVENT_IP_CONFLICT_CLEAR, 0, 0, nullptr);
  vx::printf("### IP CONFLICT RELEASE\n");
  taskDelete(tid);
}

// The gratuitous ARP request, as it goes on the wire (multi-byte fields
// big-endian): broadcast destination, own source, type 0x0806; hardware 1,
// protocol 0x0800, lengths 6 and 4, operation 1 (request); sender MAC and IP
// the telephone's, target MAC zero, target IP the telephone's; 18 zero bytes.
void build_gratuitous_arp(uint8_t* f, const uint8_t* mac, uint32_t ip_network_order) {
  uint8_t ip[4];
  std::memcpy(ip, &ip_network_order, 4);  // network order is the order in memory
  std::memset(f, 0, GRATUITOUS_ARP_LENGTH);
  std::memset(f, 0xFF, 6);
  std::memcpy(f + 6, mac, 6);
  put16(f + 12, 0x0806);
  put16(f + 14, 1);
  put16(f + 16, 0x0800);
  f[18] = 6;
  f[19] = 4;
  put16(f + 20, 1);
  std::memcpy(f + 22, mac, 6);
  std::memcpy(f + 28, ip, 4);
  std::memcpy(f + 38, ip, 4);
}

void sendArpToConflictTerminal() {
  uint8_t mac[6] = {};
  uint32_t ip = 0;
  platform_net().hwu_get_mac_address(mac);
  platform_net().hwu_get_ip_address(&ip);
  uint8_t frame[GRATUITOUS_ARP_LENGTH];
  build_gratuitous_arp(frame, mac, ip);
  platform_net().send_data(frame, GRATUITOUS_ARP_LENGTH);
}
