// A packet tool for the VLAN and 802.1X relay tests, run inside a test's
// namespace: "listen" prints one line for every test frame (ethertype 0x88B5,
// or the hexadecimal type given) that arrives on the interface, with its
// 802.1Q tag as the wire carried it; "send" puts one test frame, tagged or
// not, onto the interface.
//   peer_vlan_frames IF listen [TYPE]
//   peer_vlan_frames IF send DST-MAC VID PRIO MARKER [TYPE]   (VID 0: untagged)
#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs once as either a receiver or a sender on a raw packet socket bound to a single interface.
// Both modes share open_socket and one frame layout: two MAC addresses, an optional four-byte tag,
// the type, then a marker text ended by a zero byte. The receiver prints "ready" once bound and
// loops until a receive fails, while the sender builds one frame, sends it and returns. Setup
// failures and bad arguments end with 2, a failed receive or send with 3.
constexpr uint16_t kTestType = 0x88B5;  // IEEE local experimental ethertype, the default
constexpr uint16_t kTpid = 0x8100;

int open_socket(const char* ifname, int* ifindex) {
  int fd = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
  if (fd < 0) { std::perror("AF_PACKET"); return -1; }
  *ifindex = (int)::if_nametoindex(ifname);
  if (!*ifindex) { std::fprintf(stderr, "no interface %s\n", ifname); return -1; }
  // The kernel can take the VLAN tag out of the received bytes; with this option it reports the
  // tag in a control message, which listen_frames reads.
  int one = 1;
  ::setsockopt(fd, SOL_PACKET, PACKET_AUXDATA, &one, sizeof one);
  sockaddr_ll sll{};
  sll.sll_family = AF_PACKET;
  sll.sll_protocol = htons(ETH_P_ALL);
  sll.sll_ifindex = *ifindex;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) { std::perror("bind"); return -1; }
  return fd;
}

bool parse_mac(const char* text, uint8_t* mac) {
  unsigned v[6];
  if (std::sscanf(text, "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return false;
  for (int i = 0; i < 6; ++i) mac[i] = (uint8_t)v[i];
  return true;
}

int listen_frames(const char* ifname, uint16_t type) {
  int ifindex = 0;
  int fd = open_socket(ifname, &ifindex);
  if (fd < 0) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  uint8_t buf[2048];
  for (;;) {
    sockaddr_ll from{};
    iovec iov{buf, sizeof buf};
    alignas(cmsghdr) uint8_t ctl[CMSG_SPACE(sizeof(tpacket_auxdata))];
    msghdr mh{};
    mh.msg_name = &from;
    mh.msg_namelen = sizeof from;
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = ctl;
    mh.msg_controllen = sizeof ctl;
    ssize_t r = ::recvmsg(fd, &mh, 0);
    if (r < 0) return 3;
    // A packet socket also sees what the host itself sends, so outgoing frames are passed over, as
    // is anything shorter than an Ethernet header (6 + 6 + 2 bytes).
    if (from.sll_pkttype == PACKET_OUTGOING || r < 14) continue;
    bool tagged = false;
    uint16_t tci = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
      if (c->cmsg_level != SOL_PACKET || c->cmsg_type != PACKET_AUXDATA) continue;
      tpacket_auxdata aux;
      std::memcpy(&aux, CMSG_DATA(c), sizeof aux);
      if (aux.tp_status & TP_STATUS_VLAN_VALID) { tagged = true; tci = aux.tp_vlan_tci; }
    }
    size_t at = 12;
    // The tag may still be in the bytes: 0x8100 at 12, the tag value at 14 and the real type moved
    // to 16, hence at least 18 bytes.
    if (!tagged && r >= 18 && (buf[12] << 8 | buf[13]) == kTpid) {
      tagged = true;
      tci = (uint16_t)(buf[14] << 8 | buf[15]);
      at = 16;
    }
    if ((size_t)r < at + 2 || (buf[at] << 8 | buf[at + 1]) != type) continue;
    std::string marker;
    for (size_t i = at + 2; i < (size_t)r && buf[i]; ++i) marker += (char)buf[i];
    // The low 12 bits are the VLAN id and the top 3 the priority: 0x6064 prints vlan=100 prio=3.
    if (tagged) std::printf("frame %s vlan=%u prio=%u\n", marker.c_str(), tci & 0x0FFFu, (unsigned)(tci >> 13));
    else std::printf("frame %s untagged\n", marker.c_str());
    std::fflush(stdout);
  }
}

int send_frame(const char* ifname, const char* dst, unsigned vid, unsigned prio, const char* marker, uint16_t type) {
  int ifindex = 0;
  int fd = open_socket(ifname, &ifindex);
  if (fd < 0) return 2;
  uint8_t f[128] = {};
  if (!parse_mac(dst, f)) { std::fprintf(stderr, "bad MAC %s\n", dst); return 2; }
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname);
  if (::ioctl(fd, SIOCGIFHWADDR, &ifr) != 0) { std::perror("SIOCGIFHWADDR"); return 2; }
  std::memcpy(f + 6, ifr.ifr_hwaddr.sa_data, 6);
  size_t at = 12;
  if (vid) {
    uint16_t tci = (uint16_t)((prio & 7) << 13 | (vid & 0x0FFF));
    f[12] = kTpid >> 8;
    f[13] = kTpid & 0xFF;
    f[14] = (uint8_t)(tci >> 8);
    f[15] = (uint8_t)tci;
    at = 16;
  }
  f[at] = (uint8_t)(type >> 8);
  f[at + 1] = (uint8_t)type;
  size_t len = std::strlen(marker);
  if (len > 40) len = 40;
  std::memcpy(f + at + 2, marker, len);
  // Untagged this is 12 + 2 + 46 = 60 bytes, tagged 16 + 2 + 46 = 64. The cut of the marker at 40
  // leaves at least six zero bytes behind it, which end it for the listener.
  size_t n = at + 2 + 46;  // at least the 60 bytes of a short frame
  if (::send(fd, f, n, 0) != (ssize_t)n) { std::perror("send"); return 3; }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && !std::strcmp(argv[2], "listen"))
    return listen_frames(argv[1], argc == 4 ? (uint16_t)std::strtoul(argv[3], nullptr, 16) : kTestType);
  if ((argc == 7 || argc == 8) && !std::strcmp(argv[2], "send"))
    return send_frame(argv[1], argv[3], (unsigned)std::atoi(argv[4]), (unsigned)std::atoi(argv[5]), argv[6],
                      argc == 8 ? (uint16_t)std::strtoul(argv[7], nullptr, 16) : kTestType);
  std::fprintf(stderr, "usage: %s IF listen [TYPE] | IF send DST-MAC VID PRIO MARKER [TYPE]\n", argv[0]);
  return 2;
}
