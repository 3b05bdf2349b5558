// Address translation set-up of the NAT network type: the NAT module's
// configuration text with the WAN interface and the telephone's global
// address, its start with the FTP gateway and static translation, and the
// static port forwards the administrator stored in the configuration record.
#pragma once
#include <cstddef>

constexpr size_t NAT_CONFIGURATION_TEXT_SIZE = 4001;
extern char nat_configuration_text[NAT_CONFIGURATION_TEXT_SIZE];

// Runs once per boot after the network configuration; the mode is the
// NETWORK_MODE code (3 PPPoE).
void natModuleInit(int network_mode);
// Writes the configuration text for the interface (and the global address by the mode).
void natModuleConfig(const char* interface_name, int network_mode);
// 1 for an empty text or one of decimal digits only.
int _isnums(const char* text);
// 1 for a dotted address text of at least 7 characters whose parts each
// start with a digit, accepted as an address other than 255.255.255.255, with
// a last octet other than 0.
int nat_address_valid(const char* text);
