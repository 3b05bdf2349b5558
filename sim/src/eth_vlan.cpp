// The board's switch as its bridge calls configure it: the 802.1Q VLAN table
// (members, untagged ports and forward-all sets per VLAN), the port options
// (default VLAN id, ingress filtering, dropping of untagged frames), the
// per-port priority map and the forwarding of reserved multicast, and the
// frame stage that the switch's frame mover runs each frame through.
#include "eth_vlan.h"

#include <cstring>
#include <mutex>

#include "sim/esw_vlan.h"
#include "sim/sim.h"
#include "target/board.h"
#include "target/boot.h"
#include "target/esw_bridge.h"
#include "target/eth.h"

namespace {

constexpr uint16_t kTpid = 0x8100;
// VLAN ids have 12 bits; 0 means that a frame carries no VLAN and 4095 is reserved, which leaves 1
// to 4094.
constexpr uint32_t kVidMax = 4094;
// Priorities are the 3-bit field of the tag.
constexpr uint32_t kLevelMax = 7;
// The switch register that the NAT type's start-up writes to take the
// switch out of the data path.
constexpr uint32_t kSwitchPortReg = 0xA8642884;
constexpr uint32_t kSwitchOutOfPath = 0x010000CE;

// Guards the table. The frame mover takes this mutex while it holds its own, so code holding this
// one must not call anything that takes the mover's.
std::mutex g_mx;

// The start-up table: no VLANs, and each priority maps to itself. Ports are numbered from 1, so
// row 0 of the map is unused.
sim::EswVlanState fresh() {
  sim::EswVlanState s;
  for (int p = 0; p < 4; ++p)
    for (uint8_t l = 0; l < 8; ++l) s.prio_map[p][l] = l;
  return s;
}

sim::EswVlanState& T() {
  static sim::EswVlanState* s = new sim::EswVlanState(fresh());
  return *s;
}

const bool g_reset_hooked = (sim::add_reset_hook([] {
                               std::lock_guard<std::mutex> lk(g_mx);
                               T() = fresh();
                             }),
                             true);

// Ports 1, 2 and 3 become 1, 2 and 4. Port 0 would shift by a negative count, so callers check the
// port first.
uint32_t bit(int port) { return 1u << (port - 1); }
bool port_ok(int port) { return port >= ESW_PORT_LAN && port <= ESW_PORT_CPU; }

// The switch is "esw" unit 3: absent in the NAT type.
bool switch_present() {
  // This takes the frame mover's mutex. The bridge calls therefore run switch_present before
  // locking g_mx; the other way round would reverse the mover's lock order and could deadlock.
  if (esw_vlan::wired_without_switch()) return false;
  return mmio_read32(kSwitchPortReg) != kSwitchOutOfPath;
}

}  // namespace

bool esw_vlan::reserved_group(const uint8_t* dst) {
  static const uint8_t kPrefix[5] = {0x01, 0x80, 0xC2, 0x00, 0x00};
  return std::memcmp(dst, kPrefix, 5) == 0 && dst[5] <= 0x0F;
}

int bridgeVlanConfig(int operation, uint32_t vlan_id, uint32_t member_ports, uint32_t untagged_ports) {
  if (!switch_present()) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  auto& t = T();
  // Counted before the arguments are checked, so refused calls count too, but calls made while the
  // switch is absent do not.
  t.bridge_calls++;
  if (vlan_id < 1 || vlan_id > kVidMax) return -1;
  if (operation == BRIDGE_VLAN_ADD) {
    // The untagged ports must be a subset of the members: members 5 with untagged 2 is refused,
    // since 2 & ~5 is not zero.
    if (member_ports > BRIDGE_PORTS_ALL || (untagged_ports & ~member_ports)) return -1;
    // Adding an existing VLAN replaces its port sets but keeps the forward-all sets it was given.
    auto& e = t.vlans[vlan_id];
    e.members = member_ports;
    e.untagged = untagged_ports;
    // Deleting a VLAN does not clear this. After the last one is deleted the switch stays
    // VLAN-aware, and frames are dropped for lack of a table entry.
    t.active = true;
    return 0;
  }
  if (operation == BRIDGE_VLAN_DELETE) return t.vlans.erase(vlan_id) ? 0 : -1;
  return -1;
}

int bridgeConfig(int setting, int port, uint32_t value) {
  if (!switch_present()) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  auto& t = T();
  t.bridge_calls++;
  if (!port_ok(port)) return -1;
  switch (setting) {
    case BRIDGE_INGRESS_FILTER:
    case BRIDGE_DROP_UNTAGGED:
      if (value != BRIDGE_ENABLE && value != BRIDGE_DISABLE) return -1;
      (setting == BRIDGE_INGRESS_FILTER ? t.ingress_filter : t.drop_untagged)[port] = value == BRIDGE_ENABLE;
      return 0;
    case BRIDGE_PVID:
      if (value < 1 || value > kVidMax) return -1;
      // The VLAN need not exist yet; ingress looks it up for each frame.
      t.pvid[port] = value;
      return 0;
    default:
      return -1;
  }
}

int bridgePriorityMap(int port, uint32_t incoming_level, uint32_t outgoing_level) {
  if (!switch_present()) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  auto& t = T();
  t.bridge_calls++;
  if (!port_ok(port) || incoming_level > kLevelMax || outgoing_level > kLevelMax) return -1;
  t.prio_map[port][incoming_level] = (uint8_t)outgoing_level;
  return 0;
}

