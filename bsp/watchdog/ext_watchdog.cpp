// The external watchdog line (GPIO 51): the start-up refresh on timer 0, the
// toggle of the keypad driver's 3 ms tick, the reset through the watchdog,
// and the target-shell aids that exercise the line.
#include "bsp/watchdog/ext_watchdog.h"

#include "target/board.h"
#include "vx_io.h"
#include "vxworks.h"

namespace {

// The two level words are not shared: each toggling context has its own.
int g_refresh_level = 0;
int g_toggle_level = 0;
WDOG_ID g_test_wd = nullptr;
int g_test_level = 0;

void refresh_isr(intptr_t) { refresh_watchdog(); }

void ext_wdtimer_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       intptr_t, intptr_t) {
  ext_wdtimer_task();
}

}  // namespace

void enable_refresh_watchdog() {
  // the watchdog's input is a GPIO output from the start on
  tnetv1050_gpio_ctrl(EXT_WATCHDOG_GPIO, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_reset_ctrl(RESET_MODULE_TIMER0, 0);
  tnetv1050_reset_ctrl(RESET_MODULE_TIMER0, 1);
  sysHwIntConnect(INT_LINE_TIMER0, refresh_isr, 0);
  sysHwIntEnable(INT_LINE_TIMER0);
  int ret = timer16_set_params(TIMER0_BASE, tnetv1050_vbus_freq_get(), TIMER_MODE_PERIODIC, EXT_WATCHDOG_REFRESH_US);
  if (ret == 0) vx::printf("watchdog_timer create success[ret=%d]\n", ret);
  else vx::printf("watchdog_timer create fail[ret=%d]\n", ret);
  timer16_ctrl(TIMER0_BASE, 1);
}

void refresh_watchdog() {
  tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, g_refresh_level);
  g_refresh_level ^= 1;
}

void watchdog_toggle() {
  tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, g_toggle_level);
  g_toggle_level ^= 1;
}

void Reset_by_EXWatchdog() {
  timer16_ctrl(TIMER0_BASE, 0);
  sysHwIntDisable(INT_LINE_TIMER0);
  tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, 1);
  // the watchdog resets the board within its bound; until then nothing runs on
  for (;;) taskDelay(1);
}

int ext_wdtimer_task_create() { return taskSpawn("tExtWDT", 0, 0, 2048, ext_wdtimer_entry); }

void ext_wdtimer_task() {
  for (;;) {
    tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, 0);
    taskDelay(sysClkRateGet() / 20);
    tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, 1);
    taskDelay(sysClkRateGet() * 150 / 1000);
  }
}

void test_timer(int ticks) {
  g_test_wd = wdCreate();
  if (!g_test_wd) {
    vx::printf("FATAL: Failed to create a wd timer.\n");
    return;
  }
  wdStart(g_test_wd, ticks, test_timer_cb, ticks);
  vx::printf("Test Timer Start. Ticks = 100\n");
}

void test_timer_cb(intptr_t ticks) {
  g_test_level ^= 1;  // the first expiry drives the line high
  tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, g_test_level);
  vx::printf(g_test_level ? "Time Out. GPIO51 High\n" : "Time Out. GPIO51 Low\n");
  if (g_test_wd && wdStart(g_test_wd, (int)ticks, test_timer_cb, ticks) == OK)
    vx::printf("Test Timer Start. Ticks = 200\n");
}

void test_timer_stop() {
  if (g_test_wd) wdDelete(g_test_wd);
  g_test_wd = nullptr;
}
