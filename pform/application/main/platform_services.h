// What MAIN and the start-up defaults call in the platform itself and in the
// storage below it that has no header of its own yet: the LED and text
// display handlers, the settings commands and the upgrade's start-up. (The
// layers above register through cm_services.h, voice_services.h,
// net_services.h, gui_services.h and uiu/boot_menus.h.)
#pragma once
#include <cstdint>

// logging and reboot: save_log_msg, send_event_syslog, send_syslog_error, app_hw_reset
#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"

// ---- audio path, tones, rings, beeps, volume, RTP and SRTP ----
#include "pform/application/main/audio_action.h"
#include "pform/application/main/rtp_action.h"

// ---- LEDs, text display, test aids ----
#include "pform/application/main/test_aids.h"
int led_report_message(uint8_t command, uint32_t led, uint8_t colour, uint8_t speed);
int lcd_report_message(uint8_t event, uint8_t command, uint8_t arg, const char* text);

// ---- settings commands and upgrade ----
#include "pform/application/prov/shell_settings.h"  // show_cmd_proc, set_cmd_proc
// sw_upgrade_init: the upgrade's own header
#include "pform/application/prov/upgrade_tftp.h"

