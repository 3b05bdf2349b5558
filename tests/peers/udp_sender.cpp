// A UDP peer on loopback: sends one datagram per size argument to
// 127.0.0.1:<port>, each filled with bytes counting from its index, then
// exits with 0 (or 1 when a send fails).
//   peer_udp_sender <port> <size> [<size> ...]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <port> <size> [<size> ...]\n", argv[0]);
    return 2;
  }
  int port = std::atoi(argv[1]);
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0 || port <= 0 || port > 65535) return 1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons((uint16_t)port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 2; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    if (size < 0 || size > 65507) return 2;
    std::vector<unsigned char> data((size_t)size);
    for (int b = 0; b < size; ++b) data[(size_t)b] = (unsigned char)(i - 2 + b);
    if (::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != size) {
      std::perror("sendto");
      return 1;
    }
  }
  ::close(fd);
  return 0;
}
