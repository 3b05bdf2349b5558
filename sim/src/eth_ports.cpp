// The board's Ethernet wired into a test's network: the switch type's
// three-port learning switch (LAN 1, PC 2, CPU 3; its 802.1Q stage is in
// eth_vlan.cpp) and the NAT type's two
// controllers, moving frames between the board-side veth ends (AF_PACKET)
// and the telephone's stack (TAP devices). The driver's receive hook and the
// stack's ARP input see every frame handed up; the link word follows the
// carrier of the veth ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/if_tun.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "eth_vlan.h"
#include "mux_impl.h"
#include "net_iface.h"
#include "sim/eth.h"
#include "sim/sim.h"
#include "target/board.h"
#include "target/eth.h"
#include "vx_io.h"
#include "vx_net.h"

namespace {

// An Ethernet frame without its trailing checksum would be 1514 bytes; the four bytes above that
// leave room for one 802.1Q tag already inside the frame.
constexpr size_t kFrameMax = 1518;
// The receive buffer and each egress copy have this size, so a full 1518-byte frame can still grow
// by one tag to 1522 bytes.
constexpr size_t kFrameBuf = kFrameMax + esw_vlan::kTagLen;  // room for a tag the switch adds

// A descriptor of -1 means the end is absent. An empty interface name leaves pkt at -1, which
// makes write_wire fail quietly and keeps the port out of the mover's poll set.
struct Port {
  int pkt = -1;         // AF_PACKET socket on the board-side veth end (wire side)
  int ifindex = 0;
  std::string name;
  int tap = -1;         // NAT type: the controller's interface in the stack
};

// State shared by the mover thread and the callers' send, status and configuration calls. The
// mutex guards the fields except the atomic counters and the thread handle. The descriptors stay
// fixed while the mover runs: eth_wire fills them before starting it, and eth_unwire joins it
// before closing them, which is why the mover may poll without the lock.
struct State {
  std::recursive_mutex mx;  // the second channel's routine sends from inside the mover
  bool wired = false;
  int type = 0;
  Port lan, pc;
  int cpu_tap = -1;     // switch type: the CPU port
  int ctl_board = -1;   // datagram socket in the board namespace (carrier)
  int ctl_stack = -1;   // datagram socket in the stack's namespace (addresses)
  int stop = -1;
  std::thread mover;
  // The key holds the VLAN id in its top 16 bits and the MAC address in the lower 48, so one
  // station may be learned on different ports in different VLANs.
  std::map<uint64_t, int> learned;  // station -> switch port
  // One address per unit, stored even while nothing is wired. arp_input compares against it to
  // tell our own ARP frames from another station's.
  uint8_t station[2][6] = {};
  // up counts frames written whole to a TAP device, so frames that a hook or bound protocol
  // consumed are not in it. out counts frames the wire sockets accepted whole.
  std::atomic<uint64_t> up{0}, out{0};
  std::atomic<uint64_t> channel[2] = {{0}, {0}};  // frames each receive channel handed up
};

// The object is deliberately left undestroyed: destroying a std::thread that is still joinable
// ends the process, and the mover may still use these fields at exit.
State& S() {
  static State* s = new State;
  return *s;
}

// The hooks are atomics because test code sets them while the mover reads them. Callers load the
// pointer once into a local, so clearing the hook between the test and the call cannot produce a
// null call.
std::atomic<board_eth_rx_hook> g_rx_hook{nullptr};
std::atomic<board_eth_rx_hook> g_rx2_hook{nullptr};
std::atomic<vx::ArpConflictHook> g_arp_hook{nullptr};

// The comma expression turns the registration into an initializer, so the reset hook is installed
// during static initialization. A reset clears the three hooks but leaves the wiring as it is.
const bool g_reset_hooked = (sim::add_reset_hook([] {
                               g_rx_hook = nullptr;
                               g_rx2_hook = nullptr;
                               g_arp_hook = nullptr;
                             }),
                             true);

// Packs the address with its first byte highest: 02:00:00:00:00:01 becomes 0x020000000001. The top
// 16 bits stay zero, which leaves room for the VLAN id.
uint64_t mac_key(const uint8_t* m) {
  uint64_t k = 0;
  for (int i = 0; i < 6; ++i) k = k << 8 | m[i];
  return k;
}

// The lowest bit of the first byte marks multicast and broadcast addresses. Such an address must
// not be learned as a source.
bool is_group(const uint8_t* m) { return m[0] & 1; }

const char* tap_name(int unit) {
  if (S().type == 0) return "esw3";
  return unit == 0 ? "cpmac0" : "cpmac1";
}

// Returns the length or -1. A short or failed send is simply a lost frame, as on a real cable;
// nothing is queued or retried.
int write_wire(Port& p, const uint8_t* f, size_t n) {
  if (p.pkt < 0) return -1;
  ssize_t r = ::send(p.pkt, f, n, 0);
  if (r == (ssize_t)n) S().out++;
  return r == (ssize_t)n ? (int)n : -1;
}

// Returns the interface's IPv4 address in network byte order, or 0 when it has none or nothing is
// wired. The query goes through ctl_stack because that socket belongs to the stack's namespace.
uint32_t stack_address(const char* ifname) {
  if (S().ctl_stack < 0) return 0;
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname);
  if (::ioctl(S().ctl_stack, SIOCGIFADDR, &ifr) != 0) return 0;
  return reinterpret_cast<sockaddr_in*>(&ifr.ifr_addr)->sin_addr.s_addr;
}

