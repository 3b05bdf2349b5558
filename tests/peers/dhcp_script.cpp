// A scripted DHCP server for the client's tests: answers on UDP port 67 of
// one interface by broadcast, with the reply the mode names: a normal lease,
// a NAK, replies lacking an option, malformed replies. It logs what it
// received ("got DISCOVER", "got REQUEST") and prints "ready" once listening.
//   peer_dhcp_script <interface> <server address> <offered address> <mode>
// modes: normal, nak, offer-no-lease, ack-no-server, offer-yiaddr-zero,
//        offer-cut-option, offer-short, offer-bad-router, offer-garbage-options,
//        no-ack (offers, never answers a REQUEST)
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> g_opts;
void o(std::initializer_list<int> b) {
  for (int x : b) g_opts.push_back((uint8_t)x);
}
void addr_opt(int code, uint32_t a) {
  o({code, 4});
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
  o({p[0], p[1], p[2], p[3]});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <interface> <server> <offered> <mode>\n", argv[0]);
    return 2;
  }
  std::string ifname = argv[1], mode = argv[4];
  uint32_t server = inet_addr(argv[2]), offered = inet_addr(argv[3]);
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (setsockopt(s, SOL_SOCKET, SO_BINDTODEVICE, ifname.c_str(), (socklen_t)ifname.size()) != 0) {
    std::perror("SO_BINDTODEVICE");
    return 1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(67);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("bind");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  uint8_t m[1500];
  for (;;) {
    ssize_t n = recv(s, m, sizeof m, 0);
    if (n < 240) continue;
    int type = 0;
    for (ssize_t i = 240; i + 1 < n;) {
      if (m[i] == 0) { ++i; continue; }
      if (m[i] == 255) break;
      if (m[i] == 53 && i + 2 < n) type = m[i + 2];
      i += 2 + m[i + 1];
    }
    std::printf("got %s\n", type == 1 ? "DISCOVER" : type == 3 ? "REQUEST" : "OTHER");
    std::fflush(stdout);
    if (type != 1 && type != 3) continue;
    if (mode == "no-ack" && type == 3) continue;
    std::vector<uint8_t> r(m, m + 236);
    r[0] = 2;
    std::memcpy(&r[16], &offered, 4);
    std::memcpy(&r[20], &server, 4);
    std::memset(&r[44], 0, 192);  // sname and file
    r.insert(r.end(), {0x63, 0x82, 0x53, 0x63});
    g_opts.clear();
    bool offer = type == 1;
    int reply = offer ? 2 : 5;
    if (mode == "nak" && !offer) reply = 6;
    o({53, 1, reply});
    if (reply != 6) {
      if (!(mode == "ack-no-server" && !offer)) addr_opt(54, server);
      if (!(mode == "offer-no-lease" && offer)) o({51, 4, 0, 0, 0x0E, 0x10});
      addr_opt(1, inet_addr("255.255.255.0"));
      if (mode == "offer-bad-router") o({3, 6, 10, 0, 0, 1, 10, 0});
      else addr_opt(3, server);
      if (mode == "offer-garbage-options" && offer) o({200, 3, 1, 2, 3, 33, 1, 9, 0, 0, 249, 2, 1, 1});
    }
    if (mode == "offer-yiaddr-zero" && offer) std::memset(&r[16], 0, 4);
    if (mode == "offer-cut-option" && offer) {
      g_opts.clear();
      o({53, 1, 2, 51, 4, 0, 0, 0x0E, 0x10, 6, 200, 10, 0});  // option 6 runs past the end
    } else {
      o({255});
    }
    r.insert(r.end(), g_opts.begin(), g_opts.end());
    if (mode == "offer-short" && offer) r.resize(200);
    else if (r.size() < 300 && mode != "offer-cut-option") r.resize(300, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(68);
    to.sin_addr.s_addr = INADDR_BROADCAST;
    sendto(s, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
}
