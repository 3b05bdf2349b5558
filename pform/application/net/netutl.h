// The telephone's own addresses as every subsystem asks for them: the IPv4
// address of the WAN interface and the MAC address of the boot environment
// (or the clone address, when MAC cloning supplies one).
#pragma once
#include <cstdint>

// The WAN interface's address in network order: 0, or -1 when it has none.
int netutl_get_ip_address(uint32_t* out);
// The same, under the name every subsystem uses.
int hwu_get_ip_address(uint32_t* out);
// The 6-byte MAC address: the clone address when MAC cloning supplies one,
// else HWA_0; 0, or -1 for a missing or unreadable text.
int hwu_get_mac_address(uint8_t* out);
