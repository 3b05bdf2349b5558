// The IP-address conflict announcer. When another station claims the
// telephone's address, MAIN records the other station's MAC address here and
// starts the task "IpCflt", which claims the address back with a gratuitous
// ARP request every 5 seconds, four times, and then declares the conflict
// over. The Ethernet driver hook asks for the recorded address.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int IP_CONFLICT_TRIES = 4;
constexpr int IP_CONFLICT_INTERVAL_S = 5;
constexpr int GRATUITOUS_ARP_LENGTH = 60;

// The flags are atomic and the recorded address is read whole: the Ethernet
// receive hook reads them while MAIN and the announcer write them.
extern uint8_t conflictMacAddress[6];
extern std::atomic<uint32_t> is_ip_conflict;       // 1 while a conflict is shown
extern std::atomic<uint32_t> ip_check_continue;    // 1 while the announcer announces
extern std::atomic<uint32_t> ip_check_try_count;   // requests sent in the current run

// Records the other station's address ("xx:xx:xx:xx:xx:xx"), resets the try
// count and starts the announcer unless it is already announcing.
void save_conflict_macaddress(const char* text);
void get_conflict_macaddress(uint8_t* out);
uint32_t get_ip_conflict_info();
void set_ip_conflict_info();
// Spawns "IpCflt" when no task of that name exists: 0, else -1.
int ip_conflict_task_init();
void ip_conflict_task();
// Ends the announcement; from within the announcer this ends the task itself.
void close_ip_conflict_task();
// Builds one gratuitous ARP request and sends it on the LAN interface.
void sendArpToConflictTerminal();
// Fills the 60-byte request for the given MAC address and IPv4 address
// (network order).
void build_gratuitous_arp(uint8_t* frame, const uint8_t* mac, uint32_t ip_network_order);
uint8_t convert_bytechar_to_bytedecimal(char high, char low);
uint8_t convert_nibblechar_to_nibbledecimal(char c);
