// The DHCP client's messages and transport: builders, reply checks and the
// option table, the waits with their back-off, the socket on port 68 and
// the raw broadcast frame. Every read of a received message stays inside
// the bytes received and inside each option's own length.
#include "pform/application/net/dhcp_msg.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/board_startup.h"
#include "common/common-qlib/core/q_bytes.h"
#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/net/dhcp_trace.h"
#include "pform/application/net/eth_hooks.h"
#include "pform/application/net/netutl.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_random.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

// Builds the client's messages in place, sends them and waits for a reply that matches. A DISCOVER
// fills its buffer from nothing; a REQUEST or RELEASE rewrites only parts, so an earlier message
// must already be there. The wait loop resends with growing timeouts and hands each datagram to
// parseDhcpMsg, which checks it against DhcpMsgSend and tables pointers into the receive buffer.
// The table is therefore valid only until that buffer is received into again, and a new
// transaction id in DhcpMsgSend shuts out replies to the old one. setDhcpInfo then takes the lease
// times from the table.
uint8_t DhcpMsgSend[DHCP_BUF_SIZE];
uint8_t DhcpMsgRecv[DHCP_BUF_SIZE];
int DhcpMsgRecvLen = 0;
int prevTimeout = 4;
int DhcpSocket = -1;

namespace {

// A new power-on: the board closed the socket, nothing was received.
const bool g_reset_hooked = (sim::add_reset_hook([] {
                               // Marked closed so that dhcpMsgInit does not close a descriptor
                               // number that may by then belong to another socket.
                               DhcpSocket = -1;
                               DhcpMsgRecvLen = 0;
                               prevTimeout = 4;
                             }),
                             true);

const uint8_t kCookie[4] = {0x63, 0x82, 0x53, 0x63};
// opt_tail passes the count 12 as a literal, so the two must change together.
const uint8_t kParams[12] = {1, 15, 3, 6, 66, 67, 2, 4, 33, 249, 43, 128};
const char kHostName[] = "voipdev";
// Sent as option 43, and also the text that option 66 of a reply must equal when plug-and-play is
// on.
const char kVendor[] = "QRM_DRN";

uint8_t DhcpFrame[1520];  // the client's own frame buffer

// Writes an option; returns the next free offset.
int opt(uint8_t* m, int at, int code, int length, const void* value) {
  // The caller must leave length + 2 bytes free at this offset. A one-byte option at 240 fills 240
  // to 242 and returns 243.
  m[at] = (uint8_t)code;
  m[at + 1] = (uint8_t)length;
  std::memcpy(m + at + 2, value, (size_t)length);
  return at + 2 + length;
}

int opt_client_id(uint8_t* m, int at, const uint8_t* mac) {
  // The leading 1 is the Ethernet hardware type; the six MAC bytes follow it, which makes the
  // option seven bytes long.
  uint8_t id[7] = {1};
  std::memcpy(id + 1, mac, 6);
  return opt(m, at, 61, 7, id);
}

int opt_tail(uint8_t* m, int at) {
  at = opt(m, at, 12, 7, kHostName);
  at = opt(m, at, 43, 7, kVendor);
  at = opt(m, at, 55, 12, kParams);
  m[at++] = 255;
  return at;
}

// The send length: 300 bytes unless the options need more.
int finish(uint8_t* m, int end) {
  // The shortest send is a 240-byte head with 60 option bytes. A DISCOVER has 48 option bytes and
  // a selecting REQUEST 57, so both go out as 300; 61 option bytes would give 301.
  int options = end - DHCP_OPTIONS_AT;
  int length = options < 61 ? 300 : DHCP_OPTIONS_AT + options;
  // Stored just past the largest message, where dhcp_send_length finds it for a resend.
  q_put_be32(m + DHCP_MSG_MAX, (uint32_t)length);
  return length;
}

// The fixed length RFC 2132 gives an option, or 0.
int fixed_length(int code) {
  switch (code) {
    case 1: case 2: case 24: case 28: case 32: case 35: case 38: case 50: case 51: case 54: case 58: case 59:
      return 4;
    case 13: case 22: case 26: case 57:
      return 2;
    case 19: case 20: case 23: case 27: case 29: case 30: case 31: case 34: case 36: case 37: case 39: case 46:
    case 52: case 53:
      return 1;
    default:
      return 0;
  }
}

// For these codes parseDhcpMsg drops a value whose length is not a multiple of four. A length of
// zero passes, so a reader must still check the length.
bool is_address_list(int code) {
  switch (code) {
    case 3: case 4: case 6: case 7: case 9: case 42: case 60: case 128:
      return true;
    default:
      return false;
  }
}

// Options tabled by parseDhcpMsg; every other one is walked over.
bool taken(int code) {
  switch (code) {
    case 53: case 54: case 51: case 58: case 59: case 1: case 3: case 4: case 6: case 2: case 56: case 66: case 67:
    case 128: case 7: case 9: case 12: case 15: case 28: case 40: case 42: case 60: case 122:
      return true;
    default:
      return false;
  }
}

// An option's text, cut to fit and terminated.
void opt_text(const DhcpOptTable* t, int code, char* out, size_t size) {
  int n = 0;
  const uint8_t* v = dhcp_opt(t, code, &n);
  out[0] = 0;
  if (!v) return;
  // One byte is kept for the terminator: a 255-byte value fits whole into a 256-byte buffer. A
  // missing option gives an empty string.
  size_t k = (size_t)n < size - 1 ? (size_t)n : size - 1;
  std::memcpy(out, v, k);
  out[k] = 0;
}

int send_frame(const uint8_t* frame, int length) {
  // The network type picks the driver here and the send call below; both must follow the same
  // test, since the block is obtained for this driver's END object.
  END_OBJ* end = DRN48XX_get_network_type() == 1 ? getEndObj(0) : esw_getEndObj();
  M_BLK* m = dhcps_MBlkGet(length, end);
  if (!m) {
    Xspy(dhcpc_spy_key(), XSPY_MAJOR, "DHCPC: Unable to find the interface\n");
    return -1;
  }
  std::memcpy(m->data, frame, (size_t)length);
  return DRN48XX_get_network_type() == 1 ? cpmac_p_END_send(end, m) : eSwitch_p_END_send(end, m);
}

}  // namespace