// The stack's ARP input: another station that claims our address is reported.
void arp_input(int unit, const uint8_t* f, size_t n) {
  // 42 bytes are the 14-byte Ethernet header plus the 28-byte IPv4 ARP body. The sender's MAC
  // address therefore starts at 14 + 8 = 22 and its IP address at 28.
  if (n < 42 || f[12] != 0x08 || f[13] != 0x06) return;
  uint32_t own = stack_address(tap_name(unit));
  if (!own) return;
  uint32_t sender;
  // Copied rather than cast because offset 28 need not be aligned. Both sides of the comparison
  // below are in network order, so no byte swap is needed.
  std::memcpy(&sender, f + 28, 4);
  // A frame with our IP address and our own MAC address is our own announcement coming back, not a
  // conflict.
  if (sender != own || std::memcmp(f + 22, S().station[unit], 6) == 0) return;
  char mac[18];
  std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", f[22], f[23], f[24], f[25], f[26], f[27]);
  char ip[INET_ADDRSTRLEN];
  in_addr a{own};
  ::inet_ntop(AF_INET, &a, ip, sizeof ip);
  vx::printf("arp: %s is using my IP address %s!\n", mac, ip);
  if (auto h = g_arp_hook.load()) h(mac);
}

// Hands a frame up to the stack through the driver's receive routine (the
// first channel's hook, or the switch's second channel's) and ARP input.
void hand_up(int mac, int unit, int tap, uint8_t* f, size_t n, uint32_t info, int channel = 1) {
  // The channel number is 1 or 2 and indexes the array directly. The NAT type's controllers do not
  // touch these counters.
  if (mac == ETH_MAC_SWITCH) S().channel[channel - 1]++;
  // A nonzero result from the hook means it consumed the frame; neither the bound protocols nor
  // the stack see it then. The hook runs with the state mutex held and may send from inside, which
  // the recursive mutex permits.
  if (auto h = (channel == 2 ? g_rx2_hook : g_rx_hook).load())
    if (h(mac, f, n, info)) return;
  if (sim::mux_deliver(mac, f, n, info)) return;  // a protocol bound beside IP (802.1X)
  arp_input(unit, f, n);
  // The TAP device is non-blocking, so a full queue loses the frame here instead of stalling the
  // mover with the mutex held.
  if (::write(tap, f, n) == (ssize_t)n) S().up++;
}

