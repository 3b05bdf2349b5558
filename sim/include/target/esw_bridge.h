// The bridge calls of the board's Ethernet switch driver: its 802.1Q VLAN
// table (members and untagged ports per VLAN, forward-all sets), the port
// options (ingress filtering, dropping of untagged frames, the default VLAN
// id), the per-port priority map and the forwarding of reserved multicast.
// Each call looks the switch up as "esw" unit 3 and returns 0 for success;
// in the NAT type there is no switch and every call fails, changing nothing.
//
// Ports are those of target/eth.h (LAN 1, PC 2, CPU 3); a port set is a
// mask with bit (port - 1) set for each port, so 7 is all three.
#pragma once
#include <cstdint>

constexpr int BRIDGE_VLAN_ADD = 1;     // add or replace a VLAN
constexpr int BRIDGE_VLAN_DELETE = 2;  // remove a VLAN
constexpr int BRIDGE_INGRESS_FILTER = 2;  // settings of bridgeConfig
constexpr int BRIDGE_DROP_UNTAGGED = 3;
constexpr int BRIDGE_PVID = 4;
constexpr uint32_t BRIDGE_ENABLE = 0;  // values of the two on/off settings
constexpr uint32_t BRIDGE_DISABLE = 1;
constexpr uint32_t BRIDGE_PORTS_ALL = 7;

int bridgeVlanConfig(int operation, uint32_t vlan_id, uint32_t member_ports, uint32_t untagged_ports);
int bridgeConfig(int setting, int port, uint32_t value);
int bridgePriorityMap(int port, uint32_t incoming_level, uint32_t outgoing_level);
// The ports that get every frame of the VLAN addressed to a group or to a
// station not learnt yet: broadcasts over the first set, other group and
// unknown frames over the second.
int BridgeVlanFwdAllConfig(uint32_t vlan_id, uint32_t broadcast_ports, uint32_t unknown_ports);
int bridgeRsvdMcastFwding(int on);
