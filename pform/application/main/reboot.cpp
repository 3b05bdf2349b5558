// The software reboot path (see reboot.h). The steps run in the caller's
// task, in this order; interrupts are locked only at the end. No step has a
// failure path: a failure to write the log line still resets the board.
#include "pform/application/main/reboot.h"

#include "bsp/board_reset.h"
#include "bsp/board_startup.h"
#include "bsp/lcd/dispdrv.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/log_service.h"
#include "target/board.h"
#include "target/boot.h"
#include "target/lcd.h"
#include "vx_io.h"
#include "vxworks.h"

uint32_t app_hw_reset_flag = 0;

namespace {
constexpr int kWatchdogGpio = 51;
// a reset starts with the memory of a power-on: the reboot is over
const bool g_reset_hook = (sim::add_reset_hook([] { app_hw_reset_flag = 0; }), true);
}

void set_app_hw_reset_flag() { app_hw_reset_flag = 1; }
uint32_t get_app_hw_reset_flag() { return app_hw_reset_flag; }

void app_hw_reset(const char* reason) {
  set_app_hw_reset_flag();
  fill_rect_color(0, 0, LCD_SCREEN_WIDTH - 1, LCD_SCREEN_HEIGHT - 1, 0x000000);
  dispdrv_request_flush();
  stop_doreclaim_task();
  platform_cm().ma_stop();
  save_error_log(reason ? reason : "");
  lcd_hal_stop();
  int key = intLock();
  tnetv1050_gpio_out(kWatchdogGpio, 1);
  tnetv1050_sys_reset(1);
  // The reset ends this task; should the board not reset, the task stays
  // parked here rather than return into a telephone that is shutting down.
  intUnlock(key);
  vx::printf("[app_hw_reset] the board did not reset\n");
  for (;;) {
    taskSuspend(0);
    taskDelay(1000);
  }
}
