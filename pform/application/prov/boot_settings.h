// The named accessors of the network and registration settings that the
// boot menus, the set-up pages, the shell and the call manager share (one
// show_/set_ pair per boot-environment key), the PBX server slots with the
// slot in use, and the factory reset of the boot environment, the
// configuration record and the personal files. The setters check nothing:
// their callers validate first (setting_validate.h).
#pragma once
#include <cstdint>

#include "pform/application/prov/setting_access.h"  // current_server_index

// The slot the system-address, phone-id and phone-password accessors
// address: 2, 3 and 4 select those slots, anything else slot 1.
extern volatile uint32_t server_setup_index;
// The registration password written for a server whose password key is
// missing and by the factory reset; a setting of the telephone ("3861"
// unless provisioned otherwise).
extern char app_default_phone_pass[20];

// ---- accessors: show_ returns the key's text or null; set_ returns the
// result of its last sys_setenv (0 stored, negative on failure) ----
char* show_ip_addr();
int set_ip_addr(const char* text);
char* show_netmask();
int set_netmask(const char* text);
char* show_gateway();
int set_gateway(const char* text);
char* show_system_ip();
int set_system_ip(const char* text);
char* show_phone_id();
int set_phone_id(const char* text);
char* show_phone_pass();
int set_phone_pass(const char* text);
char* show_pppoe_id();
int set_pppoe_id(const char* text);
char* show_pppoe_pass();
int set_pppoe_pass(const char* text);
char* show_802_1x_Enable();
int set_802_1x_Enable(const char* text);
char* show_802_1x_id();
int set_802_1x_id(const char* text);
char* show_802_1x_pass();
int set_802_1x_pass(const char* text);
char* show_vlan_lan_port();
int set_vlan_lan_port(const char* text);
char* show_vlan_pc_port();
int set_vlan_pc_port(const char* text);
char* show_tos_value();
int set_tos_value(const char* text);
char* show_tftpsrver_ip();
int set_tftpsrver_ip(const char* text);
char* show_hotdesk_Enable();
int set_hotdesk_Enable(const char* text);
// CURRENT_SVR, the server slot in use ("1" to "4").
char* show_current_server_index();
int set_current_server_index(const char* text);

// ---- server slots ----
int get_current_server_index();
void save_current_server_index(int slot);
// The next configured slot after `slot` (cyclically); the given slot when
// no other one is configured, and also when none is.
int next_server_check(int slot);
// The key of a slot's setting ("SYSTEM_IP", "PHONE_ID" or "PHONE_PASS" and
// "_2" to "_4") in a buffer of at least 16 bytes.
const char* server_slot_key(const char* base, int slot, char* buffer);

// ---- factory reset: boot environment, record, personal files ----
// Does not reboot; the settings take effect at the next start. 0.
int menu_factory_reset();

// What the settings reach in the network set-up above them, registered by
// the platform when its control block is built (it forwards to the network
// set-up's own door; null entries stay unregistered). Until then the link
// reads as down (0) and the MAC address is the boot-environment key HWA_0,
// read and written directly.
struct prov_network_services {
  uint32_t (*link_status)(int verbose);       // eimLinkConfigShow
  int (*get_mac_address)(uint8_t* out);       // hwu_get_mac_address: 0 read
  int (*set_mac_address)(const char* text);   // hwu_set_mac_address
};
void prov_register_network(const prov_network_services* services);
uint32_t prov_link_status(int verbose);
// 0 read, -1 not available.
int prov_mac_address(uint8_t* out);
int prov_set_mac_address(const char* text);
// HWA_0 as six bytes (hexadecimal numbers separated by any one character).
int env_mac_address(uint8_t* out);