int dhcp_send_length(const uint8_t* buf) { return (int)q_be32(buf + DHCP_MSG_MAX); }

int mkDhcpDiscoverMsg(const uint8_t* mac, uint8_t* m) {
  std::memset(m, 0, DHCP_BUF_SIZE);
  m[0] = 1;  // op: request
  m[1] = 1;  // htype: Ethernet
  m[2] = 6;  // hlen
  // Unsigned multiplication wraps harmlessly. parseDhcpMsg compares these four bytes with the
  // reply to tell this exchange from others.
  q_put_be32(m + 4, (uint32_t)q_vxworks_rand() * (uint32_t)q_vxworks_rand());
  std::memcpy(m + 28, mac, 6);
  std::memcpy(m + 236, kCookie, 4);
  int at = DHCP_OPTIONS_AT;
  uint8_t one = 1;
  at = opt(m, at, 53, 1, &one);
  at = opt(m, at, 116, 1, &one);
  at = opt_client_id(m, at, mac);
  at = opt_tail(m, at);
  return finish(m, at);
}

// Works on a buffer that already holds a built message: op, hardware type, chaddr and cookie are
// kept, and the client identifier is read back from chaddr. The xid is taken as a host-order
// value, while address and server are copied as they lie in memory, in network order.
int mkDhcpRequestMsg(int state, uint32_t server, uint32_t lease, uint32_t xid, uint32_t address, uint8_t* m) {
  (void)lease;
  q_put_be32(m + 4, xid);
  std::memset(m + DHCP_OPTIONS_AT, 0, DHCP_BUF_SIZE - DHCP_OPTIONS_AT);
  q_put_be16(m + 10, 0);  // flags
  std::memset(m + 12, 0, 16);
  int at = DHCP_OPTIONS_AT;
  uint8_t type = DHCPREQUEST;
  at = opt(m, at, 53, 1, &type);
  at = opt_client_id(m, at, m + 28);
  // A client that renews or rebinds already uses its address, so it goes into ciaddr and options
  // 50 and 54 stay out, as RFC 2131 requires. Otherwise the address and the chosen server are
  // named by those options.
  if (state == DHCP_RENEWING || state == DHCP_REBINDING) {
    std::memcpy(m + 12, &address, 4);
  } else {
    at = opt(m, at, 50, 4, &address);
    at = opt(m, at, 54, 4, &server);
  }
  at = opt_tail(m, at);
  return finish(m, at);
}

