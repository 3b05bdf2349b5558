// What the platform's MAIN task, key road and start-up defaults call in the
// rest of the telephone: the call manager, voice and sound, the network
// set-up, and the platform's own audio, RTP, LED, text-display, menu, log and
// reboot handlers. Only declarations: each service is defined by the module
// that owns it.
#pragma once
#include <cstdint>

// logging and reboot: save_log_msg, send_event_syslog, send_syslog_error, app_hw_reset
#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"

// ---- call manager ----
// Posts an internal call-manager message (the bytes of a _QCmTaskMsg) without
// waiting: 0 posted, -1 not.
int send_msg_to_cm_drn4870W(const uint8_t* msg, int length);
// 0 for a PBX that speaks IAP, 1 for the older key-phone protocol.
int get_protocol_type();

// ---- voice and sound ----
int key_buffer_for_dtmf(int channel, int key);
int dsp_cmd_proc(int argc, char** argv);

// ---- network set-up ----
// The telephone's own IPv4 address in network order; 0 or -1.
int hwu_get_ip_address(uint32_t* out);
// The telephone's 6-byte MAC address.
int hwu_get_mac_address(uint8_t* out);
// Sends a complete Ethernet frame raw on the LAN-side driver.
int send_data(const uint8_t* frame, int length);
// The Ethernet ports' status word (0x80 LAN link ...); 1 when verbose.
uint32_t eimLinkConfigShow(int verbose);
// Set by PPPoE (and by a MAIN network event) when the authentication failed.
extern uint32_t pppoe_auth_fail;

// ---- board start-up ----
// The network type: 0 switch, 1 NAT.
uint32_t DRN48XX_get_network_type();
// The boot mode chosen by the keys held at power-on: 0 normal, 1 diagnostic
// self-test, 2 configuration set-up menu, 3 Ethernet test menu.
extern uint8_t BOOT_KEY;

// ---- audio path, tones, rings, beeps and volume ----
int dsp_action_api(uint8_t event, uint8_t arg);
int dsp_tone_action_api(uint8_t event, uint8_t arg);
int dsp_ringtone_action_api(uint8_t event, uint8_t arg);
int dsp_beeptone_action_api(uint8_t event);
int dsp_volume_action_api(uint8_t event, uint8_t arg);
int dsp_error_action_api();

// ---- RTP and SRTP ----
int rtp_start_action_api(uint32_t codec, uint32_t packet_time, uint32_t l0, uint32_t l1, uint32_t l2,
                         uint32_t l3, uint32_t r0, uint32_t r1, uint32_t r2, uint32_t r3);
int rtp_stop_action_api();

// ---- LEDs, text display, test aids ----
int led_report_message(uint8_t command, uint32_t led, uint8_t colour, uint8_t speed);
int lcd_report_message(uint8_t event, uint8_t command, uint8_t arg, const char* text);
// Clears the address-conflict flag of the text display and ends the
// address-conflict announcer.
void clean_conflict_flag();
int lcs_send_message(int kind);

// ---- boot-time menus ----
void menu_diag_keydown(uint32_t key);
void menu_diag_keyup(uint32_t key, uint32_t rest_ms);
void setup_operate(uint32_t key);
void menu_eim_keydown(uint32_t key);
void menu_eim_keyup(uint32_t key);


// ---- settings commands and upgrade ----
int show_cmd_proc(int argc, char** argv);
int set_cmd_proc(int argc, char** argv);
void sw_upgrade_init();
// The upgrade-running word of the upgrade-request record: non-zero while an
// upgrade procedure or a "dl" download runs.
uint32_t get_upgrade_running();

