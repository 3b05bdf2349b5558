// Recording stand-ins for the platform's neighbour services.
#include "support/platform_doubles.h"

#include <cstring>
#include <mutex>

#include "bsp/board_startup.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/net_services.h"
#include "pform/application/main/voice_services.h"
#include "pform/application/uiu/boot_menus.h"
#include "sim/board.h"
#include "support/voice_double.h"
#include "vxworks.h"

namespace platform_double {

std::string args(std::initializer_list<long> v) {
  std::string s;
  for (long x : v) {
    if (!s.empty()) s += ", ";
    s += std::to_string(x);
  }
  return s;
}

namespace {
struct State {
  std::mutex mx;
  int protocol = 0;
  // In network byte order: reset() copies the bytes 127, 0, 0, 2 just as they lie in memory.
  uint32_t ip = 0;
  uint8_t mac[6] = {};
  uint32_t upgrade = 0;
  std::vector<std::string> calls;
};
State& S() {
  static State* s = new State;
  return *s;
}


// ---- the network set-up ----
int get_ip(uint32_t* out) {
  // A null `out` is accepted and the answer is still 0, the same as in get_mac().
  if (out) *out = ip_address();
  return 0;
}
int get_mac(uint8_t* out) {
  if (out) mac(out);
  return 0;
}
int send_frame(const uint8_t* frame, int length) {
  // Recorded before the frame goes to the board, so the call is in the list even when the board
  // does not take the frame.
  record("send_data(" + std::to_string(length) + ")");
  return board_eth_send_frame(frame, (size_t)length);
}
// A verbose query gets a fixed 1; only the plain one asks the board for its port status.
uint32_t link_status(int verbose) { return verbose ? 1 : board_eth_port_status(); }
void clean_conflict() {
  record("clean_conflict_flag()");
  close_ip_conflict_task();
  // Blocks the calling task for one second, as sysClkRateGet() is the number of ticks in a second.
  taskDelay(sysClkRateGet());
}

// ---- the boot menus ----
void diag_down(uint32_t key) { record("menu_diag_keydown(" + args({(long)key}) + ")"); }
void diag_up(uint32_t key, uint32_t rest) { record("menu_diag_keyup(" + args({(long)key, (long)rest}) + ")"); }
void setup(uint32_t key) { record("setup_operate(" + args({(long)key}) + ")"); }
void eim_down(uint32_t key) { record("menu_eim_keydown(" + args({(long)key}) + ")"); }
void eim_up(uint32_t key) { record("menu_eim_keyup(" + args({(long)key}) + ")"); }

void register_stand_ins() {
  platform_register_protocol_type(protocol_type);
  // Filled by position, as the menus below are: the order must match the fields of the platform's
  // struct.
  const platform_net_services net = {get_ip, get_mac, send_frame, link_status, clean_conflict};
  platform_register_net(&net);
  const platform_boot_menus menus = {diag_down, diag_up, setup, eim_down, eim_up};
  platform_register_boot_menus(&menus);
  voice_double::install();
}
}  // namespace

void reset() {
  register_stand_ins();
  DRN48XX_set_network_type(0);  // the switch
  std::lock_guard<std::mutex> lk(S().mx);
  S().protocol = 0;
  const uint8_t ip[4] = {127, 0, 0, 2};
  std::memcpy(&S().ip, ip, 4);
  const uint8_t m[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::memcpy(S().mac, m, 6);
  S().upgrade = 0;
  // Also drops whatever was recorded during the registration above.
  S().calls.clear();
}

void set_protocol_type(int type) { std::lock_guard<std::mutex> lk(S().mx); S().protocol = type; }
int protocol_type() { std::lock_guard<std::mutex> lk(S().mx); return S().protocol; }
void set_ip_address(uint32_t a) { std::lock_guard<std::mutex> lk(S().mx); S().ip = a; }
uint32_t ip_address() { std::lock_guard<std::mutex> lk(S().mx); return S().ip; }
void set_mac(const uint8_t* m) { std::lock_guard<std::mutex> lk(S().mx); std::memcpy(S().mac, m, 6); }
void mac(uint8_t* out) { std::lock_guard<std::mutex> lk(S().mx); std::memcpy(out, S().mac, 6); }
void set_upgrade_running(uint32_t w) { std::lock_guard<std::mutex> lk(S().mx); S().upgrade = w; }
uint32_t upgrade_running() { std::lock_guard<std::mutex> lk(S().mx); return S().upgrade; }

void record(const std::string& call) {
  std::lock_guard<std::mutex> lk(S().mx);
  S().calls.push_back(call);
}

std::vector<std::string> calls() {
  std::lock_guard<std::mutex> lk(S().mx);
  // A copy made under the lock, so the caller can walk it while other tasks go on recording.
  return S().calls;
}

std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> v;
  // Walks a copy, so the lock is not held here. The prefix "menu_" picks "menu_diag_keydown(5)"
  // but not "setup_operate(5)"; an empty prefix picks every call.
  for (auto& c : calls())
    if (c.compare(0, prefix.size(), prefix) == 0) v.push_back(c);
  return v;
}

void clear_calls() {
  std::lock_guard<std::mutex> lk(S().mx);
  S().calls.clear();
}

}  // namespace platform_double
