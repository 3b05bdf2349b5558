// What the board's switch holds of its 802.1Q configuration, for tests: the
// VLAN table and the port options as the bridge calls left them.
#pragma once
#include <cstdint>
#include <map>

namespace sim {

struct EswVlanEntry {
  uint32_t members = 0;   // port mask, bit (port - 1)
  uint32_t untagged = 0;
  bool fwd_all_set = false;
  uint32_t fwd_broadcast = 0;
  uint32_t fwd_unknown = 0;
};

struct EswVlanState {
  bool active = false;  // the table is in use (set by the first VLAN added)
  std::map<uint32_t, EswVlanEntry> vlans;
  // per port 1..3 (index 0 unused)
  uint32_t pvid[4] = {1, 1, 1, 1};
  bool ingress_filter[4] = {};
  bool drop_untagged[4] = {};
  uint8_t prio_map[4][8] = {};  // incoming level -> outgoing level
  bool rsvd_mcast_forwarding = true;
  uint64_t bridge_calls = 0;    // successful and refused calls alike
};

EswVlanState esw_vlan_state();

}  // namespace sim
