// What the platform takes from the network set-up, which sits above it: the
// telephone's own IPv4 and MAC addresses, the raw send of an Ethernet frame
// on the LAN-side driver, the ports' link-status word and the end of the
// address-conflict indication. The network set-up fills this table when it
// starts (the keypad driver's link watch gets the link-status word from it
// too); until then the addresses read as unknown (-1), a frame is not sent,
// the link reads as down, each dropped and counted.
#pragma once
#include <atomic>
#include <cstdint>

struct platform_net_services {
  // hwu_get_ip_address: the own IPv4 address in network order; 0, or -1.
  int (*hwu_get_ip_address)(uint32_t* out);
  // hwu_get_mac_address: the 6-byte MAC address; 0, or -1.
  int (*hwu_get_mac_address)(uint8_t* out);
  // send_data: a complete Ethernet frame, raw on the LAN-side driver.
  int (*send_data)(const uint8_t* frame, int length);
  // eimLinkConfigShow: the ports' status word (0x80 LAN link ...); 1 when verbose.
  uint32_t (*eimLinkConfigShow)(int verbose);
  // clean_conflict_flag: clears the text display's address-conflict flag
  // and ends the address-conflict announcer.
  void (*clean_conflict_flag)();
};

// Copies the table (null entries stay "not started"); null unregisters all.
void platform_register_net(const platform_net_services* services);
// The table in use: never null, every entry callable.
const platform_net_services& platform_net();

// Set by PPPoE (and by MAIN's network event) when the authentication failed.
extern std::atomic<uint32_t> pppoe_auth_fail;   // atomic: the bring-up waits on it