int BridgeVlanFwdAllConfig(uint32_t vlan_id, uint32_t broadcast_ports, uint32_t unknown_ports) {
  if (!switch_present()) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  auto& t = T();
  t.bridge_calls++;
  if (vlan_id < 1 || vlan_id > kVidMax || broadcast_ports > BRIDGE_PORTS_ALL || unknown_ports > BRIDGE_PORTS_ALL)
    return -1;
  // Forward-all sets belong to an existing VLAN and disappear when it is deleted.
  auto it = t.vlans.find(vlan_id);
  if (it == t.vlans.end()) return -1;
  it->second.fwd_all_set = true;
  it->second.fwd_broadcast = broadcast_ports;
  it->second.fwd_unknown = unknown_ports;
  return 0;
}

int bridgeRsvdMcastFwding(int on) {
  if (!switch_present()) return -1;
  std::lock_guard<std::mutex> lk(g_mx);
  T().bridge_calls++;
  T().rsvd_mcast_forwarding = on != 0;
  return 0;
}

namespace sim {
// Returns a copy, so the caller can inspect it without holding the lock.
EswVlanState esw_vlan_state() {
  std::lock_guard<std::mutex> lk(g_mx);
  return T();
}
}  // namespace sim

namespace esw_vlan {

bool ingress(int port, uint8_t* f, size_t* n, Classified* c) {
  std::lock_guard<std::mutex> lk(g_mx);
  auto& t = T();
  *c = Classified{};
  if (!t.active || !port_ok(port)) return true;
  c->active = true;
  // 18 bytes are the Ethernet header with one tag. A shorter frame counts as untagged.
  bool tagged = *n >= 18 && (uint16_t)(f[12] << 8 | f[13]) == kTpid;
  uint16_t vid = 0;
  uint8_t level = 0;
  if (tagged) {
    // The tag word holds the priority in its top 3 bits and the VLAN id in its low 12: 0x6005 is
    // priority 3 in VLAN 5.
    uint16_t tci = (uint16_t)(f[14] << 8 | f[15]);
    vid = tci & 0x0FFF;
    level = (uint8_t)(tci >> 13);
    // Closes the gap the tag leaves after the MAC addresses: a 64-byte frame has 48 bytes moved
    // and becomes 60 long. The EtherType is then back at offset 12.
    std::memmove(f + 12, f + 16, *n - 16);
    *n -= kTagLen;
  } else if (t.drop_untagged[port]) {
    return false;
  }
  // A tag with VLAN id 0 keeps its priority and passes the drop-untagged option, which looks for
  // the tag alone.
  if (vid == 0) vid = (uint16_t)t.pvid[port];  // untagged or priority-tagged
  auto it = t.vlans.find(vid);
  // An unknown VLAN is dropped even when ingress filtering is off; the filter adds the test that
  // the port itself is a member.
  if (it == t.vlans.end()) return false;
  if (t.ingress_filter[port] && !(it->second.members & bit(port))) return false;
  c->vid = vid;
  // The map of the ingress port applies. Untagged frames enter it at level 0.
  c->prio = t.prio_map[port][level];
  return true;
}

uint32_t flood_ports(const Classified& c, int from, const uint8_t* f) {
  std::lock_guard<std::mutex> lk(g_mx);
  auto& t = T();
  uint32_t ports = BRIDGE_PORTS_ALL;
  if (c.active) {
    auto it = t.vlans.find(c.vid);
    // The lock is released between ingress and this call, so the VLAN may have been deleted
    // meanwhile.
    if (it == t.vlans.end()) return 0;
    ports = it->second.members;
    if (it->second.fwd_all_set) {
      static const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      // The forward-all sets narrow the members and cannot add to them. Broadcasts use the first
      // set; multicasts and unlearned stations use the second. With members 7, an unknown set of 6
      // and entry at port 1, the result is 6: ports 2 and 3.
      ports &= std::memcmp(f, kBroadcast, 6) == 0 ? it->second.fwd_broadcast : it->second.fwd_unknown;
    }
  }
  // Reserved group addresses (spanning tree, port authentication ...) stay
  // on their link: only the processor gets them.
  if (!t.rsvd_mcast_forwarding && esw_vlan::reserved_group(f) && from != ESW_PORT_CPU) ports &= bit(ESW_PORT_CPU);
  return ports & ~bit(from);
}

size_t egress(int port, const Classified& c, const uint8_t* f, size_t n, uint8_t* out) {
  if (!c.active) {
    std::memcpy(out, f, n);
    return n;
  }
  std::lock_guard<std::mutex> lk(g_mx);
  auto& t = T();
  auto it = t.vlans.find(c.vid);
  // Membership is checked here as well because a learned destination comes straight to this point
  // without passing flood_ports.
  if (it == t.vlans.end() || !(it->second.members & bit(port))) return 0;
  if (it->second.untagged & bit(port)) {
    std::memcpy(out, f, n);
    return n;
  }
  // The reverse of the split in ingress: priority 3 in VLAN 5 gives 0x6005.
  uint16_t tci = (uint16_t)(c.prio << 13 | (c.vid & 0x0FFF));
  std::memcpy(out, f, 12);
  out[12] = kTpid >> 8;
  out[13] = kTpid & 0xFF;
  out[14] = (uint8_t)(tci >> 8);
  out[15] = (uint8_t)tci;
  // The EtherType and payload move from offset 12 to 16, behind the new tag.
  std::memcpy(out + 16, f + 12, n - 12);
  return n + kTagLen;
}

}  // namespace esw_vlan
