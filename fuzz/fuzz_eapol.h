// The entry that feeds arbitrary frames to what the switch hands up of
// 802.1X: each frame goes first to the second receive channel's routine
// (the relay of the PAE group between the LAN and PC ports), then to the
// driver multiplexer, whose EAPOL binding checks it and gives it to the
// supplicant's task (EAP with MD5-Challenge, EAPOL-Key, the PAE state
// machine). A fresh supplicant starts for each input on the switch type;
// the clock is manual and moves only when a step says so. The libFuzzer
// target and the replay of the committed corpus call it; the caller has
// the kernel up (fuzz_process_start, or a test on the manual clock).
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bsp/board_startup.h"
#include "fuzz/fuzz_steps.h"
#include "pform/application/net/dot1x.h"
#include "pform/application/net/eth_hooks.h"
#include "sim/sim.h"
#include "sim/src/mux_impl.h"
#include "target/eth.h"
#include "vxworks.h"

namespace fuzz_entry {

// Starts the supplicant as the start-up does (its start waits a few ticks,
// which pass here); true when it runs.
inline bool eapol_supplicant_start() {
  static std::atomic<int> result{2};
  result = 2;
  auto entry = [](intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                  intptr_t) { result = usrDot1xSuppInit("phone", "secret"); };
  DRN48XX_set_network_type(0);
  if (taskSpawn("fuzzd1x", 100, 0, 16384, entry) == ERROR) return false;
  for (int i = 0; i < 500 && result == 2; ++i) sim::advance_ms(2);
  sim::settle();
  return result == 0 && usrDot1xSuppGet() != nullptr;
}

inline void eapol_supplicant_stop() {
  usrDot1xSuppStop();
  dot1xEapolShutdown_app();
  sim::settle();
}

// Steps, each a flags byte and a 16-bit length (big-endian) of its frame:
//   bit 0  the frame entered at the PC port (else at the LAN port)
//   bit 1  its destination made the PAE group address
//   bit 2  its EtherType (after an 802.1Q tag, when one is there) made EAPOL
//   bit 3  afterwards five seconds pass (the supplicant's timers)
// Returns 0 when everything held.
inline int eapol_one(const uint8_t* data, size_t size) {
  if (!eapol_supplicant_start()) return 1;
  int bad = 0;
  StepReader steps(data, size, 0, 32);
  uint8_t flags;
  const uint8_t* p;
  size_t len;
  while (steps.next(&flags, &p, &len)) {
    // the switch hands up at most a tagged maximum frame
    std::vector<uint8_t> f(p, p + (len > 1522 ? 1522 : len));
    if ((flags & 2) && f.size() >= 6) std::memcpy(f.data(), dot1x_pae_group, 6);
    if ((flags & 4) && f.size() >= 14) {
      size_t t = f.size() >= 18 && f[12] == 0x81 && f[13] == 0x00 ? 16 : 12;
      f[t] = 0x88;
      f[t + 1] = 0x8E;
    }
    uint32_t info = (uint32_t)((flags & 1) ? ESW_PORT_PC : ESW_PORT_LAN) << ESW_RX_PORT_SHIFT;
    if (eth_receive_second_channel(ETH_MAC_SWITCH, f.data(), f.size(), info) == 0 && f.size() >= 14)
      sim::mux_deliver(ETH_MAC_SWITCH, f.data(), f.size(), info);
    sim::settle();
    if (flags & 8) {
      sim::advance_ms(5000);
      sim::settle();
    }
    DOT1X_SUPP_app* s = usrDot1xSuppGet();
    if (!s) return bad + 1;
    int st = s->state.load();
    if (st < DOT1X_LOGOFF || st > DOT1X_AUTHENTICATED_IDLE) ++bad;
  }
  eapol_supplicant_stop();
  return bad;
}

}  // namespace fuzz_entry
