// The Ethernet ports' link status as the drivers report it, the link monitor
// "tCheckeim" that waits for the LAN cable when it was out at power-on, and
// the registration of the network set-up's services with the platform.
#pragma once
#include <cstdint>

// 0: the ports' status word (0x80 LAN link, 0x40 100 Mbit/s, 0x20 full
// duplex; 0x8000, 0x4000, 0x2000 the PC port). Non-zero: logs each port's
// state in words and returns 1.
uint32_t eimLinkConfigShow(int verbose);

// What the link monitor runs once the LAN link has come up (the bring-up
// registers its network configuration); until then the link-up is only printed.
void eim_register_link_up(void (*on_link_up)());
// Spawns "tCheckeim" (priority 1): a look at the link every second; at the
// first link-up it waits 1 s, runs the registered function and ends. 0, or -1.
int EimMonitorTask_create();

// Registers the own-address getters, the raw frame send and the link status
// with the platform (and through it with the keypad driver's link watch).
void net_register_platform_services();
