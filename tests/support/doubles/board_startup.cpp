// Stand-ins for the board start-up's network type and SoC reset, which are
// not built yet (a folder that wants them names "board_startup" in its
// doubles.txt): the type platform_double::set_network_type set, and the
// reset as the board's software-reset register does it.
#include <string>

#include "bsp/board_net_type.h"
#include "bsp/board_reset.h"
#include "support/platform_doubles.h"
#include "target/board.h"

uint32_t DRN48XX_get_network_type() { return platform_double::network_type(); }

int tnetv1050_sys_reset(int mode) {
  if (mode != 1 && mode != 2) return -1;
  platform_double::record("tnetv1050_sys_reset(" + std::to_string(mode) + ")");
  mmio_write32(SW_RESET_REG, (uint32_t)mode);
  return 0;
}
