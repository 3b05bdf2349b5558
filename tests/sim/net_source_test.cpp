// The source address of the telephone's datagrams on the loopback network:
// every socket leaves from the telephone's own address, whether the
// firmware bound it to the any-address, to a port of its own, or never bound
// it before it sent or connected; a socket bound to an address keeps it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/sim_fixture.h"
#include "vx_net.h"

namespace {

enum class Use { SendUnbound, ConnectUnbound, BindAny, BindAnyPort, BindAddress };

struct Case {
  const char* what;
  Use use;
  const char* source;   // the address the receiver sees
};

const Case kCases[] = {
    {"sent before any bind", Use::SendUnbound, "127.0.0.7"},
    {"connected before any bind", Use::ConnectUnbound, "127.0.0.7"},
    {"bound to the any-address", Use::BindAny, "127.0.0.7"},
    {"bound to a port of the any-address", Use::BindAnyPort, "127.0.0.7"},
    {"bound to an address", Use::BindAddress, "127.0.0.1"},
};

sockaddr_in addr(const char* text, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, text, &a.sin_addr);
  return a;
}

class NetSource : public ManualClockTest {};

TEST_F(NetSource, EverySocketLeavesFromTheTelephonesOwnAddress) {
  ASSERT_EQ(vx::ifAddrSet("esw3", "127.0.0.7"), 0);
  int rx = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in here = addr("127.0.0.1", 0);
  ASSERT_EQ(::bind(rx, reinterpret_cast<sockaddr*>(&here), sizeof here), 0);
  socklen_t hl = sizeof here;
  ::getsockname(rx, reinterpret_cast<sockaddr*>(&here), &hl);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    int s = vx::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in b{};
    if (c.use == Use::BindAny) b = addr("0.0.0.0", 0);
    if (c.use == Use::BindAnyPort) b = addr("0.0.0.0", uint16_t(40000 + ntohs(here.sin_port) % 1000));
    if (c.use == Use::BindAddress) b = addr("127.0.0.1", 0);
    if (b.sin_family) ASSERT_EQ(vx::bind(s, reinterpret_cast<sockaddr*>(&b), sizeof b), 0);
    const char msg[] = "hello";
    if (c.use == Use::ConnectUnbound) {
      ASSERT_EQ(vx::connect(s, reinterpret_cast<sockaddr*>(&here), sizeof here), 0);
      ASSERT_EQ(vx::send(s, msg, sizeof msg, 0), int(sizeof msg));
    } else {
      ASSERT_EQ(vx::sendto(s, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&here), sizeof here), int(sizeof msg));
    }
    char buf[16];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    ASSERT_EQ(::recvfrom(rx, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl), ssize_t(sizeof msg));
    char text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    EXPECT_EQ(std::string(text), c.source);
    vx::close(s);
  }
  ::close(rx);
}

}  // namespace
