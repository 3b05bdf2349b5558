// The board start-up's network type (switch or NAT) as NET_NAT_MODE sets
// it, the SoC's software reset, which first powers the panel down, and the
// reboot through the monitor, which first leaves the exception record in
// warm RAM.
#include <cstring>

#include "bsp/board_startup.h"
#include "bsp/board_net_type.h"
#include "bsp/board_reset.h"
#include "bsp/exc_record.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "bsp/flash/sys_env.h"
#include "bsp/lcd/khd270pa.h"
#include "target/board.h"
#include "vx_io.h"

uint32_t DRN_NAT_TYPE = 0;
uint32_t DRN_TNETV1050_CPMAC0 = 0;
uint32_t DRN_TNETV1050_CPMAC1 = 0;
uint32_t DRN_TNETV1050_ESWITCH = 1;
uint32_t sw_reset = 0;

namespace {
constexpr uint32_t kSwResetReg = 0xA8611604;
}  // namespace

void DRN48XX_set_network_type(uint32_t type) {
  DRN_NAT_TYPE = type;
  DRN_TNETV1050_CPMAC0 = DRN_TNETV1050_CPMAC1 = type == 1 ? 1 : 0;
  DRN_TNETV1050_ESWITCH = type == 1 ? 0 : 1;
}

uint32_t DRN48XX_get_network_type() { return DRN_NAT_TYPE; }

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

void sysToMonitor() {
  save_exception_regs();
  // (the data cache over the record is written back: nothing to do here)
  if (sw_reset == 1) tnetv1050_sys_reset(1);
  Reset_by_EXWatchdog();
}
