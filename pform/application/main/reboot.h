// The software reboot: every software restart of the telephone goes through
// app_hw_reset(reason). It records why the telephone restarts, quiets the
// display, the flash and the sound chip, and resets the system-on-chip. A
// flag tells other tasks that a reboot has begun, so that they stop sending.
#pragma once
#include <cstdint>

// 1 from the start of a reboot on; never cleared.
extern uint32_t app_hw_reset_flag;
void set_app_hw_reset_flag();
uint32_t get_app_hw_reset_flag();

// Does not return. The reason names the calling function in square brackets
// followed by the cause, e.g. "[setup_reboot_op]Menu Reboot".
void app_hw_reset(const char* reason);
