// The telephone's pieces in the Ethernet drivers' paths: raw sends of
// complete frames on the CPMAC controllers and the switch (with the switch's
// directed send), the switch's receive hook (DHCP replies turned into
// broadcasts while the client has no lease, ARP dropped meanwhile, the end
// of an address conflict seen, 802.1X relayed between the ports), the PC MAC
// list learned on the PC-side controller, and the stack's report of a
// station that uses the telephone's address.
#pragma once
#include <cstddef>
#include <cstdint>

// A driver's END object: which MAC it is.
struct END_OBJ {
  int unit;     // cpmac unit (0 LAN, 1 PC), or -1 for the switch
};
// A network buffer holding one frame (dhcps_MBlkGet).
struct M_BLK {
  END_OBJ* end;
  int length;
  uint8_t* data;            // 2 bytes into the cluster
  uint8_t cluster[1520];
};

END_OBJ* getEndObj(int unit);   // "cpmac" unit 0 or 1, else null
END_OBJ* esw_getEndObj();       // the switch driver's
// A buffer for a frame of `length` bytes on a driver; null for 1,519 or more.
M_BLK* dhcps_MBlkGet(int length, END_OBJ* end);
void netMblkFree(M_BLK* m);
// The drivers' sends; the driver frees the buffer in every case.
int cpmac_p_END_send(END_OBJ* end, M_BLK* m);
int eSwitch_p_END_send(END_OBJ* end, M_BLK* m);
int eSwitch_p_END_send_directed(END_OBJ* end, M_BLK* m, int port);

// The UDP checksum over the pseudo-header of the IP header at `ip` and the
// UDP header and data behind its 20 bytes (`udp_length` bytes; an odd length
// gets a zero byte written after the data). The field must be 0 on entry.
uint16_t gw_utCalculateUdpCksum(uint8_t* ip, int udp_length);
// Adjusts a one's-complement checksum in place for replaced data.
void chksum_fixup(uint8_t* checksum, const uint8_t* old_data, int old_length, const uint8_t* new_data,
                  int new_length);

// The switch's first receive channel (and, in the NAT type, the CPMAC
// receive path): installed as the board's receive hook by net_start.
int eth_receive_hook(int mac, uint8_t* frame, size_t length, uint32_t rx_info);
// The switch's second receive channel (the reserved group addresses): an
// 802.1X frame to the PAE group is copied out of the other of the LAN and
// PC ports; every frame then goes up the stack. Installed by net_start.
int eth_receive_second_channel(int mac, uint8_t* frame, size_t length, uint32_t rx_info);

// PAE group address of 802.1X.
extern const uint8_t dot_1x_daddr[6];

// The PC MAC list.
int mac_list_addone(const uint8_t* mac);
int mac_list_is_exist(const uint8_t* mac);
void mac_list_alldelete();
void mac_list_printall();
int get_first_maclist(char* buffer);
// Adds the source of a DHCP client broadcast seen on the PC-side controller.
void chk_and_save_cpmac1_broadcast(const uint8_t* frame, size_t length);

// The stack's ARP input found a station using our address: posts network
// event 3 with its link address.
void eth_ip_conflict_report(const char* link_address_text);
// The conflict state (MAIN raises it on network event 3).
int get_conflict_flag();
// Ends the conflict state: the announcer stops, network event 6 follows.
void clean_conflict_flag();

// The one's-complement checksum of a 20-byte IP header (field zeroed first).
uint16_t ip_header_sum(const uint8_t* header);
// Installs the receive hook and starts the task that ends a conflict.
int eth_hooks_start();

// Changes a CPMAC unit's private driver flags (unit 0 or 1): the flags are
// set, or cleared when `enable` is 0 (bit 31 of the driver's word). 0, or -1
// for a unit that does not exist (with a message) or a refusal.
int cpmacPrivFlagChange(int unit, uint32_t flags, int enable);

// The IP type-of-service byte of the voice packets, its one store: the call
// manager's get_tos_for_70W and set_tos_for_70W (the PBX's DSP value) read
// and write it here, the RTP sockets read it. 0 until set, and again after a
// reset of the board.
void kp_set_tos(int tos);
int kp_get_tos();
