// The board's Ethernet MACs as their drivers see them, beyond the status word
// and the plain LAN-side send of target/board.h: the switch type's three-port
// switch (LAN, PC and the CPU port into the telephone's stack) with its
// directed send, the NAT type's two controllers ("cpmac" units 0 and 1), the
// station addresses, and the receive hook that sees every frame the board
// hands up to the stack.
//
// Port numbering of the switch, fixed here once: LAN 1, PC 2, CPU 3. Without
// wires (the telephone on loopback) frames go to the capture list only and
// nothing is received.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int ESW_PORT_LAN = 1;
constexpr int ESW_PORT_PC = 2;
constexpr int ESW_PORT_CPU = 3;
// Flag word of the switch's send: (port << 16) | ESW_DIRECTED sends out of
// that port only; 0 leaves the forwarding to the switch.
constexpr uint32_t ESW_DIRECTED = 0x800000;
// Receive information of a frame handed up by the switch: the port it
// entered at, as (port << 16) like the directed send's flag word. So bit
// 0x10000 is set for a frame from the LAN port (1) and clear for one from
// the PC port (2), which the 802.1X relay sends out of the other port.
constexpr int ESW_RX_PORT_SHIFT = 16;
constexpr uint32_t ESW_RX_PORT_MASK = 0x30000;
constexpr uint32_t ESW_RX_FROM_LAN = 0x10000;
inline int esw_rx_port(uint32_t rx_info) { return (int)((rx_info & ESW_RX_PORT_MASK) >> ESW_RX_PORT_SHIFT); }

// Which MAC handed a frame up: the switch's CPU port, or a controller.
constexpr int ETH_MAC_SWITCH = 0;
constexpr int ETH_MAC_CPMAC0 = 1;
constexpr int ETH_MAC_CPMAC1 = 2;

// Called in the driver's receive context for every frame before the stack
// gets it. It may rewrite the frame in place (the length stays) and returns
// 0 to pass it up, non-zero to drop it. Must not block.
typedef int (*board_eth_rx_hook)(int mac, uint8_t* frame, size_t length, uint32_t rx_info);
// Installs the hook (null removes it).
void board_eth_set_rx_hook(board_eth_rx_hook hook);
// The switch's second receive channel, with a routine of its own in place
// of the hook above: frames to the reserved group addresses
// 01:80:C2:00:00:00 to 0F that entered at the LAN or PC port, which the
// switch keeps on their link and traps to the processor, come up here; all
// others on the first channel. The routine has the hook's contract and may
// also send with board_eth_switch_send. Null removes it.
void board_eth_set_rx2_hook(board_eth_rx_hook hook);

// The switch's send from its CPU port with a flag word as above. The length,
// or -1 for a bad frame or a port outside 1..3.
int board_eth_switch_send(const void* frame, size_t length, uint32_t flags);
// A complete frame out of "cpmac" unit 0 (LAN) or 1 (PC). The length, or -1.
int board_eth_unit_send(int unit, const void* frame, size_t length);
// Programs a MAC's station address (unit 0 the LAN-side MAC, which in the
// switch type is the CPU port's; unit 1 the PC-side controller). 0, or -1.
int board_eth_set_station_address(int unit, const uint8_t* mac);
// 1 when the board's ports are wired into a network, 0 on loopback.
int board_eth_wired();
