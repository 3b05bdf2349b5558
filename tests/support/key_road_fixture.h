// A telephone whose key road runs: MAIN with its queue and timers, the
// watchdog refresh of the board start-up, the 4870W key map and the keypad
// driver with its two ticks, on the manual clock at 500 ticks a second. The
// call manager's queue is the recording stand-in (support/cm_double.h), the
// layers above the platform are platform_double's stand-ins, registered
// through their doors. Test folders that use it name log_service,
// display_handlers, settings_commands and board_startup in their doubles.txt.
#pragma once
#include <cstring>

#include "bsp/board_startup.h"
#include "bsp/keypad/kpad_drv.h"
#include "bsp/watchdog/ext_watchdog.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/prov/setting_access.h"
#include "pform/application/prov/upgrade_state.h"
#include "pform/application/uiu/kpi_report.h"
#include "pform/application/uiu/uiu_start.h"
#include "sim/board.h"
#include "support/cm_double.h"
#include "support/platform_doubles.h"
#include "support/sim_fixture.h"

// MAIN alone, without the keypad driver.
class MainTaskTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    kpad_clear_reports();  // the stand-ins below register again
    cm_double::reset();
    platform_double::reset();
    sysClkRateSet(500);
    std::memset(&main_mcb, 0, sizeof main_mcb);
    main_mcb.last_released_key = 255;
    BOOT_KEY = 0;
    hoff_dup = 0;
    upgrade_register_running_reader(platform_double::upgrade_running);
    uiu_register_platform();  // MAIN's UIU events and ticks reach the unit, as at start-up
    ASSERT_EQ(appmain_task_create(), 1);
    settle();
  }
  // Key and hook messages the call manager received.
  static std::vector<cm_double::Msg> keys() { return cm_double::messages_of_type(2); }
};

// MAIN and the keypad driver.
class KeyRoadTest : public MainTaskTest {
 protected:
  void SetUp() override {
    MainTaskTest::SetUp();
    sim::key_release_all();
    sim::hook_on();
    sim::wheel_set_phase(0);
    enable_refresh_watchdog();
    set_key_mapping(4);
    sendkey_register_reports(kpi_uiu_report_key_down, kpi_uiu_report_hook);
    kpad_drv_init(KPAD_REG_BASE, tnetv1050_vbus_freq_get(), 37, 3);
    // let the hook switch and the link watch find the board's state; the
    // clock then stands on a scan of both ticks
    advance_ms(300);
    cm_double::clear_messages();
    platform_double::clear_calls();
    start_ns = sim::now_ns();
    count0 = timer1_count;
  }
  // The time (ms after the start) of the first 10 ms scan after `after_ms`
  // whose tick count is a multiple of `every` (3 hook, 50 link, 100 tick).
  uint64_t next_scan_ms(uint32_t every, uint64_t after_ms) const {
    for (uint64_t k = after_ms / 10 + 1;; ++k)
      if ((count0 + k) % every == 0) return k * 10;
  }
  // Moves the clock to `ms` after the driver started.
  void advance_to(uint64_t ms) {
    sim::ns_t target = start_ns + ms * sim::kMs;
    sim::ns_t now = sim::now_ns();
    if (target > now) sim::advance_ns(target - now);
  }
  uint64_t ms_since_start(sim::ns_t at) const { return (at - start_ns) / sim::kMs; }
  sim::ns_t start_ns = 0;
  uint32_t count0 = 0;
};
