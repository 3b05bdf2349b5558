// The entry that feeds arbitrary bytes to the DHCP client's reply reader as
// a datagram on port 68 answering the DISCOVER it last sent: the reply's
// match, its option walk and table, the lease times of an ACK, and the reads
// the client's states make of an accepted reply (addresses, lists, texts,
// the boot file field). The libFuzzer target and the replay of the
// committed corpus call it.
//
// The transaction id and the client hardware address are copied from the
// DISCOVER into the bytes (when they are long enough) so that most inputs
// reach the options; the exact bytes are held, so a read past the datagram
// is a fault.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "pform/application/main/main_mcb.h"
#include "pform/application/net/dhcp_msg.h"

namespace fuzz_entry {

inline bool dhcp_inside(const uint8_t* p, size_t n, const uint8_t* base, size_t size) {
  uintptr_t a = uintptr_t(p), b = uintptr_t(base);
  return a >= b && a - b <= size && n <= size - (a - b);
}

// One reply with plug-and-play off or on; 0 when everything held.
inline int dhcp_reply_pnp(const uint8_t* data, size_t size, bool pnp) {
  main_mcb.network.pnp_enable = pnp ? 1 : 0;
  static const uint8_t kMac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  mkDhcpDiscoverMsg(kMac, DhcpMsgSend);
  size_t n = size < size_t(DHCP_MSG_MAX) ? size : size_t(DHCP_MSG_MAX);
  std::unique_ptr<uint8_t[]> msg(new uint8_t[n]);
  if (n) std::memcpy(msg.get(), data, n);
  if (n >= 44) {
    std::memcpy(msg.get() + 4, DhcpMsgSend + 4, 4);
    std::memcpy(msg.get() + 28, DhcpMsgSend + 28, 16);
  }
  DhcpOptTable t;
  int bad = 0;
  int ok = parseDhcpMsg(&t, msg.get(), int(n));
  for (int code = 0; code < 256; ++code) {
    if (!t.opt[code]) continue;
    if (!ok) continue;  // a refused reply's table is not read
    int len = t.opt[code][0];
    if (!dhcp_inside(t.opt[code], size_t(len) + 1, msg.get(), n)) ++bad;
  }
  if (!ok) return bad;
  // what the client's states read of an accepted reply
  if (!t.opt[53] || t.opt[53][0] < 1) ++bad;
  for (int code : {1, 2, 51, 54, 58, 59}) {
    int len = 0;
    if (dhcp_opt(&t, code, &len) && len < 4) ++bad;
  }
  for (int code : {3, 4, 6, 7, 9, 42, 60, 128}) {
    int len = 0;
    if (dhcp_opt(&t, code, &len) && len % 4) ++bad;
  }
  setDhcpInfo(&t, msg.get());
  return bad;
}

inline int dhcp_reply_one(const uint8_t* data, size_t size) {
  int bad = dhcp_reply_pnp(data, size, false) + dhcp_reply_pnp(data, size, true);
  main_mcb.network.pnp_enable = 0;
  return bad;
}

}  // namespace fuzz_entry
