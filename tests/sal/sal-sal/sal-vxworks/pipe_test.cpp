// Loopback pipes: boundaries and order kept between tasks, the port follows
// the descriptor, only the pipe's own sends are received, and no other socket
// can take the pipe's port. The pipes bind fixed ports, so these tests run
// only in the program's own network namespace.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "support/net_namespace.h"
#include "support/sim_fixture.h"
#include "vx_net.h"

namespace {
class Pipe : public ManualClockTest {
 protected:
  // The namespace check runs first, so a run that must be skipped ends before the simulator is set
  // up.
  void SetUp() override {
    SKIP_WITHOUT_OWN_NETWORK_NAMESPACE();
    ManualClockTest::SetUp();
  }
};

// Returns the port in host byte order. The address starts zeroed, so a failed getsockname yields
// port 0 and the comparison in the test fails instead of reading garbage.
uint16_t bound_port(int fd) {
  sockaddr_in a{};
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  return ntohs(a.sin_port);
}

// Shared by the test body and the tReader task. The vector has no lock: the reader fills it and
// then sets done, and the test reads it after seeing done true. It lives on the test's stack, so
// the reader must finish before the test returns.
struct Exchange {
  int fd;
  std::vector<std::vector<unsigned char>> got;
  std::atomic<bool> done{false};
};
}  // namespace

TEST_F(Pipe, PortIsBasePlusDescriptor) {
  int a = q_vxworks_pipe_create(200, 552);
  int b = q_vxworks_pipe_create(100, 12);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  // Descriptor 5 gives port 38298. The mask matters for descriptors above 27242, where the sum
  // passes 65535 and wraps.
  EXPECT_EQ(bound_port(a), (38293 + a) & 0xFFFF);
  EXPECT_EQ(bound_port(b), (38293 + b) & 0xFFFF);
  EXPECT_EQ(q_vxworks_pipe_destroy(a), 0);
  EXPECT_EQ(q_vxworks_pipe_destroy(b), 0);
}

TEST_F(Pipe, TwoTasksExchangeMessagesWithBoundariesAndOrderKept) {
  int fd = q_vxworks_pipe_create(100, 552);
  ASSERT_GT(fd, 0);
  Exchange ex;
  ex.fd = fd;
  // The reader starts first and settles into its receive, so the writer's first message finds a
  // task already waiting. The entry takes one intptr_t and the lambda captures nothing, so the
  // shared state travels as a cast pointer.
  q_vxworks_task_create("tReader", 50, 8192, [](intptr_t p) {
    auto* e = reinterpret_cast<Exchange*>(p);
    // Larger than the biggest message of 552 bytes, so nothing is cut and two messages run
    // together would show up as a wrong length.
    unsigned char buf[600];
    for (int i = 0; i < 4; ++i) {
      int n = q_vxworks_pipe_receive(e->fd, buf, sizeof buf);
      // A failed receive returns a negative count; it is stored as an empty message, which then
      // fails the comparison, instead of forming an invalid range.
      e->got.emplace_back(buf, buf + (n > 0 ? n : 0));
    }
    e->done = true;
  }, reinterpret_cast<intptr_t>(&ex));
  settle();
  std::vector<unsigned char> req(552), key(12);
  // The cast wraps at 256, so req[256] is 0 again. The two messages begin with 0x00 and 0xA0 and
  // differ in length, so a swapped order is visible.
  for (size_t i = 0; i < req.size(); ++i) req[i] = (unsigned char)i;
  for (size_t i = 0; i < key.size(); ++i) key[i] = (unsigned char)(0xA0 + i);
  std::atomic<int> sent{0};
  std::tuple<int, std::vector<unsigned char>*, std::vector<unsigned char>*, std::atomic<int>*> targs(
      fd, &req, &key, &sent);
  auto* args = &targs;
  q_vxworks_task_create("tWriter", 50, 8192, [](intptr_t p) {
    // The cast must spell out exactly the type of targs, because the intptr_t carries no type. The
    // names bind to the tuple's own elements, so the sum of the four return values lands in the
    // test's counter.
    auto& [f, r, k, s] = *reinterpret_cast<std::tuple<int, std::vector<unsigned char>*, std::vector<unsigned char>*, std::atomic<int>*>*>(p);
    *s += q_vxworks_pipe_send(f, r->data(), (int)r->size());
    *s += q_vxworks_pipe_send(f, k->data(), (int)k->size());
    *s += q_vxworks_pipe_send(f, k->data(), (int)k->size());
    *s += q_vxworks_pipe_send(f, r->data(), (int)r->size());
  }, reinterpret_cast<intptr_t>(args));
  settle();
  ASSERT_TRUE(ex.done.load());
  EXPECT_EQ(sent.load(), 552 + 12 + 12 + 552);
  ASSERT_EQ(ex.got.size(), 4u);
  EXPECT_EQ(ex.got[0], req);
  EXPECT_EQ(ex.got[1], key);
  EXPECT_EQ(ex.got[2], key);
  EXPECT_EQ(ex.got[3], req);
  q_vxworks_pipe_destroy(fd);
}

TEST_F(Pipe, SmallBufferTakesTheHeadOfADatagram) {
  int fd = q_vxworks_pipe_create(100, 552);
  std::vector<char> big(552, 'x'), small(12);
  // The whole datagram is queued before the short read; the receive then reports the 12 bytes it
  // stored, not the 552 sent.
  ASSERT_EQ(q_vxworks_pipe_send(fd, big.data(), 552), 552);
  EXPECT_EQ(q_vxworks_pipe_receive(fd, small.data(), 12), 12);
  q_vxworks_pipe_destroy(fd);
}

