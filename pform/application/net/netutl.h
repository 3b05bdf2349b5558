// The small network services the rest of the telephone calls: its own
// address, mask, gateway and MAC address (hiding whether the address came
// from the Ethernet interface or from PPPoE), the Ethernet link word and its
// console display, the link monitor that starts the network configuration
// when the LAN cable comes in after power-on, and thin address wrappers.
#pragma once
#include <cstdint>

// The WAN interface: "cpmac0" in the NAT type, "esw3" in the switch type.
const char* netutl_wan_interface();

// Own addresses in network order: 0, or -1 when there is none.
int netutl_get_ip_address(uint32_t* out);
int hwu_get_ip_address(uint32_t* out);
int netutl_get_netmask(uint32_t* out);
int hwu_get_netmask(uint32_t* out);
// The gateway: the value itself as the result (-1 when none is known).
int netutl_get_gateway(uint32_t* out);
int hwu_get_gateway_ip_address(uint32_t* out);
int hwu_get_gateway_address(uint32_t* out);
int hwu_set_ip_address(uint32_t address);
int hwu_set_netmask(uint32_t mask);
int hwu_set_gateway_ip_address(uint32_t gateway);
// The gateway the network set-up applied to the WAN interface (network order).
void netutl_set_gateway(uint32_t gateway);
// The 6-byte MAC address: the clone address when MAC cloning supplies one,
// else HWA_0; 0, or -1 for a missing or unreadable text.
int hwu_get_mac_address(uint8_t* out);
int hwu_set_mac_address(const char* text);
// sysEnetAddrGet, the MAC address of an Ethernet unit: bsp/net/boot_line.h.

// The link word (0x80 LAN up, 0x40 100 Mbit/s, 0x20 full duplex; 0x8000,
// 0x4000, 0x2000 the PC port). With print set it logs each port and, in the
// switch type, returns 1 instead of the word.
uint32_t eimLinkConfigShow(int print);
uint32_t cpmacLinkShow(int print);
uint32_t esw_eimLinkConfigShow(int print);
extern uint32_t CpmacLinkStatus;
// Console aid: what "cpmac" unit 0 (LAN) or 1 (PC) is set to: its station
// address, link, speed and duplex. 0, or -1 for another unit.
int showCpmacConfig(int unit);
int app_get_link_status();

// The link monitor "tCheckeim": once a second until the first LAN link-up,
// then one second more and the network configuration (registered by the
// bring-up); it then ends.
int EimMonitorTask_create();
void EimStart();
extern volatile int eim_first_time;
extern volatile int eim_finished;

// Wrappers.
uint16_t nwx_htons(uint32_t v);
uint16_t nwx_ntohs(uint32_t v);
uint32_t nwx_htonl(uint32_t v);
uint32_t nwx_ntohl(uint32_t v);
char* nwx_inet_ntoa_b(uint32_t address, char* buffer);
uint32_t nwx_inet_addr(const char* text);
// Four decimal numbers separated by single characters into the four bytes.
void parse_ip_addr(const char* text, uint8_t* out);
// 1 for a dotted unicast address text worth using (not 0.0.0.0, not all
// ones, a last octet other than 0).
int netutl_address_valid(uint32_t address);
