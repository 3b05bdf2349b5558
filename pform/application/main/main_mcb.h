// The platform side's control block main_mcb: the network settings taken
// from the boot environment, link and network state, the PPP addresses, the
// audio-path state, MAIN's six key timers, the platform's trace keys, the
// voice channel's block, the active server and the SRTP settings of the next
// call. app_initialize_main builds it once at start-up, writing defaults for
// missing boot-environment keys, registering the trace keys and shell
// commands and choosing the active server. It has no lock: each field has its
// writers, as the start-up, MAIN, the call manager and the network set-up use it.
#pragma once
#include <cstdint>

#include "mxp.h"
#include "pform/application/main/appmain.h"
#include "pform/application/prov/appconfig.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/setting_access.h"  // current_server_index

struct appmain_timer_slot {
  appmain_msg record;   // posted to MAIQ at each expiry
  XTMRID handle;
  uint32_t running;
};

// The voice channel's control block (owned by the voice subsystem).
struct main_channel_block {
  uint16_t dsp_status;   // 0 = closed, 1 idle, 2 DTMF, 3 voice
  uint8_t audio_path;    // 0 speaker, 1 handset, 2 handset common
  uint32_t payload_type; // RTP payload type of the channel's codec
  uint32_t ptime;        // packet time in ms
  // ring, handset receive, speaker receive, ring frequency, sidetone, key
  // tone, transmit, off-hook ring
  uint16_t volume[8];
  uint8_t codec;         // the DSP's codec type of the channel
  uint32_t dtmf_payload_type;
};
constexpr int MCB_CHANNELS = 3;   // TCID 0 (the call), 1 (recording and beeps), 2

struct main_network_block {
  uint8_t network_mode;  // 1 STATIC, 2 DHCP, 3 PPPD, 4 PPPS, 0 none of them
  uint16_t vlan_cpu_id;  // LAN to CPU: 0 or 1 = no VLAN, 2..4094 valid
  uint8_t vlan_cpu_pri;
  uint32_t vlan_cpu_tag;
  uint16_t vlan_pc_id;   // LAN to PC
  uint8_t vlan_pc_pri;
  uint32_t vlan_pc_tag;
  uint8_t tos_value;
  uint32_t dot1x_enable;
  char dot1x_id[33];
  char dot1x_password[35];
  uint32_t pnp_enable;
};

// Trace keys of the platform modules, in their order in the block.
enum : int {
  MCB_SPY_SM = 0,
  MCB_SPY_UIU,
  MCB_SPY_RESERVED1,
  MCB_SPY_DSP,
  MCB_SPY_DSPAPI,
  MCB_SPY_RTP,
  MCB_SPY_DHCPC,
  MCB_SPY_DHCPS,
  MCB_SPY_PROV,
  MCB_SPY_DSPTONE,
  MCB_SPY_UPGR,
  MCB_SPY_RESERVED2,
  MCB_SPY_LED,
  MCB_SPY_COUNT,
};

struct main_mcb_t {
  uint32_t net_configured;
  uint32_t wan_link;
  uint32_t pc_link;
  uint32_t lan_link;
  char ppp_if_name[32];
  char ppp_local_addr[20];
  char ppp_remote_addr[20];
  char ppp_dns1[20];
  char ppp_dns2[20];
  uint32_t ppp_reboot;
  uint32_t dsp_downloaded;
  uint32_t dhcps_active;
  uint32_t main_ready;
  uint32_t ppp_addr_in_use;
  uint8_t boot_mode;
  gw_config_record* config_record;
  uint32_t rtp_running;
  uint32_t mute;
  uint32_t headset;
  uint32_t speaker;
  uint32_t hook_status;
  uint32_t headset_speaker;
  appmain_timer_slot timer[APPMAIN_TIMER_COUNT];  // short, long, continue, same, min, rest
  uint32_t last_released_key;                     // of the same-key slot; 255 = none
  uint16_t trace_level;
  uint16_t spy[MCB_SPY_COUNT];
  main_channel_block ccb[MCB_CHANNELS];
  main_network_block network;
  char system_ip[16];
  char phone_id[16];
  char phone_pass[20];
  uint32_t diag_armed;
  uint32_t diag_skip;
  uint16_t opp_device;
  uint32_t srtp_on;
  uint8_t srtp_key_index;
  uint8_t dtmf_use;
  uint8_t srtp_remote_algo;
  uint8_t srtp_local_algo;
  uint8_t srtp_remote_key[30];
  uint8_t srtp_local_key[30];
};

extern main_mcb_t main_mcb;
// 1 when any alternative server address is configured.
extern volatile uint32_t multi_server_support;

// The call manager's three trace channels ("CM", "IAP", "Mirel") are
// registered here with the platform's; the call manager takes their keys by
// registering a sink when it starts, which gets them at once when they exist
// and again at every app_initialize_main.
typedef void (*main_cm_trace_keys_sink)(int cm_key, int iap_key, int mirel_key);
void main_register_cm_trace_keys(main_cm_trace_keys_sink sink);
// The keys app_initialize_main registered for them; handed to the sink.
void main_set_cm_trace_keys(int cm_key, int iap_key, int mirel_key);

// Copies a server's address, extension and password into the block (the
// setting accessors' getServer reports through it once registered).
void main_take_server(const char* address, const char* extension, const char* password);

// Builds the block (once per start); returns it.
main_mcb_t* app_initialize_main();

main_mcb_t* app_get_appmain_mcb();
void ppp_set_ifName(const char* name);
const char* ppp_get_ifName();
void ppp_set_localAddr(const char* text);
const char* ppp_get_localAddr();
void ppp_set_remoteAddr(const char* text);
const char* ppp_get_remoteAddr();
void ppp_set_dns1(const char* text);
void ppp_set_dns2(const char* text);
void ppp_set_reboot_flag(uint32_t flag);
uint32_t ppp_get_reboot_flag();
const char* app_get_system_ip();
const char* app_get_phone_id();
const char* app_get_phone_ver();
uint32_t app_get_network_mode();
uint32_t app_get_pnp_enable();
int get_rtpspykey();
uint32_t get_bootMode();
uint32_t get_sys_spy_level();
uint32_t get_ipsec_enable();
uint32_t is_rtp_run();
uint32_t get_current_rtp_status();
uint32_t get_hook_status();
uint32_t get_speaker_status();
void set_speaker_status(uint32_t v);
uint32_t get_headset_use_spk_status();
void set_headset_use_spk_status(uint32_t v);
void set_dtmf_use(uint32_t v);
void set_srtp_onoff(uint32_t v);
void set_srtp_master_key(uint32_t v);
void set_srtp_algorithm(uint32_t remote, uint32_t local);
void test_srtp_enable();
void test_srtp_disable();
