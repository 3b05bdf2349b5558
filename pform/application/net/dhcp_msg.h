// The DHCP client's message side: the DISCOVER, REQUEST and RELEASE it
// builds, the checks and option table of the replies it accepts, the waits
// with their retransmission back-off, its UDP socket on port 68, and the
// raw broadcast frame it sends before it has an address (also the raw send
// of other callers' complete frames, send_data). All of it belongs to the
// client task DHCT except send_data.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int DHCP_MSG_MAX = 748;       // fixed part, cookie and options
constexpr int DHCP_BUF_SIZE = 752;      // the message and, when sending, its 32-bit length
constexpr int DHCP_OPTIONS_AT = 240;    // options start after the magic cookie
constexpr int DHCP_CLIENT_PORT = 68;
constexpr int DHCP_SERVER_PORT = 67;

enum : int {
  DHCPDISCOVER = 1, DHCPOFFER = 2, DHCPREQUEST = 3, DHCPDECLINE = 4,
  DHCPACK = 5, DHCPNAK = 6, DHCPRELEASE = 7,
};

// The client's states (also the REQUEST builder's state argument).
enum : int {
  DHCP_IDLE = 0, DHCP_INIT = 1, DHCP_SELECTING = 2, DHCP_REQUESTING = 3,
  DHCP_BOUND = 4, DHCP_RENEWING = 5, DHCP_REBINDING = 6,
};

extern uint8_t DhcpMsgSend[DHCP_BUF_SIZE];
extern uint8_t DhcpMsgRecv[DHCP_BUF_SIZE];
extern int DhcpMsgRecvLen;  // bytes of the last datagram received into DhcpMsgRecv
extern int prevTimeout;     // the back-off state

// The options of an accepted reply: per code, the option's length byte
// (followed by its value), or null when the reply has none.
struct DhcpOptTable {
  const uint8_t* opt[256];
};

// The option's value and its length, when present.
inline const uint8_t* dhcp_opt(const DhcpOptTable* t, int code, int* length) {
  const uint8_t* p = t->opt[code & 0xFF];
  if (!p) return nullptr;
  if (length) *length = p[0];
  return p + 1;
}

// Builders: each writes its message into buf (DHCP_BUF_SIZE bytes) with the
// send length as a big-endian word after it, and returns that length.
int mkDhcpDiscoverMsg(const uint8_t* mac, uint8_t* buf);
int mkDhcpRequestMsg(int state, uint32_t server, uint32_t lease, uint32_t xid, uint32_t address, uint8_t* buf);
int mkDhcpReleaseMsg(uint32_t server, uint32_t address, uint8_t* buf);
// The send length stored after a built message.
int dhcp_send_length(const uint8_t* buf);

// Lists a pointer to each option of a received message of `length` bytes,
// at most `max` of them; every read stays inside the message and inside each
// option. The number listed.
int getOptions(const uint8_t** list, int max, const uint8_t* msg, int length);
// 1 when a received message is a reply to the message last built in
// DhcpMsgSend (and passes the plug-and-play and type rules), its options
// tabled; else 0.
int parseDhcpMsg(DhcpOptTable* table, const uint8_t* msg, int length);
// The lease times of an ACK (4), 0 for a NAK, -1 otherwise.
int setDhcpInfo(const DhcpOptTable* table, const uint8_t* msg);

int getNextTimeout(int again);
void setWaitMsgType(int type, uint32_t* mask);
// Waits up to `seconds` for an accepted reply whose type is in the mask: 1, else 0.
int rcvAndCheckDhcpMsg(int sock, uint8_t* buf, uint32_t mask, DhcpOptTable* table, int seconds);
// Waits, sending the message again between waits, for up to `tries` waits.
int waitChkReXmitMsg(int rsock, uint8_t* rbuf, int ssock, uint8_t* sbuf, uint32_t destination, uint32_t mask,
                     DhcpOptTable* table, int tries, int flags);

// (Re)opens the client's socket bound to address:68; 0, or -1 (the caller ends the task).
int dhcpMsgInit(uint32_t address);
int openSendSocket(uint32_t address, int* sock);
extern int DhcpSocket;

// A message as a raw broadcast from 0.0.0.0:68 to 255.255.255.255:67.
int send_ifgateway(const uint8_t* msg, int length);
// A complete Ethernet frame the caller built, raw on the LAN-side driver.
int send_data(const uint8_t* frame, int length);