// The switch: classify by VLAN, learn the source, then deliver by the
// destination. A directed send leaves as it is, out of its one port.
void switch_forward(int from, uint8_t* f, size_t n, uint32_t directed_port) {
  State& s = S();
  // Stays at its default, inactive, for a directed send. egress then copies the frame unchanged,
  // without a membership check or tag handling.
  esw_vlan::Classified c;
  // ingress may strip the tag and shorten n, so the steps below see an untagged frame.
  if (!directed_port && !esw_vlan::ingress(from, f, &n, &c)) return;
  // With no VLAN in use vid is 0 and the key is the bare MAC address. In VLAN 5, station
  // 02:00:00:00:00:01 has the key 0x0005020000000001.
  uint64_t vlan_key = (uint64_t)c.vid << 48;
  // a directed send teaches nothing: the 802.1X relay sends others' frames
  if (!directed_port && !is_group(f + 6)) s.learned[vlan_key | mac_key(f + 6)] = from;
  // Sends one copy out of one port. A frame is not returned to the port it came from, so a station
  // learned on the sender's own port gets nothing from the switch.
  auto out_port = [&](int port) {
    if (port == from) return;
    // Each port gets a fresh copy, because egress may tag the frame for one port and not for
    // another, and a receive hook gets a writable buffer. Nested sends from a hook have their own
    // buffer too.
    uint8_t out[kFrameBuf];
    // Zero means the port is not a member of the frame's VLAN.
    size_t m = esw_vlan::egress(port, c, f, n, out);
    if (!m) return;
    if (port == ESW_PORT_LAN) write_wire(s.lan, out, m);
    else if (port == ESW_PORT_PC) write_wire(s.pc, out, m);
    else if (port == ESW_PORT_CPU)
      hand_up(ETH_MAC_SWITCH, 0, s.cpu_tap, out, m, (uint32_t)from << ESW_RX_PORT_SHIFT,
              esw_vlan::reserved_group(out) ? 2 : 1);
  };
  if (directed_port) { out_port((int)directed_port); return; }
  if (!is_group(f)) {
    // A known destination ends the search even if egress then refuses the port; the frame is not
    // flooded instead.
    auto it = s.learned.find(vlan_key | mac_key(f));
    if (it != s.learned.end()) { out_port(it->second); return; }
  }
  // Reached by group addresses and by stations not learned yet. Port p is bit p - 1, so a mask of
  // 6 sends to ports 2 and 3.
  uint32_t ports = esw_vlan::flood_ports(c, from, f);
  for (int p = ESW_PORT_LAN; p <= ESW_PORT_CPU; ++p)
    if (ports & (1u << (p - 1))) out_port(p);
}

// Adds big-endian 16-bit words to a running sum without folding the carries; the caller folds. An
// odd last byte counts as the high half of a word: 01 02 03 gives 0x0102 + 0x0300 = 0x0402.
// Frame-sized input cannot overflow 32 bits.
uint32_t sum16(const uint8_t* p, size_t n, uint32_t sum) {
  for (size_t i = 0; i + 1 < n; i += 2) sum += (uint32_t)(p[i] << 8 | p[i + 1]);
  if (n & 1) sum += (uint32_t)p[n - 1] << 8;
  return sum;
}

// A frame a neighbour's stack left to the hardware to checksum (veth passes
// it so): its TCP or UDP checksum is computed here, as the wire would carry it.
void complete_checksum(uint8_t* f, size_t n) {
  // Only untagged IPv4 is handled, since the EtherType is read at offset 12. read_wire therefore
  // calls this before it puts a VLAN tag back.
  if (n < 34 || f[12] != 0x08 || f[13] != 0x00 || (f[14] >> 4) != 4) return;
  size_t ihl = (size_t)(f[14] & 0x0F) * 4;
  // The IP total length is used instead of n, because short Ethernet frames carry padding that
  // must stay out of the checksum.
  size_t total = (size_t)(f[16] << 8 | f[17]);
  if (ihl < 20 || total < ihl || 14 + total > n) return;
  int proto = f[23];
  size_t l4 = 14 + ihl, len = total - ihl;
  // Offset of the checksum field in the TCP (16) or UDP (6) header; 0 marks a protocol that is
  // left alone.
  size_t at = proto == 6 ? 16 : proto == 17 ? 6 : 0;
  if (!at || len < at + 2) return;
  // The field must be zero while summing, since the sender's stack may have left a partial sum in
  // it.
  f[l4 + at] = f[l4 + at + 1] = 0;
  // The pseudo-header: source and destination address (8 bytes from offset 26), protocol number
  // and transport length.
  uint32_t sum = sum16(f + 26, 8, 0) + (uint32_t)proto + (uint32_t)len;
  sum = sum16(f + l4, len, sum);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  uint16_t c = (uint16_t)~sum;
  // In UDP over IPv4 a zero checksum means that none was computed, so a computed zero is sent as
  // its equivalent 0xFFFF.
  if (proto == 17 && c == 0) c = 0xFFFF;
  f[l4 + at] = (uint8_t)(c >> 8);
  f[l4 + at + 1] = (uint8_t)c;
}