int mkDhcpReleaseMsg(uint32_t server, uint32_t address, uint8_t* m) {
  // The transaction id is written in two halves, the upper one zero and the lower one random. Op,
  // chaddr and cookie come from the message built here earlier.
  q_put_be16(m + 4, 0);
  q_put_be16(m + 6, (uint16_t)q_vxworks_rand());
  std::memcpy(m + 12, &address, 4);
  std::memset(m + DHCP_OPTIONS_AT, 0, DHCP_BUF_SIZE - DHCP_OPTIONS_AT);
  int at = DHCP_OPTIONS_AT;
  uint8_t type = DHCPRELEASE;
  at = opt(m, at, 53, 1, &type);
  at = opt(m, at, 54, 4, &server);
  m[at++] = 255;
  return finish(m, at);
}

int getOptions(const uint8_t** list, int max, const uint8_t* msg, int length) {
  // Clamping to DHCP_MSG_MAX keeps the walk off the last four bytes of the buffer, which belong to
  // the stored send length.
  int end = length < DHCP_MSG_MAX ? length : DHCP_MSG_MAX;
  int n = 0;
  int i = DHCP_OPTIONS_AT;
  while (i < end && n < max) {
    int code = msg[i];
    if (code == 0) { ++i; continue; }
    if (code == 255) break;
    if (i + 1 >= end) break;           // no room for the length byte
    int len = msg[i + 1];
    if (i + 2 + len > end) break;      // the option runs past what was received
    // A too short option is left out of the list but still walked over by its own length, so the
    // options after it are found. Option 51 with two bytes, for example, is skipped. Codes 178 to
    // 254 are never listed.
    int fixed = fixed_length(code);
    // an option shorter than its fixed length would be read past its end
    if ((code < 178 || code > 254) && (!fixed || len >= fixed)) list[n++] = msg + i;
    i += 2 + len;
  }
  return n;
}

int parseDhcpMsg(DhcpOptTable* t, const uint8_t* msg, int length) {
  // Cleared before the first check, so a rejected message leaves no pointers from an earlier
  // reply.
  std::memset(t, 0, sizeof *t);
  if (!msg || length < DHCP_OPTIONS_AT) return 0;
  if (msg[0] != 2) return 0;
  if (std::memcmp(msg + 4, DhcpMsgSend + 4, 4) != 0) return 0;
  // The chaddr field has 16 bytes, which bounds the comparison; with the usual length of 6 only
  // the MAC is compared.
  int hlen = DhcpMsgSend[2] <= 16 ? DhcpMsgSend[2] : 16;
  if (std::memcmp(msg + 28, DhcpMsgSend + 28, (size_t)hlen) != 0) return 0;

  const uint8_t* list[512];
  int n = getOptions(list, 512, msg, length);
  for (int k = 0; k < n; ++k) {
    int code = list[k][0];
    int len = list[k][1];
    if (!taken(code)) continue;
    if (is_address_list(code) && (len % 4) != 0) continue;  // not whole addresses: dropped
    // Points at the length byte, so the value starts one byte later. When a code occurs twice, the
    // later accepted one wins.
    t->opt[code] = list[k] + 1;
  }
  int key = dhcpc_spy_key();
  if (t->opt[56]) {
    char text[256];
    opt_text(t, 56, text, sizeof text);
    Xspy(key, XSPY_EVENT, "DHCPC: msg from the DHCP server: %s\n", (std::string(" ") + text).c_str());
  }
  // With plug-and-play on, a reply counts only if it carries options 66 and 128 and the text of 66
  // equals kVendor. Other servers' offers are thereby passed over.
  if (app_get_pnp_enable()) {
    if (!t->opt[66] || !t->opt[128]) {
      vx::printf("DHCP:: Tftp server name Missed\n");
      return 0;
    }
    char name[256];
    opt_text(t, 66, name, sizeof name);
    vx::printf("DHCP:: Tftp server name = %s Matched !!\n", name);
    if (std::strcmp(name, kVendor) != 0) return 0;
  }
  if (!t->opt[53]) return 0;
  int type = t->opt[53][1];
  if (type == DHCPOFFER && !t->opt[51]) {
    Xspy(key, XSPY_MAJOR, "DHCPC: No leasetime (msgType: %d) (parseDhcpMsg)\n", type);
    return 0;
  }
  if (type == DHCPACK && !t->opt[54]) {
    Xspy(key, XSPY_MAJOR, "DHCPC: No server IP address (msgType: %d) (parseDhcpMsg)\n", type);
    return 0;
  }
  // Other types are logged but still accepted: a NAK must get through to the caller's type mask
  // and to setDhcpInfo.
  if (type != DHCPOFFER && type != DHCPACK) {
    if (t->opt[54]) {
      char from[18];
      uint32_t a;
      std::memcpy(&a, t->opt[54] + 1, 4);
      nwx_inet_ntoa_b(a, from);
      Xspy(key, XSPY_EVENT, "DHCPC: Illegal DHCP msg(msgType: %d) from %s\n", type, from);
    } else {
      Xspy(key, XSPY_EVENT, "DHCPC: Illegal DHCP msg(msgType: %d) from unknown\n", type);
    }
  }
  return 1;
}

