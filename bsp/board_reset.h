// The board's two reboot paths: the SoC's software reset, and the reboot
// through the monitor, which first leaves the processor's registers in the
// warm-RAM exception record and then resets by software or by the external
// watchdog.
#pragma once
#include <cstdint>

#include "bsp/board_startup.h"  // tnetv1050_sys_reset

// 1: sysToMonitor resets the SoC by software; anything else: by the watchdog.
extern uint32_t sw_reset;

// Saves the exception record and reboots; does not return.
[[noreturn]] void sysToMonitor();
