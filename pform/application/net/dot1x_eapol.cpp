// The EAPOL layer of 802.1X: attachments to the board's drivers through the
// driver multiplexer, the checks on received EAPOL frames before the bound
// supplicant sees them, and the send of EAPOL frames straight into the WAN
// driver (the switch sends the PAE group's frames out of the LAN port).
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "bsp/board_startup.h"
#include "dot1x.h"
#include "eth_hooks.h"
#include "netutl.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "target/boot.h"
#include "target/eth.h"
#include "vx_io.h"
#include "vx_mux.h"

const uint8_t dot1x_pae_group[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x03};

namespace {

constexpr size_t kLinkHeader = 14;
constexpr size_t kEapolHeader = 4;
constexpr size_t kPaddedData = 47;  // data of a minimum-size frame may run past its body

QKernelMutex g_mx;
// Held while a slot's receive routine runs and while it is unbound, so that
// once the unbind returns no receive still uses the owner's cookie. Taken
// in the driver's receive context: nothing that holds it takes another lock.
QKernelMutex g_rx_mx;
EAPOL_SLOT_app* g_slots = nullptr;
int g_slot_count = 0;

// A restart forgets the attachments (the multiplexer forgets its bindings).
const bool g_reset_hooked = (sim::add_reset_hook([] {
                               std::lock_guard<QKernelMutex> lk(g_mx);
                               delete[] g_slots;
                               g_slots = nullptr;
                               g_slot_count = 0;
                             }),
                             true);

uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// A refused frame or a driver's error, to the slot's owner.
void report(EAPOL_SLOT_app* slot, int error) {
  std::lock_guard<QKernelMutex> lk(g_rx_mx);
  if (slot->error) slot->error(slot->cookie, error);
}

// The multiplexer's receive routine of one slot.
void eapol_rcv(void* id, long type, const uint8_t* f, size_t n, uint32_t rx_info) {
  auto* slot = static_cast<EAPOL_SLOT_app*>(id);
  if (type != EAPOL_ETHERTYPE || !slot->active) return;
  // frames that entered at the PC port are the PC's own 802.1X, not ours
  if (esw_rx_port(rx_info) == ESW_PORT_PC) return;
  size_t at = kLinkHeader;
  if (n >= 18 && get16(f + 12) == 0x8100) at += 4;
  if (n < at + kEapolHeader) {
    dot1xEapolM2IfCtrUpdate_app(slot, false, n, true);
    report(slot, EAPOL_ERR_LENGTH);
    return;
  }
  int ptype = f[at + 1];
  size_t body = get16(f + at + 2);
  size_t data = n - at - kEapolHeader;
  if (ptype >= 5) {
    dot1xEapolM2IfCtrUpdate_app(slot, false, n, true);
    report(slot, EAPOL_ERR_TYPE);
    return;
  }
  // the supplicant sees the frame untagged: addresses, type, EAPOL on
  uint8_t copy[1522];
  std::memcpy(copy, f, 12);
  std::memcpy(copy + 12, f + at - 2, n - (at - 2));
  at = kLinkHeader;
  if (ptype == EAPOL_START || ptype == EAPOL_LOGOFF) {
    if (body) vx::printf("(dot1xEapolRcv) - EAPOL Start/Logoff with a body of %u bytes\n", (unsigned)body);
    copy[at + 2] = copy[at + 3] = 0;
    body = 0;
  } else if ((data > body && data >= kPaddedData) || data < body) {
    // a body that claims more than the frame holds would be read past its end
    dot1xEapolM2IfCtrUpdate_app(slot, false, n, true);
    report(slot, EAPOL_ERR_LENGTH);
    return;
  }
  dot1xEapolM2IfCtrUpdate_app(slot, false, n, false);
  std::lock_guard<QKernelMutex> lk(g_rx_mx);
  if (slot->receive) slot->receive(slot->cookie, copy, kLinkHeader + kEapolHeader + body);
}

void eapol_shutdown(void* id) { static_cast<EAPOL_SLOT_app*>(id)->active = 0; }

void eapol_error(void* id, int error) {
  auto* slot = static_cast<EAPOL_SLOT_app*>(id);
  report(slot, error);
}

}  // namespace