// Reads one frame in the form it had on the wire. Returns its length, 0 for a frame to ignore, or
// -1 on error; the mover skips anything under 14 bytes. The buffer must hold kFrameBuf bytes
// although at most kFrameMax are read, since a tag may be inserted afterwards.
ssize_t read_wire(int fd, uint8_t* buf) {
  sockaddr_ll from{};
  iovec iov{buf, kFrameMax};
  // Control messages are read through cmsghdr pointers, so the byte buffer needs that type's
  // alignment.
  alignas(cmsghdr) uint8_t ctl[CMSG_SPACE(sizeof(tpacket_auxdata))];
  msghdr mh{};
  mh.msg_name = &from;
  mh.msg_namelen = sizeof from;
  mh.msg_iov = &iov;
  mh.msg_iovlen = 1;
  mh.msg_control = ctl;
  mh.msg_controllen = sizeof ctl;
  ssize_t r = ::recvmsg(fd, &mh, MSG_DONTWAIT);
  // Frames leaving through this interface are not input. Taking them in would make the switch
  // learn stations on the wrong port. This check also covers a kernel that refused
  // PACKET_IGNORE_OUTGOING.
  if (r > 0 && from.sll_pkttype == PACKET_OUTGOING) return 0;
  if (r <= 0) return r;
  for (cmsghdr* c = CMSG_FIRSTHDR(&mh); c; c = CMSG_NXTHDR(&mh, c)) {
    if (c->cmsg_level != SOL_PACKET || c->cmsg_type != PACKET_AUXDATA) continue;
    tpacket_auxdata aux;
    std::memcpy(&aux, CMSG_DATA(c), sizeof aux);
    if (aux.tp_status & TP_STATUS_CSUMNOTREADY) complete_checksum(buf, (size_t)r);
    // The kernel keeps a received 802.1Q tag beside the frame: put it back
    // where the wire carried it.
    if ((aux.tp_status & TP_STATUS_VLAN_VALID) && r >= 12 && (size_t)r + esw_vlan::kTagLen <= kFrameBuf) {
      uint16_t tpid = (aux.tp_status & TP_STATUS_VLAN_TPID_VALID) ? aux.tp_vlan_tpid : 0x8100;
      // Opens a four-byte gap after the two MAC addresses. A 60-byte frame has its 48 bytes from
      // offset 12 moved to 16 and becomes 64 bytes long. The regions overlap, so memmove is
      // required.
      std::memmove(buf + 16, buf + 12, (size_t)r - 12);
      buf[12] = (uint8_t)(tpid >> 8);
      buf[13] = (uint8_t)tpid;
      buf[14] = (uint8_t)(aux.tp_vlan_tci >> 8);
      buf[15] = (uint8_t)aux.tp_vlan_tci;
      r += (ssize_t)esw_vlan::kTagLen;
    }
  }
  return r;
}

