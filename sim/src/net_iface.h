// The simulated target's interface table, inside the simulated target.
#pragma once
#include <cstdint>

namespace sim {
// The network interface's address (host order) when it lies on loopback,
// else 0: the address that the any-address stands for in a bind.
uint32_t net_loopback_own_address();
}  // namespace sim
