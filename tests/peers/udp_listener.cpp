// A log server for tests: receives UDP datagrams on an address and port and
// writes each one to a file as "<length> <bytes>\n", flushed at once. It
// writes "<file>.ready" once bound and ends by itself after a given number
// of datagrams or seconds.
//   peer_udp_listener ADDRESS PORT FILE [MAX_DATAGRAMS [MAX_SECONDS]]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ADDRESS PORT FILE [MAX_DATAGRAMS [MAX_SECONDS]]\n", argv[0]);
    return 2;
  }
  long max_count = argc > 4 ? std::strtol(argv[4], nullptr, 10) : 10000;
  long max_seconds = argc > 5 ? std::strtol(argv[5], nullptr, 10) : 120;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)std::strtol(argv[2], nullptr, 10));
  if (inet_pton(AF_INET, argv[1], &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127) {
    std::fprintf(stderr, "udp_listener: %s is not a loopback address\n", argv[1]);
    return 2;
  }
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("udp_listener: bind");
    return 1;
  }
  FILE* out = std::fopen(argv[3], "w");
  if (!out) {
    std::perror("udp_listener: output");
    return 1;
  }
  std::string ready = std::string(argv[3]) + ".ready";
  if (FILE* r = std::fopen(ready.c_str(), "w")) std::fclose(r);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(max_seconds);
  long count = 0;
  static char buf[65536];
  while (count < max_count && std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0) continue;
    std::fprintf(out, "%zd ", n);
    std::fwrite(buf, 1, (size_t)n, out);
    std::fputc('\n', out);
    std::fflush(out);
    ++count;
  }
  std::fclose(out);
  close(fd);
  return 0;
}
