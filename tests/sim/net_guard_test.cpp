// The network guard of the simulated sockets: a connect, a sendto and a send
// on a connected socket reach loopback always and any other destination only
// while the telephone is placed in a network namespace of its own, for IPv4
// and IPv6. The rows run inside this program's own namespace, where the
// outside addresses (documentation ranges) are put on its loopback device,
// so that nothing leaves it even when the guard lets a datagram through.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/sim.h"
#include "support/net_namespace.h"
#include "support/sim_fixture.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {

enum class Call { Connect, SendTo, SendConnected };

struct Case {
  const char* address;
  Call call;
  bool in_namespace;  // the telephone placed in a namespace (net_set_sandboxed)
  bool reaches;
};

const char* name(Call c) {
  switch (c) {
    case Call::Connect: return "connect";
    case Call::SendTo: return "sendto";
    default: return "send on a connected socket";
  }
}

const Case kCases[] = {
    {"127.0.0.1", Call::Connect, false, true},
    {"127.0.0.1", Call::SendTo, false, true},
    {"127.0.0.1", Call::SendConnected, false, true},
    {"127.9.8.7", Call::SendTo, false, true},
    {"192.0.2.1", Call::Connect, false, false},
    {"192.0.2.1", Call::SendTo, false, false},
    {"192.0.2.1", Call::SendConnected, false, false},
    {"192.0.2.1", Call::Connect, true, true},
    {"192.0.2.1", Call::SendTo, true, true},
    {"192.0.2.1", Call::SendConnected, true, true},
    {"::1", Call::Connect, false, true},
    {"::1", Call::SendTo, false, true},
    {"::1", Call::SendConnected, false, true},
    {"2001:db8::1", Call::Connect, false, false},
    {"2001:db8::1", Call::SendTo, false, false},
    {"2001:db8::1", Call::SendConnected, false, false},
    {"::ffff:192.0.2.1", Call::SendTo, false, false},
    {"2001:db8::1", Call::Connect, true, true},
    {"2001:db8::1", Call::SendTo, true, true},
    {"2001:db8::1", Call::SendConnected, true, true},
};

struct Target {
  sockaddr_storage ss{};
  socklen_t len = 0;
  int family = 0;
};

Target target(const char* text, uint16_t port) {
  Target t;
  if (std::strchr(text, ':')) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&t.ss);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    ::inet_pton(AF_INET6, text, &a->sin6_addr);
    t.len = sizeof *a;
    t.family = AF_INET6;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&t.ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    ::inet_pton(AF_INET, text, &a->sin_addr);
    t.len = sizeof *a;
    t.family = AF_INET;
  }
  return t;
}

class NetGuard : public ManualClockTest {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_OWN_NETWORK_NAMESPACE();
    ManualClockTest::SetUp();
    // the outside destinations answer on this namespace's own loopback device
    static const bool added =
        std::system("ip addr add 192.0.2.1/32 dev lo 2>/dev/null; "
                    "ip -6 addr add 2001:db8::1/128 dev lo nodad 2>/dev/null; "
                    "ip addr show dev lo | grep -q 192.0.2.1 && ip addr show dev lo | grep -q 2001:db8::1") == 0;
    ASSERT_TRUE(added) << "could not put the test addresses on the namespace's loopback (iproute2's ip)";
  }
  void TearDown() override {
    sim::net_set_sandboxed(false);
    ManualClockTest::TearDown();
  }
};

TEST_F(NetGuard, LoopbackAlwaysAndOtherDestinationsOnlyInsideANamespace) {
  for (const Case& c : kCases) {
    sim::net_set_sandboxed(c.in_namespace);
    Target to = target(c.address, 9);  // discard
    int fd = vx::socket(to.family == AF_INET6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0) << c.address;
    int rc = 0;
    errnoSet(0);
    switch (c.call) {
      case Call::Connect:
        rc = vx::connect(fd, reinterpret_cast<sockaddr*>(&to.ss), to.len);
        break;
      case Call::SendTo:
        rc = vx::sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to.ss), to.len);
        break;
      case Call::SendConnected:
        // connected past the guard, as a socket connected before a change would be
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to.ss), to.len), 0) << c.address;
        rc = vx::send(fd, "x", 1, 0);
        break;
    }
    std::string what = std::string(c.address) + ", " + name(c.call) + (c.in_namespace ? ", in a namespace" : "");
    if (c.reaches) {
      EXPECT_GE(rc, 0) << what << ": errno " << errnoGet();
    } else {
      EXPECT_EQ(rc, -1) << what;
      EXPECT_EQ(errnoGet(), EHOSTUNREACH) << what;
    }
    vx::close(fd);
  }
}

TEST_F(NetGuard, ARefusedDestinationIsNamedOnceOnTheConsole) {
  sim::ConsoleCapture cap;
  Target to = target("192.0.2.77", 9);
  for (int i = 0; i < 3; ++i) {
    int fd = vx::socket(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(vx::sendto(fd, "x", 1, 0, reinterpret_cast<sockaddr*>(&to.ss), to.len), -1);
    vx::close(fd);
  }
  std::string line = "[net] refused: 192.0.2.77 is outside the loopback network of this host\n";
  std::string t = cap.text();
  EXPECT_NE(t.find(line), std::string::npos) << t;
  EXPECT_EQ(t.find(line), t.rfind(line)) << "named once";
}

}  // namespace
