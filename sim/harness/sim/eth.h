// Wiring the board's Ethernet ports into a network of a test's making: the
// board-side ends of veth pairs (in a namespace of their own, so that no
// stack but the telephone's sees their frames) become the LAN and PC ports,
// and the telephone's stack gets its interfaces as TAP devices in the
// calling thread's namespace ("esw3" in the switch type, "cpmac0" and
// "cpmac1" in the NAT type). Frames move between them in userspace.
#pragma once
#include <cstdint>
#include <string>

namespace sim {

struct EthWiring {
  int network_type = 0;     // 0 switch, 1 NAT
  std::string board_netns;  // the namespace of the board-side ends, as a path (/proc/PID/ns/net)
  std::string lan_if;       // board-side end towards the LAN
  std::string pc_if;        // board-side end towards the PC (may be empty)
};

// Wires the ports and starts the frame mover; "" on success, else what failed.
std::string eth_wire(const EthWiring& wiring);
// Stops the mover and removes the stack's interfaces.
void eth_unwire();
bool eth_is_wired();
// Frames moved so far: handed up to the stack, and sent onto the wires.
uint64_t eth_frames_up();
uint64_t eth_frames_out();
// Frames the switch's first or second receive channel handed up.
uint64_t eth_channel_frames(int channel);

}  // namespace sim