int dot1xEapolInit_app(int slots) {
  std::lock_guard<QKernelMutex> lk(g_mx);
  if (g_slots) {
    vx::printf("(dot1xEapolInit) Dot1X EAPOL has been initialized !!! \n");
    return -1;
  }
  if (slots <= 0) return -1;
  g_slots = new (std::nothrow) EAPOL_SLOT_app[slots]();
  if (!g_slots) return -1;
  g_slot_count = slots;
  return 0;
}

void dot1xEapolShutdown_app() {
  std::lock_guard<QKernelMutex> lk(g_mx);
  for (int i = 0; i < g_slot_count; ++i)
    if (g_slots[i].mux_cookie) muxUnbind(g_slots[i].mux_cookie);
  delete[] g_slots;
  g_slots = nullptr;
  g_slot_count = 0;
}

EAPOL_SLOT_app* dot1xEapolFindByDevice_app(int unit, const char* device) {
  if (!device) return nullptr;
  std::lock_guard<QKernelMutex> lk(g_mx);
  for (int i = 0; i < g_slot_count; ++i)
    if (g_slots[i].mux_cookie && g_slots[i].unit == unit && std::strcmp(g_slots[i].device, device) == 0)
      return &g_slots[i];
  return nullptr;
}

int dot1xEapolAttach_app(int unit, const char* device, int use_own_address) {
  if (!g_slots) {
    vx::printf("(dot1xEapolAttach) - EAPOL has not been initialised !!!\n");
    return -1;
  }
  if (!device || !muxDevExists(device, unit)) {
    vx::printf("(dot1xEapolAttach) - Unknown device %s (unit %d). \n", device ? device : "", unit);
    return -1;
  }
  if (dot1xEapolFindByDevice_app(unit, device)) {
    vx::printf("dot1xEapolAttach-EAPOL is already attached,%s-%d\n", device, unit);
    return 0;
  }
  std::lock_guard<QKernelMutex> lk(g_mx);
  EAPOL_SLOT_app* slot = nullptr;
  for (int i = 0; i < g_slot_count && !slot; ++i)
    if (!g_slots[i].mux_cookie) slot = &g_slots[i];
  if (!slot) {
    vx::printf("(dot1xEapolAttach)- no free control structure\n");
    return -1;
  }
  *slot = EAPOL_SLOT_app{};
  std::snprintf(slot->device, sizeof slot->device, "%s", device);
  slot->unit = unit;
  slot->mux_cookie = muxBind(device, unit, eapol_rcv, eapol_shutdown, eapol_error, EAPOL_ETHERTYPE, slot);
  if (!slot->mux_cookie) return -1;
  MuxIfData d{};
  if (muxIfData(slot->mux_cookie, &d) != OK || d.addr_length != 6) {
    vx::printf("dot1xEapolAttach-Unsupported interface-%s-%d-%d\n", device, unit, d.addr_length);
    muxUnbind(slot->mux_cookie);
    *slot = EAPOL_SLOT_app{};
    return -1;
  }
  slot->if_index = d.if_index;
  slot->if_type = d.if_type;
  slot->addr_length = d.addr_length;
  if (use_own_address == 1) hwu_get_mac_address(slot->source);
  else std::memcpy(slot->source, dot1x_pae_group, 6);
  slot->active = 1;
  return 0;
}

int dot1xEapolBind_app(EAPOL_SLOT_app* slot, EapolRcvRtn_app receive, EapolErrRtn_app error, void* cookie) {
  if (!slot) return -1;
  std::lock_guard<QKernelMutex> lk(g_mx);
  slot->receive = receive;
  slot->error = error;
  slot->cookie = cookie;
  return 0;
}

int dot1xEapolUnbind_app(EAPOL_SLOT_app* slot) {
  if (!slot) return -1;
  std::lock_guard<QKernelMutex> lk(g_mx);
  std::lock_guard<QKernelMutex> rx(g_rx_mx);
  slot->receive = nullptr;
  slot->error = nullptr;
  slot->cookie = nullptr;
  return 0;
}