// The thread that carries frames in both directions. Each round waits for input, then takes at
// most one frame from each ready descriptor; poll reports whatever is left in the next round, so a
// busy port cannot starve the others.
void mover() {
  State& s = S();
  uint8_t buf[kFrameBuf];
  for (;;) {
    // Five slots are the largest case: the stop event, two wire sockets and the NAT type's two TAP
    // devices. An index of -1 marks a source that is not polled.
    pollfd p[5];
    int n = 0;
    p[n++] = {s.stop, POLLIN, 0};
    int i_lan = s.lan.pkt >= 0 ? n : -1;
    if (i_lan >= 0) p[n++] = {s.lan.pkt, POLLIN, 0};
    int i_pc = s.pc.pkt >= 0 ? n : -1;
    if (i_pc >= 0) p[n++] = {s.pc.pkt, POLLIN, 0};
    int i_t0 = -1, i_t1 = -1;
    if (s.type == 0) { i_t0 = n; p[n++] = {s.cpu_tap, POLLIN, 0}; }
    else {
      i_t0 = n; p[n++] = {s.lan.tap, POLLIN, 0};
      if (s.pc.tap >= 0) { i_t1 = n; p[n++] = {s.pc.tap, POLLIN, 0}; }
    }
    // The wait is done without the mutex, so callers can send meanwhile.
    if (::poll(p, n, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The stop event is tested before the mutex is taken, so shutdown does not process another
    // frame.
    if (p[0].revents) return;
    std::lock_guard<std::recursive_mutex> lk(s.mx);
    if (i_lan >= 0 && (p[i_lan].revents & POLLIN)) {
      ssize_t r = read_wire(s.lan.pkt, buf);
      // 14 bytes is a bare Ethernet header. The test also filters out the 0 and -1 results of
      // read_wire.
      if (r >= 14) {
        if (s.type == 0) switch_forward(ESW_PORT_LAN, buf, (size_t)r, 0);
        else hand_up(ETH_MAC_CPMAC0, 0, s.lan.tap, buf, (size_t)r, 0);
      }
    }
    if (i_pc >= 0 && (p[i_pc].revents & POLLIN)) {
      ssize_t r = read_wire(s.pc.pkt, buf);
      if (r >= 14) {
        if (s.type == 0) switch_forward(ESW_PORT_PC, buf, (size_t)r, 0);
        else if (s.pc.tap >= 0) hand_up(ETH_MAC_CPMAC1, 1, s.pc.tap, buf, (size_t)r, 0);
      }
    }
    if (i_t0 >= 0 && (p[i_t0].revents & POLLIN)) {
      ssize_t r = ::read(p[i_t0].fd, buf, sizeof buf);
      if (r >= 14) {
        // What the stack sends enters the switch at the CPU port, so it is classified, learned and
        // forwarded like a frame from a cable. The NAT type writes it straight to the matching
        // wire.
        if (s.type == 0) switch_forward(ESW_PORT_CPU, buf, (size_t)r, 0);
        else write_wire(s.lan, buf, (size_t)r);
      }
    }
    if (i_t1 >= 0 && (p[i_t1].revents & POLLIN)) {
      ssize_t r = ::read(p[i_t1].fd, buf, sizeof buf);
      if (r >= 14) write_wire(s.pc, buf, (size_t)r);
    }
  }
}

// Reads the flags first and adds to them, so flags that are already set survive.
bool set_flags(int ctl, const char* name, short on) {
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", name);
  if (::ioctl(ctl, SIOCGIFFLAGS, &ifr) != 0) return false;
  ifr.ifr_flags |= on;
  return ::ioctl(ctl, SIOCSIFFLAGS, &ifr) == 0;
}

// Keeps the kernel from sending IPv6 traffic of its own on the interface. A failure is ignored, as
// on a kernel without IPv6, where the path does not exist.
void no_ipv6(const char* name) {
  char path[96];
  std::snprintf(path, sizeof path, "/proc/sys/net/ipv6/conf/%s/disable_ipv6", name);
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)!::write(fd, "1", 1);
    ::close(fd);
  }
}

