// The keypad driver's two timer interrupts: the time one 10 ms tick (key
// matrix, hook switch, one-second tick, link watch) and one 3 ms tick (wheel,
// watchdog line) take, and that time as a share of the tick's period
// ("of_period": 0.001 means the handler takes a thousandth of its period).
// The neighbour services the ticks reach are stand-ins that do nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "bsp/keypad/kpad_drv.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/main_mcb.h"
#include "bsp/board_net_type.h"
#include "bsp/board_reset.h"
#include "bsp/board_startup.h"
#include "pform/application/main/cm_services.h"
#include "pform/application/main/net_services.h"
#include "sim/board.h"
#include "sim/sim.h"
#include "vxworks.h"

namespace {

// A powered-on board with MAIN and the keypad driver; the ticks are called
// directly, as their interrupt would.
void power_on() {
  sim::kernel_reset();
  sim::clock_set_manual(true);
  sim::kernel_start_services();
  sim::console_set_echo(false);
  sysClkRateSet(500);
  // the call manager's queue takes every post; the link reads the board's
  platform_cm_services cm{};
  cm.send_msg_to_cm = [](const uint8_t*, int) { return 0; };
  platform_register_cm(&cm);
  platform_net_services net{};
  net.eimLinkConfigShow = [](int verbose) -> uint32_t { return verbose ? 1 : board_eth_port_status(); };
  platform_register_net(&net);
  std::memset(&main_mcb, 0, sizeof main_mcb);
  main_mcb.last_released_key = 255;
  appmain_task_create();
  set_key_mapping(4);
  enable_refresh_watchdog();
  kpad_drv_init(KPAD_REG_BASE, tnetv1050_vbus_freq_get(), 37, 3);
  sim::watchdog_set_enabled(false);  // the clock stands still here
  sim::key_release_all();
  sim::settle();
}

void power_off() {
  sim::key_release_all();
  sim::kernel_reset();
  sim::clock_set_manual(false);
  sim::console_set_echo(true);
}

void share_of_period(benchmark::State& state, double period_s) {
  state.counters["of_period"] =
      benchmark::Counter(period_s, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// No key: a poll that reads the columns and finds nothing.
void BM_Tick10ms_Idle(benchmark::State& state) {
  power_on();
  for (auto _ : state) kpad_tick_10ms(0);
  share_of_period(state, 0.010);
  power_off();
}
BENCHMARK(BM_Tick10ms_Idle);

// A key held: every poll confirms it with one row drive.
void BM_Tick10ms_KeyHeld(benchmark::State& state) {
  power_on();
  sim::key_press(6, 3);  // the last row of the map
  for (int i = 0; i < 10; ++i) kpad_tick_10ms(0);
  sim::settle();
  for (auto _ : state) kpad_tick_10ms(0);
  share_of_period(state, 0.010);
  power_off();
}
BENCHMARK(BM_Tick10ms_KeyHeld);

// The first sight of a key in the last row: the row search drives every row
// before it (the worst poll); each search is followed by a poll that loses
// the key again, so the figure is the mean of the two.
void BM_Tick10ms_RowSearch(benchmark::State& state) {
  power_on();
  bool down = false;
  for (auto _ : state) {
    down = !down;
    if (down) sim::key_press(6, 3);
    else sim::key_release(6, 3);
    kpad_tick_10ms(0);
  }
  share_of_period(state, 0.010);
  power_off();
}
BENCHMARK(BM_Tick10ms_RowSearch);

// The 3 ms tick: the wheel's two lines and one toggle of the watchdog line.
void BM_Tick3ms(benchmark::State& state) {
  power_on();
  for (auto _ : state) kpad_tick_3ms(0);
  share_of_period(state, 0.003);
  power_off();
}
BENCHMARK(BM_Tick3ms);

}  // namespace
