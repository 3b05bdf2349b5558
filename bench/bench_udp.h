// Bare UDP sockets on loopback for the call manager's benchmarks: the far
// ends they play (the PBX, the PC companion) and the bare-socket baselines
// measured beside the telephone.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

// A socket bound to ip:port (port 0: any), address reuse on and a receive
// buffer of 1 MB so that a burst is not dropped; -1 when it cannot bind.
inline int bench_udp(uint32_t ip, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1, big = 1 << 20;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ip);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends one datagram `times` times to ip:port.
inline void bench_send_to(int fd, const std::vector<uint8_t>& d, uint32_t ip, uint16_t port, int times = 1) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(ip);
  for (int i = 0; i < times; ++i)
    ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}
