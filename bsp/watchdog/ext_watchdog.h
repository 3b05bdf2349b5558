// The external watchdog: it resets the board unless GPIO 51 keeps changing
// level. From board start-up on, timer 0 toggles the line every 100 ms; the
// keypad driver later reprograms timer 0 to its 3 ms tick, which toggles the
// line as well. A reboot that must end in a full board reset stops the
// toggling and holds the line, so that the watchdog fires.
#pragma once
#include <cstdint>

constexpr int EXT_WATCHDOG_GPIO = 51;
constexpr uint32_t EXT_WATCHDOG_REFRESH_US = 100000;

// Start-up: makes GPIO 51 an output and has timer 0 call refresh_watchdog
// every 100 ms.
void enable_refresh_watchdog();
void refresh_watchdog();
// One toggle: the 3 ms tick and long interrupt-locked loops call it.
void watchdog_toggle();
// Stops the toggling, holds GPIO 51 high and waits for the watchdog; does not return.
[[noreturn]] void Reset_by_EXWatchdog();
// Target-shell aids.
int ext_wdtimer_task_create();
void ext_wdtimer_task();
void test_timer(int ticks);
void test_timer_cb(intptr_t ticks);
void test_timer_stop();
