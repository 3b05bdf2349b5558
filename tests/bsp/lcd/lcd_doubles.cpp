// Stand-in for the platform control block's boot mode, which the start
// screen drawn by the display driver's start-up asks.
#include <cstdint>

uint32_t g_test_boot_mode = 0;
uint32_t get_bootMode() { return g_test_boot_mode; }