extern uint32_t MY_ServerInaddr, LeaseTime, RenewTime, RebindTime;

int setDhcpInfo(const DhcpOptTable* t, const uint8_t* msg) {
  (void)msg;
  if (!t->opt[53]) return -1;
  int type = t->opt[53][1];
  if (type == DHCPNAK) return 0;
  if (type != DHCPACK) return -1;
  if (t->opt[54]) std::memcpy(&MY_ServerInaddr, t->opt[54] + 1, 4);
  // An ACK without option 51 leaves the earlier LeaseTime in force, and the defaults below are
  // then derived from it.
  if (t->opt[51]) LeaseTime = q_be32(t->opt[51] + 1);
  RenewTime = t->opt[58] ? q_be32(t->opt[58] + 1) : LeaseTime / 2;
  // Dividing first keeps the product within 32 bits even for the largest lease. A lease of 86,400
  // s gives a renewal at 43,200 and a rebinding at 75,600.
  RebindTime = t->opt[59] ? q_be32(t->opt[59] + 1) : (LeaseTime / 8) * 7;
  Xspy(dhcpc_spy_key(), XSPY_EVENT, "DHCPC: Setting info : RenewTime = %ld , RebindTime = %ld\n", (long)RenewTime,
       (long)RebindTime);
  return 4;
}

int getNextTimeout(int again) {
  int t;
  // Successive waits are based on 4, 8, 16, 32 and 64 s, then start over at 4. An argument of 0
  // restarts the series at once.
  if (again && prevTimeout <= 64) {
    t = prevTimeout;
    prevTimeout *= 2;
  } else {
    t = 4;
    prevTimeout = 8;
  }
  // The shifted draw is 0 or 1, so a base of 8 gives 7 or 8 seconds.
  return t - 1 + ((q_vxworks_rand() & 0x7FFF) >> 14);  // the draw taken as 0..32767
}

void setWaitMsgType(int type, uint32_t* mask) {
  // Adds to the mask, which the caller must have set to zero first. ACK (5) sets 0x10 and NAK (6)
  // sets 0x20, so waiting for both uses 0x30.
  if (mask && type >= 1 && type <= 32) *mask |= 1u << (type - 1);
}

int rcvAndCheckDhcpMsg(int sock, uint8_t* buf, uint32_t mask, DhcpOptTable* table, int seconds) {
  std::memset(buf, 0, DHCP_BUF_SIZE);
  if (seconds < 1) return 0;
  const uint32_t rate = (uint32_t)sysClkRateGet();
  const uint32_t start = tickGet();
  const uint32_t span = (uint32_t)seconds * rate;
  for (;;) {
    // Unsigned subtraction stays right when the tick counter wraps. The time is measured from the
    // start, so rejected datagrams do not prolong the wait.
    uint32_t gone = tickGet() - start;
    if (gone >= span) return 0;
    uint32_t left = span - gone;
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(sock, &rd);
    // The rest of the wait as seconds and microseconds: at 60 ticks per second, 90 ticks become 1
    // s and 499,980 us.
    timeval tv{(time_t)(left / rate), (suseconds_t)((left % rate) * (1000000 / rate))};
    int r = vx::select(sock + 1, &rd, nullptr, nullptr, &tv);
    if (r < 0) return 0;
    if (r == 0) return 0;
    std::memset(buf, 0, DHCP_BUF_SIZE);
    // a datagram the stack drops after select (a bad checksum) is no reply
    int n = vx::recvfrom(sock, buf, DHCP_BUF_SIZE, MSG_DONTWAIT, nullptr, nullptr);
    if (n < 0 && (errnoGet() == EAGAIN || errnoGet() == EWOULDBLOCK)) continue;
    if (n < 0) return 0;
    DhcpMsgRecvLen = n;
    if (!parseDhcpMsg(table, buf, n)) continue;
    // Safe to read without a check, because parseDhcpMsg returns 1 only when option 53 is present.
    int type = table->opt[53][1];
    if (type >= 1 && type <= 32 && (mask & (1u << (type - 1)))) return 1;
  }
}

