// The 802.1Q stage of the board's three-port switch, as the switch's frame
// mover uses it: a frame's VLAN and priority at its ingress port, the ports
// it may be flooded to, and its form (tagged or not) at each egress port.
// While no VLAN was ever configured the switch is VLAN-unaware and frames
// pass as they came.
#pragma once
#include <cstddef>
#include <cstdint>

namespace esw_vlan {

constexpr size_t kTagLen = 4;

struct Classified {
  bool active = false;  // the table was in use when the frame entered
  uint16_t vid = 0;
  uint8_t prio = 0;
};

// Classifies a frame entering at `port` and strips its tag (the length
// shrinks by 4). False when the switch drops it at ingress.
bool ingress(int port, uint8_t* frame, size_t* length, Classified* c);
// The ports (mask, bit port - 1) a group frame or one to a station not
// learnt yet is flooded to.
uint32_t flood_ports(const Classified& c, int from, const uint8_t* frame);
// Writes the frame as it leaves at `port` into `out` (room for length + 4);
// its length, or 0 when the port is no member of the frame's VLAN.
size_t egress(int port, const Classified& c, const uint8_t* frame, size_t length, uint8_t* out);

// A reserved group address (01:80:C2:00:00:00 to 0F: spanning tree, port
// authentication ...), which the switch keeps on its link.
bool reserved_group(const uint8_t* dst);

// Provided by the frame mover: whether the board is wired as the NAT type,
// which has no switch.
bool wired_without_switch();

}  // namespace esw_vlan
