// The simulated target's interface table, inside the simulated target.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim {
// The network interface's address (host order) when it lies on loopback,
// else 0: the address that the any-address stands for in a bind.
uint32_t net_loopback_own_address();
}  // namespace sim

namespace sim {
// The wired ports (eth_ports.cpp): the link word from the veth carrier, and
// the LAN-side send onto the wire; false when the ports are not wired.
bool eth_wired_status(uint32_t* word);
bool eth_wired_send(const void* frame, size_t length);
// The station address programmed for the LAN-side driver (zeros before).
void eth_station_address(uint8_t* mac);
}  // namespace sim
