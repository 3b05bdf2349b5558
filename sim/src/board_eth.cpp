// The raw Ethernet transmit path as the drivers see it (the ports' status
// word and a capture list of the frames sent, never put on a wire) and the
// warm-RAM area that survives a reset.
#include "board_impl.h"
#include "kernel_impl.h"
#include "net_iface.h"
#include "vx_io.h"
#include "vxworks.h"

namespace sim {

using namespace board;

uint8_t* warm_ram() {
  load_warm_file_once(S());
  return S().warm_ram;
}
void eth_set_link(int port, bool up, bool fast, bool full_duplex) {
  if (port < 0 || port > 1) return;
  uint32_t shift = port == 0 ? 0 : 8;
  // a port without link reports neither speed nor duplex
  uint32_t bits = up ? (0x80u | (fast ? 0x40u : 0) | (full_duplex ? 0x20u : 0)) << shift : 0;
  std::lock_guard<std::mutex> lk(S().mx);
  S().eth_status = (S().eth_status & ~(0xE0u << shift)) | bits;
}

std::vector<EthFrame> eth_frames() {
  std::lock_guard<std::mutex> lk(S().mx);
  return std::vector<EthFrame>(S().frames.begin(), S().frames.end());
}

void eth_clear_frames() {
  std::lock_guard<std::mutex> lk(S().mx);
  S().frames.clear();
}
}  // namespace sim

using namespace sim;
using namespace sim::board;

uint32_t board_eth_port_status() {
  uint32_t wired;
  if (sim::eth_wired_status(&wired)) return wired;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().eth_status;
}

int board_eth_send_frame(const void* frame, size_t length) {
  if (!frame || length == 0 || length > 1518) return -1;
  ns_t now = now_ns();
  const auto* p = static_cast<const uint8_t*>(frame);
  {
    std::lock_guard<std::mutex> lk(S().mx);
    S().frames.push_back(EthFrame{now, std::vector<uint8_t>(p, p + length)});
    if (S().frames.size() > kFramesMax) S().frames.pop_front();
  }
  sim::eth_wired_send(frame, length);  // onto the wire when the ports are wired
  return (int)length;
}

uint8_t* board_warm_ram(uint32_t addr, size_t length) {
  load_warm_file_once(S());
  if (addr < WARM_RAM_ADDR) return nullptr;
  size_t ofs = addr - WARM_RAM_ADDR;
  if (ofs > WARM_RAM_SIZE || length > WARM_RAM_SIZE - ofs) return nullptr;
  return S().warm_ram + ofs;
}
