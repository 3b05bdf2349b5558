// Recording stand-ins for the platform's neighbour services.
#include "support/platform_doubles.h"

#include <cstring>
#include <mutex>

namespace platform_double {
namespace {
struct State {
  std::mutex mx;
  int protocol = 0;
  uint32_t ip = 0;
  uint8_t mac[6] = {};
  uint32_t net_type = 0;
  uint32_t upgrade = 0;
  std::vector<std::string> calls;
};
State& S() {
  static State* s = new State;
  return *s;
}
}  // namespace

void reset() {
  std::lock_guard<std::mutex> lk(S().mx);
  S().protocol = 0;
  const uint8_t ip[4] = {127, 0, 0, 2};
  std::memcpy(&S().ip, ip, 4);
  const uint8_t m[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::memcpy(S().mac, m, 6);
  S().net_type = 0;
  S().upgrade = 0;
  S().calls.clear();
}

void set_protocol_type(int type) { std::lock_guard<std::mutex> lk(S().mx); S().protocol = type; }
int protocol_type() { std::lock_guard<std::mutex> lk(S().mx); return S().protocol; }
void set_ip_address(uint32_t a) { std::lock_guard<std::mutex> lk(S().mx); S().ip = a; }
uint32_t ip_address() { std::lock_guard<std::mutex> lk(S().mx); return S().ip; }
void set_mac(const uint8_t* m) { std::lock_guard<std::mutex> lk(S().mx); std::memcpy(S().mac, m, 6); }
void mac(uint8_t* out) { std::lock_guard<std::mutex> lk(S().mx); std::memcpy(out, S().mac, 6); }
void set_network_type(uint32_t t) { std::lock_guard<std::mutex> lk(S().mx); S().net_type = t; }
uint32_t network_type() { std::lock_guard<std::mutex> lk(S().mx); return S().net_type; }
void set_upgrade_running(uint32_t w) { std::lock_guard<std::mutex> lk(S().mx); S().upgrade = w; }
uint32_t upgrade_running() { std::lock_guard<std::mutex> lk(S().mx); return S().upgrade; }

void record(const std::string& call) {
  std::lock_guard<std::mutex> lk(S().mx);
  S().calls.push_back(call);
}

std::vector<std::string> calls() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().calls;
}

std::vector<std::string> calls_starting(const std::string& prefix) {
  std::vector<std::string> v;
  for (auto& c : calls())
    if (c.compare(0, prefix.size(), prefix) == 0) v.push_back(c);
  return v;
}

void clear_calls() {
  std::lock_guard<std::mutex> lk(S().mx);
  S().calls.clear();
}

}  // namespace platform_double