TEST_F(Pipe, DatagramFromAnotherSocketIsNotDelivered) {
  int fd = q_vxworks_pipe_create(100, 12);
  ASSERT_GT(fd, 0);
  int other = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons((uint16_t)(38293 + fd));
  // The foreign datagram goes first, so if the pipe accepted it, it would be read ahead of "own".
  ASSERT_EQ(::sendto(other, "intruder", 8, 0, (sockaddr*)&to, sizeof to), 8);
  ASSERT_EQ(q_vxworks_pipe_send(fd, "own", 3), 3);
  char buf[16] = {};
  int n = q_vxworks_pipe_receive(fd, buf, sizeof buf);
  EXPECT_EQ(n, 3);
  EXPECT_STREQ(buf, "own");
  // Starts at -1 so that an ioctl that stores nothing fails the check. Zero afterwards shows the
  // foreign datagram is not still queued behind the one just read.
  int waiting = -1;
  vx::ioctl(fd, vx::FIONREAD_REQ, reinterpret_cast<intptr_t>(&waiting));
  EXPECT_EQ(waiting, 0);
  ::close(other);
  q_vxworks_pipe_destroy(fd);
}

TEST_F(Pipe, BadArgumentsAreReported) {
  int fd = q_vxworks_pipe_create(100, 12);
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_vxworks_pipe_send(fd, nullptr, 4), -1);
  EXPECT_NE(cap.text().find("q_assert_failed()"), std::string::npos);
  cap.clear();
  EXPECT_EQ(q_vxworks_pipe_send(fd, "x", 0), 0);  // an empty datagram moves
  // The receive returning 0 at once, rather than blocking, is what shows that the empty datagram
  // was queued as a message.
  char c;
  EXPECT_EQ(q_vxworks_pipe_receive(fd, &c, 1), 0);
  q_vxworks_pipe_destroy(fd);
}

TEST_F(Pipe, PortAlreadyBoundFailsWithTheErrorLines) {
  // the next descriptor is predictable: take one, bind the port of the one after
  int blocker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The system hands out the lowest free descriptor, so if blocker is 7 the pipe is expected to
  // get 8 and ask for port 38301. The bind has to come before the create, or the pipe would get
  // the port.
  a.sin_port = htons((uint16_t)(38293 + blocker + 1));
  ASSERT_EQ(::bind(blocker, (sockaddr*)&a, sizeof a), 0);
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_vxworks_pipe_create(100, 12), -1);
  std::string t = cap.text();
  EXPECT_NE(t.find("[error]"), std::string::npos);
  char line[64];
  std::snprintf(line, sizeof line, "[error] q_cygwin_pipe_create : port = %d\n", 38293 + blocker + 1);
  EXPECT_NE(t.find(line), std::string::npos) << t;
  ::close(blocker);
}

// A second socket that binds the pipe's port, however it asks to share it,
// is refused; and what it then sends to the port from elsewhere never reaches
// the pipe (the pipe carries records with pointers of this process).
TEST_F(Pipe, NoOtherSocketCanBindThePipesPortOrDeliverIntoIt) {
  // An option of 0 means that no setsockopt call is made for that case.
  struct Case { const char* name; int option; bool any_address; };
  static const Case kCases[] = {
      {"SO_REUSEADDR on 127.0.0.1", SO_REUSEADDR, false},
      {"SO_REUSEADDR on the any address", SO_REUSEADDR, true},
      {"SO_REUSEPORT on 127.0.0.1", SO_REUSEPORT, false},
      {"no option on 127.0.0.1", 0, false},
  };
  for (const Case& c : kCases) {
    int fd = q_vxworks_pipe_create(100, 12);
    ASSERT_GT(fd, 0) << c.name;
    int intruder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    if (c.option) ASSERT_EQ(::setsockopt(intruder, SOL_SOCKET, c.option, &on, sizeof on), 0);
    sockaddr_in port{};
    port.sin_family = AF_INET;
    port.sin_addr.s_addr = htonl(c.any_address ? INADDR_ANY : INADDR_LOOPBACK);
    port.sin_port = htons((uint16_t)(38293 + fd));
    errno = 0;
    EXPECT_EQ(::bind(intruder, (sockaddr*)&port, sizeof port), -1) << c.name;
    EXPECT_EQ(errno, EADDRINUSE) << c.name;
    // from wherever the kernel put it, to the pipe's port
    port.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The refused bind left the socket without a port, so the kernel picks one for this send. The
    // send itself succeeds; the checks below show that the pipe's end does not take the datagram.
    EXPECT_EQ(::sendto(intruder, "intruder", 8, 0, (sockaddr*)&port, sizeof port), 8) << c.name;
    int waiting = -1;
    vx::ioctl(fd, vx::FIONREAD_REQ, reinterpret_cast<intptr_t>(&waiting));
    EXPECT_EQ(waiting, 0) << c.name;
    ASSERT_EQ(q_vxworks_pipe_send(fd, "own", 3), 3);
    // Zeroed because "own" is sent without its terminator, and the string comparison needs one.
    char buf[16] = {};
    EXPECT_EQ(q_vxworks_pipe_receive(fd, buf, sizeof buf), 3) << c.name;
    EXPECT_STREQ(buf, "own") << c.name;
    ::close(intruder);
    q_vxworks_pipe_destroy(fd);
  }
}
