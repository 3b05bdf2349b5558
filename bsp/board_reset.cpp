// The board's reboot paths: the SoC's software reset (panel powered down
// first) and the reboot through the monitor, which leaves the exception
// record in warm RAM before it resets.
#include "bsp/board_reset.h"

#include "bsp/exc_record.h"
#include "bsp/lcd/khd270pa.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "target/board.h"
#include "vx_io.h"
#include "vxworks.h"

uint32_t sw_reset = 0;

int tnetv1050_sys_reset(int mode) {
  if (mode != 1 && mode != 2) {
    logMsg("ERROR : Wrong Parameter for reset\n");
    logMsg("Valid Modes :  1 or 2 \n");
    return -1;
  }
  lcd_dac_control(20);
  KHD270PA_power_off_sequence();
  mmio_write32(SW_RESET_REG, (uint32_t)mode);
  return 0;
}

void sysToMonitor() {
  save_exception_regs();
  // (the data cache over the record is written back: nothing to do here)
  if (sw_reset == 1) tnetv1050_sys_reset(1);
  Reset_by_EXWatchdog();
}