int dot1xEapolSend_app(EAPOL_SLOT_app* slot, const uint8_t* destination, int packet_type, int body_length,
                       const uint8_t* body) {
  if (!slot || !destination) {
    vx::printf("Sanity Check Error\n");
    vx::printf(!slot ? "Cookie Error\n" : "MacAddress Error\n");
    return -1;
  }
  if ((packet_type == EAPOL_EAP_PACKET || packet_type == EAPOL_KEY) && !body) {
    vx::printf("PacketBody Error\n");
    return -1;
  }
  if (!slot->active) {
    vx::printf("(dot1xEapolSend) - Invalid EAPOL Cookie !\n");
    return 4;
  }
  MuxIfData d{};
  if (muxIfData(slot->mux_cookie, &d) != OK || !d.up_running) return 2;
  if ((packet_type == EAPOL_START || packet_type == EAPOL_LOGOFF) && body_length) {
    vx::printf("Invalid Packet Length Info\n");
    return 1;
  }
  if (body && body_length <= 0) {
    vx::printf("Inconsistent Packet Length body info\n");
    return 1;
  }
  size_t len = kLinkHeader + kEapolHeader + (size_t)(body ? body_length : 0);
  bool nat = std::strcmp(slot->device, "cpmac") == 0;
  END_OBJ* end = nat ? getEndObj(slot->unit) : esw_getEndObj();
  M_BLK* m = len < 1519 ? dhcps_MBlkGet((int)len, end) : nullptr;
  if (!m) {
    vx::printf("Could not allocate MBLK\n");
    return 3;
  }
  // the link header, then the EAPOL header: version, type, body length
  uint8_t* f = m->data;
  std::memcpy(f, dot1x_pae_group, 6);  // every supplicant frame goes to the PAE group
  (void)destination;
  std::memcpy(f + 6, slot->source, 6);
  f[12] = EAPOL_ETHERTYPE >> 8;
  f[13] = EAPOL_ETHERTYPE & 0xFF;
  f[14] = EAPOL_VERSION;
  f[15] = (uint8_t)packet_type;
  f[16] = (uint8_t)((body ? body_length : 0) >> 8);
  f[17] = (uint8_t)(body ? body_length : 0);
  if (body) std::memcpy(f + 18, body, (size_t)body_length);
  int r = nat ? cpmac_p_END_send(end, m) : eSwitch_p_END_send(end, m);  // the driver frees the buffer
  if (r == 0) {
    dot1xEapolM2IfCtrUpdate_app(slot, true, len, false);
    vx::printf("Sending O.K.\n");
    return 0;
  }
  dot1xEapolM2IfCtrUpdate_app(slot, true, len, true);
  vx::printf("ENDERR\n");
  return 5;
}

int dot1xEapolIoctl_app(EAPOL_SLOT_app* slot, int request, const void* arg) {
  (void)arg;
  if (!slot || !slot->active) return -1;
  // an Ethernet driver has no WEP key slots
  if (request == EAPOL_IOCTL_WEP_KEY_SET || request == EAPOL_IOCTL_WEP_DEFAULT_SET) return -1;
  return -1;
}

void dot1xEapolM2IfCtrUpdate_app(EAPOL_SLOT_app* slot, bool out, size_t octets, bool error) {
  if (!slot) return;
  if (out) {
    if (!error) { slot->frames_out++; slot->octets_out += octets; }
  } else if (error) {
    slot->errors_in++;
  } else {
    slot->frames_in++;
    slot->octets_in += octets;
  }
}

void dot1xEapolPacketPrint_app(const uint8_t* f, size_t n) {
  if (!f || n < kLinkHeader + kEapolHeader) return;
  vx::printf("EAPOL: dst %02x:%02x:%02x:%02x:%02x:%02x src %02x:%02x:%02x:%02x:%02x:%02x ver %d type %d len %d\n",
             f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[14], f[15], get16(f + 16));
}