// Returns the descriptor, or -1 with err filled. The interface lives as long as the descriptor, so
// closing it removes the interface. It is created in the calling thread's namespace, so eth_wire
// calls this after returning from the board's.
int open_tap(const char* name, std::string& err) {
  int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) { err = std::string("/dev/net/tun: ") + std::strerror(errno); return -1; }
  ifreq ifr{};
  // IFF_NO_PI drops the four-byte header the kernel would otherwise put before each frame; the
  // reads and writes here expect bare Ethernet frames.
  ifr.ifr_flags = IFF_TAP | IFF_NO_PI;
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", name);
  if (::ioctl(fd, TUNSETIFF, &ifr) != 0) {
    err = std::string("TAP ") + name + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // Done before the interface comes up, because bringing it up is what starts IPv6 address
  // configuration.
  no_ipv6(name);
  if (!set_flags(S().ctl_stack, name, IFF_UP)) {
    err = std::string("bringing up ") + name + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens the wire side of a port; runs in the board's namespace.
bool open_wire(Port& p, const std::string& name, std::string& err) {
  // An unnamed port is valid and stays without a cable.
  if (name.empty()) return true;
  p.name = name;
  p.ifindex = (int)::if_nametoindex(name.c_str());
  if (!p.ifindex) { err = "no interface " + name + " in the board namespace"; return false; }
  set_flags(S().ctl_board, name.c_str(), IFF_UP);
  no_ipv6(name.c_str());
  // The socket stays in the namespace where it was created, so it keeps working after the thread
  // leaves the board's namespace.
  p.pkt = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
  if (p.pkt < 0) { err = std::string("AF_PACKET: ") + std::strerror(errno); return false; }
  int one = 1;
  ::setsockopt(p.pkt, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
  ::setsockopt(p.pkt, SOL_PACKET, PACKET_AUXDATA, &one, sizeof one);
  // Binding to the interface index limits the socket to this veth end; until then it receives from
  // every interface of the namespace.
  sockaddr_ll sll{};
  sll.sll_family = AF_PACKET;
  sll.sll_protocol = htons(ETH_P_ALL);
  sll.sll_ifindex = p.ifindex;
  if (::bind(p.pkt, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) {
    err = "binding to " + name + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Resetting to -1 makes a second close harmless and marks the end as absent.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The caller holds the mutex and the mover is not running. Station addresses and counters are
// kept; learned stations go, since the ports they refer to are gone.
void close_all() {
  State& s = S();
  close_fd(s.lan.pkt);
  close_fd(s.pc.pkt);
  close_fd(s.lan.tap);
  close_fd(s.pc.tap);
  close_fd(s.cpu_tap);
  close_fd(s.ctl_board);
  close_fd(s.ctl_stack);
  close_fd(s.stop);
  s.lan = Port{};
  s.pc = Port{};
  s.learned.clear();
}

// IFF_RUNNING is false when the other veth end is down, which is how a test pulls the cable. A
// port without a name has no carrier.
bool carrier(const Port& p) {
  if (p.name.empty() || S().ctl_board < 0) return false;
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", p.name.c_str());
  if (::ioctl(S().ctl_board, SIOCGIFFLAGS, &ifr) != 0) return false;
  return (ifr.ifr_flags & IFF_RUNNING) != 0;
}

}  // namespace

namespace sim {

// Returns an empty string on success, otherwise the error text. Any earlier wiring is taken down
// first, and a failure releases whatever had been opened.
std::string eth_wire(const EthWiring& w) {
  eth_unwire();
  State& s = S();
  std::string err;
  // thread-self and not self: setns changes the namespace of the calling thread alone, so that
  // thread's own namespace is the one to return to.
  int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  int board = ::open(w.board_netns.c_str(), O_RDONLY | O_CLOEXEC);
  if (own < 0 || board < 0) {
    if (own >= 0) ::close(own);
    if (board >= 0) ::close(board);
    return "cannot open the namespace " + w.board_netns;
  }
  {
    std::lock_guard<std::recursive_mutex> lk(s.mx);
    s.type = w.network_type ? 1 : 0;
    // Created before setns so that it belongs to the stack's namespace; ctl_board is created after
    // it for the opposite reason.
    s.ctl_stack = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (::setns(board, CLONE_NEWNET) != 0) {
      err = std::string("entering the board namespace: ") + std::strerror(errno);
    } else {
      s.ctl_board = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (open_wire(s.lan, w.lan_if, err)) open_wire(s.pc, w.pc_if, err);
      // Going back must be tried even when open_wire failed, or the caller's thread would remain
      // in the board's namespace. The first error is the one kept.
      if (::setns(own, CLONE_NEWNET) != 0 && err.empty())
        err = std::string("leaving the board namespace: ") + std::strerror(errno);
    }
    if (err.empty()) {
      if (s.type == 0) s.cpu_tap = open_tap("esw3", err);
      else {
        s.lan.tap = open_tap("cpmac0", err);
        if (err.empty()) s.pc.tap = open_tap("cpmac1", err);
      }
    }
    if (err.empty()) s.stop = ::eventfd(0, EFD_CLOEXEC);
    // eth_unwire does nothing for a state that was not wired, so the cleanup has to happen here.
    if (!err.empty()) close_all();
    else s.wired = true;
  }
  ::close(own);
  ::close(board);
  if (!err.empty()) return err;
  net_set_sandboxed(true);
  // Started last, when the descriptors are complete and the thread is back in its own namespace,
  // which the new thread inherits.
  s.mover = std::thread(mover);
  return "";
}

// The join comes before the lock because the mover needs the mutex to finish its round; joining
// while holding it would deadlock. For the same reason a receive hook must not call this: a thread
// cannot join itself.
void eth_unwire() {
  State& s = S();
  if (s.mover.joinable()) {
    uint64_t one = 1;
    (void)!::write(s.stop, &one, sizeof one);
    s.mover.join();
  }
  std::lock_guard<std::recursive_mutex> lk(s.mx);
  if (!s.wired) return;
  s.wired = false;
  close_all();
  net_set_sandboxed(false);
}

}  // namespace sim

bool esw_vlan::wired_without_switch() {
  std::lock_guard<std::recursive_mutex> lk(S().mx);
  return S().wired && S().type != 0;
}

namespace sim {

bool eth_is_wired() {
  std::lock_guard<std::recursive_mutex> lk(S().mx);
  return S().wired;
}

uint64_t eth_frames_up() { return S().up; }

void eth_station_address(uint8_t* mac) {
  std::lock_guard<std::recursive_mutex> lk(S().mx);
  std::memcpy(mac, S().station[0], 6);
}
uint64_t eth_frames_out() { return S().out; }
// Channels other than 1 and 2 read as 0 instead of indexing outside the array.
uint64_t eth_channel_frames(int channel) { return channel == 1 || channel == 2 ? S().channel[channel - 1].load() : 0; }

// The link word of wired ports, from the carrier of the veth ends.
bool eth_wired_status(uint32_t* word) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.mx);
  if (!s.wired) return false;
  // The LAN port uses the low byte and the PC port the next one. With both carriers up the switch
  // type gives 0xE0E0 and the NAT type 0x8080.
  uint32_t bits = s.type == 0 ? 0xE0u : 0x80u;
  uint32_t w = 0;
  if (carrier(s.lan)) w |= bits;
  if (carrier(s.pc)) w |= bits << 8;
  *word = w;
  return true;
}

// The plain LAN-side send of board.h, when wired.
bool eth_wired_send(const void* frame, size_t length) {
  State& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.mx);
  // False tells the caller that no wire took the frame.
  if (!s.wired) return false;
  uint8_t f[kFrameBuf];
  // A writable copy, because ingress strips a tag in place and the caller's frame is const.
  std::memcpy(f, frame, length);
  if (s.type == 0) switch_forward(ESW_PORT_CPU, f, length, 0);
  else write_wire(s.lan, f, length);
  return true;
}

}  // namespace sim

void board_eth_set_rx_hook(board_eth_rx_hook hook) { g_rx_hook = hook; }
void board_eth_set_rx2_hook(board_eth_rx_hook hook) { g_rx2_hook = hook; }

int board_eth_switch_send(const void* frame, size_t length, uint32_t flags) {
  if (!frame || length < 14 || length > kFrameMax) return -1;
  // The port number sits in bits 16 to 22: flags with 0x20000 set beside ESW_DIRECTED name port 2.
  // Zero stands for an undirected send, which takes the ordinary path below.
  uint32_t port = (flags & ESW_DIRECTED) ? (flags >> 16) & 0x7F : 0;
  if ((flags & ESW_DIRECTED) && (port < ESW_PORT_LAN || port > ESW_PORT_CPU)) return -1;
  if (!port) return board_eth_send_frame(frame, length);
  State& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.mx);
  if (!s.wired || s.type != 0) return (int)length;  // nowhere to go: as a cable-less port
  uint8_t f[kFrameBuf];
  std::memcpy(f, frame, length);
  // The frame enters at the CPU port, so directing it to the CPU port itself delivers nothing.
  switch_forward(ESW_PORT_CPU, f, length, port);
  return (int)length;
}

int board_eth_unit_send(int unit, const void* frame, size_t length) {
  if (unit < 0 || unit > 1 || !frame || length < 14 || length > kFrameMax) return -1;
  if (unit == 0) return board_eth_send_frame(frame, length);
  State& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.mx);
  // Goes straight to the PC wire, past the TAP device. The result is the length whether or not the
  // wire took the frame.
  if (s.wired && s.type == 1) write_wire(s.pc, static_cast<const uint8_t*>(frame), length);
  return (int)length;
}

int board_eth_set_station_address(int unit, const uint8_t* mac) {
  if (unit < 0 || unit > 1 || !mac) return -1;
  State& s = S();
  std::lock_guard<std::recursive_mutex> lk(s.mx);
  // Stored before the wiring checks, so the ARP comparison has the address even if no interface
  // takes it.
  std::memcpy(s.station[unit], mac, 6);
  if (!s.wired || s.ctl_stack < 0) return 0;
  if (s.type == 0 && unit == 1) return 0;  // the switch has one station, the CPU port's
  ifreq ifr{};
  std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", tap_name(unit));
  ifr.ifr_hwaddr.sa_family = ARPHRD_ETHER;
  std::memcpy(ifr.ifr_hwaddr.sa_data, mac, 6);
  return ::ioctl(s.ctl_stack, SIOCSIFHWADDR, &ifr) == 0 ? 0 : -1;
}

int board_eth_wired() { return sim::eth_is_wired() ? 1 : 0; }

namespace vx {
void arp_conflict_hook_set(ArpConflictHook hook) { g_arp_hook = hook; }
}  // namespace vx
