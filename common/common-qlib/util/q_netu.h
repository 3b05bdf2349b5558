// IPv4 and MAC address helpers of the core library: parsing and checking
// dotted addresses and colon-separated MAC addresses, class masks and the
// default gateway of a network. Addresses are 32-bit values with the first
// octet of the dotted form in the most significant byte.
#pragma once
#include <cstdint>

// The address of a dotted text, or 0 when the text is no valid address
// (0.0.0.0 and 255.255.255.255 included).
uint32_t q_netu_is_valid_ip4(const char* text);
// 1 when valid, 0 when not. With a text: parses six hexadecimal fields joined
// by ':' into `mac` (may be null). With a null text: checks the six bytes in
// `mac`. 00:00:00:00:00:00 and FF:FF:FF:FF:FF:FF are invalid.
int q_netu_is_valid_mac(const char* text, uint8_t* mac);
// The class mask of an address, 0xFFFFFFFF when it has none.
uint32_t q_netu_get_def_netmask(uint32_t address);
// The first host of the address's network, 0xFFFFFFFF when there is none.
uint32_t q_netu_get_def_gateway(uint32_t address, uint32_t mask);
// Writes "xx:xx:xx:xx:xx:xx" (18 bytes with the terminator) for a valid
// address and returns 0; an empty text and -1 otherwise.
constexpr int Q_NETU_MAC_STR_SIZE = 18;
int q_netu_mac2str(const uint8_t* mac, char* text);
