// The board's two reboot paths: the SoC's software reset, and the reboot
// through the monitor, which first leaves the processor's registers in the
// warm-RAM exception record and then resets by software or by the external
// watchdog.
#pragma once
#include <cstdint>

// 1: sysToMonitor resets the SoC by software; anything else: by the watchdog.
extern uint32_t sw_reset;

// The SoC reset (mode 1 or 2), which first switches the LCD's supply off and
// powers the panel down; -1 for another mode.
int tnetv1050_sys_reset(int mode);
// Saves the exception record and reboots; does not return.
[[noreturn]] void sysToMonitor();