int waitChkReXmitMsg(int rsock, uint8_t* rbuf, int ssock, uint8_t* sbuf, uint32_t destination, uint32_t mask,
                     DhcpOptTable* table, int tries, int flags) {
  // The caller has already sent the message once, so this starts with a wait. With 3 tries the
  // waits are about 4, 8 and 16 s with two resends between them; nothing is sent after the last.
  int t = getNextTimeout(0);
  if (tries <= 0) return 0;
  for (;;) {
    if (rcvAndCheckDhcpMsg(rsock, rbuf, mask, table, t)) return 1;
    if (--tries <= 0) return 0;
    Xspy(dhcpc_spy_key(), XSPY_EVENT, "DHCPC: Sending AGAIN\n");
    int length = dhcp_send_length(sbuf);
    // Nonzero flags send by UDP to the given destination; zero broadcasts the raw frame, which
    // needs no address of our own.
    if (flags) {
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(DHCP_SERVER_PORT);
      to.sin_addr.s_addr = destination;
      vx::sendto(ssock, sbuf, (size_t)length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    } else {
      send_ifgateway(sbuf, length);
    }
    t = getNextTimeout(1);
  }
}

int openSendSocket(uint32_t address, int* sock) {
  int key = dhcpc_spy_key();
  int s = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    Xspy(key, XSPY_FATAL, "DHCPC: socket (openSendSocket) FAILED\n");
    return -1;
  }
  int on = 1;
  vx::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  // Both options must be set before the bind to take effect on it. A failure here is only logged;
  // the bind decides.
  if (vx::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
    Xspy(key, XSPY_MAJOR, "DHCPC: setsockopt (openSendSocket) FAILED\n");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(DHCP_CLIENT_PORT);
  a.sin_addr.s_addr = address;
  if (vx::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    Xspy(key, XSPY_FATAL, "DHCP bind (openSendSocket) Error: %d\n", errnoGet());
    vx::close(s);
    return -1;
  }
  *sock = s;
  return 0;
}

int dhcpMsgInit(uint32_t address) {
  // The old socket is closed first to free port 68. If opening fails, DhcpSocket stays -1.
  if (DhcpSocket >= 0) {
    vx::close(DhcpSocket);
    DhcpSocket = -1;
  }
  return openSendSocket(address, &DhcpSocket);
}

int send_ifgateway(const uint8_t* msg, int length) {
  if (!msg || length < 0 || length > DHCP_MSG_MAX) return -1;
  uint8_t* f = DhcpFrame;
  std::memset(f, 0, 42);
  std::memset(f, 0xFF, 6);
  hwu_get_mac_address(f + 6);
  q_put_be16(f + 12, 0x0800);
  f[14] = 0x45;
  // IP length counts both headers: a 300-byte message gives 328 here, 308 in the UDP header and a
  // 342-byte frame.
  q_put_be16(f + 16, (uint16_t)(length + 28));
  f[22] = 32;  // TTL
  f[23] = 17;  // UDP
  std::memset(f + 30, 0xFF, 4);
  q_put_be16(f + 24, ip_header_sum(f + 14));
  q_put_be16(f + 34, DHCP_CLIENT_PORT);
  q_put_be16(f + 36, DHCP_SERVER_PORT);
  q_put_be16(f + 38, (uint16_t)(length + 8));
  std::memcpy(f + 42, msg, (size_t)length);
  // Comes last because the sum covers the addresses, the UDP header and the payload.
  q_put_be16(f + 40, gw_utCalculateUdpCksum(f + 14, length + 8));
  return send_frame(f, length + 42);
}

int send_data(const uint8_t* frame, int length) {
  // From a bare Ethernet header up to the largest untagged frame without its checksum.
  if (!frame || length < 14 || length > 1518) return -1;
  return send_frame(frame, length);
}
