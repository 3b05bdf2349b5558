// The platform's neighbour services as recording stand-ins, for the call
// manager's tests; a reboot is recorded, never carried out.
#include <atomic>
#include <cstdint>

#include "support/platform_doubles_symbols.inc"

std::atomic<uint32_t> g_test_reset_flag{0};
uint32_t get_app_hw_reset_flag() { return g_test_reset_flag.load(); }
