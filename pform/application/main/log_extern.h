// What the logging service, the remote log line, the user-data transfer and
// the software reboot call in the services around them: the call manager's
// time stamp and melody stop, the background
// reclaim's stop and busy flags, the upgrade's image-download flag, the
// address validators of the boot menus and of the voice code, the last
// call's RTCP figures, and the board's SoC reset. Each is defined by the
// service that owns it; the declarations here are what this code relies on.
#pragma once
#include <cstdint>

#include "pform/application/ffs/doreclaim_task.h"

// Call manager: the current local time as "%02d%02d%02d-%02d%02d%02d" in one
// shared static text that every call rewrites; stops the synthesizer's playback.
char* phone_get_time();
int maStop();

// Background reclaim: stop it and wait for its current pass; whether the task
// "DoReclaim" exists. (Its busy flags are in pform/application/ffs/doreclaim_task.h.)
void stop_doreclaim_task();
int is_doreclaim_task_exist();


// Boot-menu settings: ip_valid, 1 for a usable IPv4 address text.
#include "pform/application/prov/setting_validate.h"
// Voice code: 1 when the text is a dotted IPv4 address fit for a server.
int IPisValid(const char* text);
// The voice code registers where the jitter, total packet count and lost
// packets of the last call come from; each reads 0 until it does.
void log_register_qos_figures(uint32_t (*jitter)(), uint32_t (*total_packets)(), uint32_t (*lost_packets)());

// Board start-up: the SoC reset (mode 1 or 2), which first switches the LCD's
// supply off and powers the panel down; -1 for another mode.
int tnetv1050_sys_reset(int mode);
