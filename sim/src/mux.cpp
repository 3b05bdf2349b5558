// The driver multiplexer of the simulated board: protocols bound beside IP
// by EtherType on one of the board's drivers get the frames of that type
// which the driver hands up (untagged, or tagged with the type inside).
#include "vx_mux.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "mux_impl.h"
#include "target/board.h"
#include "target/boot.h"
#include "target/eth.h"

struct sim_mux_binding {
  std::string device;
  int unit;
  long type;
  MuxRcvRtn receive;
  MuxShutdownRtn shutdown;
  MuxErrorRtn error;
  void* callback_id;
};

namespace {

std::mutex g_mx;
std::vector<sim_mux_binding*>& bindings() {
  static auto* v = new std::vector<sim_mux_binding*>;
  return *v;
}

const bool g_reset_hooked = (sim::add_reset_hook([] {
                               std::lock_guard<std::mutex> lk(g_mx);
                               for (auto* b : bindings()) delete b;
                               bindings().clear();
                             }),
                             true);

// The driver that hands up frames of each board MAC.
bool driver_of(int mac, std::string& device, int& unit) {
  if (mac == ETH_MAC_SWITCH) { device = "esw"; unit = ESW_PORT_CPU; return true; }
  if (mac == ETH_MAC_CPMAC0 || mac == ETH_MAC_CPMAC1) { device = "cpmac"; unit = mac - ETH_MAC_CPMAC0; return true; }
  return false;
}

bool known(const char* device, int unit) {
  if (!device) return false;
  if (std::strcmp(device, "esw") == 0) return unit == ESW_PORT_CPU;
  if (std::strcmp(device, "cpmac") == 0) return unit == 0 || unit == 1;
  return false;
}

long frame_type(const uint8_t* f, size_t n) {
  if (n < 14) return -1;
  long t = f[12] << 8 | f[13];
  if (t == 0x8100 && n >= 18) t = f[16] << 8 | f[17];
  return t;
}

}  // namespace

BOOL muxDevExists(const char* device, int unit) { return known(device, unit) ? TRUE : FALSE; }

void* muxBind(const char* device, int unit, MuxRcvRtn receive, MuxShutdownRtn shutdown, MuxErrorRtn error, long type,
              void* callback_id) {
  if (!known(device, unit) || !receive) return nullptr;
  std::lock_guard<std::mutex> lk(g_mx);
  for (auto* b : bindings())
    if (b->device == device && b->unit == unit && b->type == type) return nullptr;
  auto* b = new sim_mux_binding{device, unit, type, receive, shutdown, error, callback_id};
  bindings().push_back(b);
  return b;
}

STATUS muxUnbind(void* cookie) {
  std::lock_guard<std::mutex> lk(g_mx);
  auto& v = bindings();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == cookie) {
      delete v[i];
      v.erase(v.begin() + (long)i);
      return OK;
    }
  return ERROR;
}

STATUS muxIfData(void* cookie, MuxIfData* out) {
  if (!out) return ERROR;
  // the link word first: the frame mover delivers under its own lock, then
  // takes this one, so this one is never held while the mover's is taken
  uint32_t link = board_eth_port_status();
  std::lock_guard<std::mutex> lk(g_mx);
  for (auto* b : bindings())
    if (b == cookie) {
      bool pc = b->device == "cpmac" && b->unit == 1;
      out->if_index = b->device == "esw" ? 3 : b->unit + 1;
      out->if_type = 6;
      out->addr_length = 6;
      out->up_running = (link & (pc ? 0x8000u : 0x80u)) ? 1 : 0;
      return OK;
    }
  return ERROR;
}

namespace sim {

bool mux_deliver(int mac, const uint8_t* frame, size_t length, uint32_t rx_info) {
  std::string device;
  int unit = 0;
  if (!driver_of(mac, device, unit)) return false;
  long type = frame_type(frame, length);
  std::lock_guard<std::mutex> lk(g_mx);
  for (auto* b : bindings())
    if (b->device == device && b->unit == unit && b->type == type) {
      b->receive(b->callback_id, type, frame, length, rx_info);
      return true;
    }
  return false;
}

}  // namespace sim
