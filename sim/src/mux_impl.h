// The driver multiplexer's side inside the simulated board: the board's
// receive path offers each frame to the protocols bound beside IP.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim {
// True when a bound protocol took the frame (it then does not reach the stack).
bool mux_deliver(int mac, const uint8_t* frame, size_t length, uint32_t rx_info);
}  // namespace sim
