// The board start-up's network type (switch or NAT) as NET_NAT_MODE sets
// it, and the SoC's software reset, which first powers the panel down.
#include <cstring>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/lcd/khd270pa.h"
#include "target/board.h"
#include "vx_io.h"

namespace {
uint32_t g_network_type = 0;
uint32_t g_cpmac0 = 0, g_cpmac1 = 0, g_eswitch = 1;
constexpr uint32_t kSwResetReg = 0xA8611604;
}  // namespace

void DRN48XX_set_network_type(uint32_t type) {
  g_network_type = type;
  g_cpmac0 = g_cpmac1 = type == 1 ? 1 : 0;
  g_eswitch = type == 1 ? 0 : 1;
}

uint32_t DRN48XX_get_network_type() { return g_network_type; }

void board_set_network_type_from_env() {
  const char* v = sys_getenv("NET_NAT_MODE");
  uint32_t type = 0;
  if (!v) {
    vx::printf("[BOOTMSG] Parameter empty : %s\n", "NET_NAT_MODE");
    sys_setenv("NET_NAT_MODE", "FALSE");
  } else if (!std::strcmp(v, "TRUE")) {
    type = 1;
  } else if (std::strcmp(v, "FALSE") != 0) {
    vx::printf("[BOOTMSG] Invalid Parameter : %s\n", "NET_NAT_MODE");
    sys_setenv("NET_NAT_MODE", "FALSE");
  }
  DRN48XX_set_network_type(type);
}

int tnetv1050_sys_reset(int mode) {
  if (mode != 1 && mode != 2) {
    vx::printf("ERROR : Wrong Parameter for reset\n");
    vx::printf("Valid Modes :  1 or 2 \n");
    return -1;
  }
  lcd_dac_control(20);  // the LCD's supply converter off
  KHD270PA_power_off_sequence();
  mmio_write32(kSwResetReg, (uint32_t)mode);
  return 0;
}
