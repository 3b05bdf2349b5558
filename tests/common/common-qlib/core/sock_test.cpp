// The socket layer over real loopback sockets: datagrams from a peer process
// served by the select loop (an empty one included), the TCP events of a
// listen/accept/connect/close sequence in order, a refused connection, the
// event rules of the select-loop callback, the standard options and the byte
// order of addresses and ports.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/common-qlib/core/q_sock.h"
#include "sel_harness.h"
#include "vx_net.h"

extern char** environ;

namespace {
// The callbacks below are registered with a null argument, so they reach the running test's log
// through this pointer; SockLoop::SetUp must aim it before one of them logs.
LoopLog* g_log = nullptr;
constexpr uint32_t kLoopback = 0x7F000001;   // 127.0.0.1 as a number

// A host socket of the type bound to the address (host order) on a port the
// system picks; `out` gets the address it is bound to.
int bound_socket(int type, uint32_t address, sockaddr_in* out) {
  // The zeroed address leaves the port at 0, which makes bind pick one; getsockname then
  // overwrites `a` with the real port. The caller owns the descriptor and has to close it.
  int s = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l);
  *out = a;
  return s;
}

// A port no socket holds right now.
uint16_t free_port(int type) {
  // The probe socket is closed before the number is returned, so that the code under test can bind
  // the port itself.
  sockaddr_in a{};
  ::close(bound_socket(type, INADDR_LOOPBACK, &a));
  return ntohs(a.sin_port);
}

// Runs the UDP peer process to the end; its exit status.
int run_udp_sender(uint16_t port, const std::vector<int>& sizes) {
  std::string exe = std::string(PHONE_BINARY_DIR) + "/peers/peer_udp_sender";
  std::vector<std::string> args = {exe, std::to_string(port)};
  for (int s : sizes) args.push_back(std::to_string(s));
  // The pointers lead into the strings of `args`, so that vector must be complete before this loop
  // and stay alive until the spawn: a later push_back could move the strings. execve-style
  // argument lists end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, the same as one that could not be started, so a caller
  // need only compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The count includes ".", ".." and the descriptor opendir itself holds, so a single result means
// little; compare two calls. It is 0 if the directory cannot be opened.
size_t open_descriptors() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class SockLoop : public SelLoopTest {
 protected:
  void SetUp() override {
    SelLoopTest::SetUp();
    g_log = &log;
  }
};

// ---- datagrams from a peer process ----
int dgram_cb(int fd, int event, int, void*) {
  unsigned char buf[256];
  uint32_t from = 0;
  uint16_t port = 0;
  int n = q_sock_dgram_recv(fd, buf, sizeof buf, &from, &port);
  char text[96];
  std::snprintf(text, sizeof text, "event %d len %d from %08x first %d", event, n, from, n > 0 ? buf[0] : -1);
  g_log->add(text);
  return 0;
}

// Leaves whatever arrived unread, which lets a test see what the handler does when the callback
// does not consume the data.
int ignore_cb(int, int event, int, void*) {
  g_log->add("event " + std::to_string(event));
  return 0;
}

// Datagrams of the given sizes from a peer process, each event the callback
// logs in order; the loop then waits again (no pass after the last one).
struct DatagramCase {
  const char* name;
  std::vector<int> sizes;
  bool reads;        // the callback reads each datagram; else it only logs the event
  uint32_t mask;
  std::vector<std::string> expect;
};
class SockDatagrams : public SockLoop, public ::testing::WithParamInterface<DatagramCase> {};

// The socket is opened and registered inside the loop's task, then the peer sends from outside it,
// and settle() lets the loop work through the datagrams before the log is compared.
TEST_P(SockDatagrams, EachReachesTheCallbackOnce) {
  const DatagramCase& c = GetParam();
  uint16_t port = free_port(SOCK_DGRAM);
  int fd = -1;
  sim::ConsoleCapture cap;
  run_loop(
      [&] {
        EXPECT_EQ(q_sock_create(), 0);
        fd = q_sock_open(kLoopback, port, Q_SOCK_DGRAM);
        ASSERT_GT(fd, 0);
        EXPECT_EQ(q_sock_register(fd, c.mask, c.reads ? dgram_cb : ignore_cb, nullptr), 0);
      },
      -1, 100);
  // A failed ASSERT inside the lambda returns from the lambda alone, so the descriptor is checked
  // again before the test goes on.
  ASSERT_GT(fd, 0);
  ASSERT_EQ(run_udp_sender(port, c.sizes), 0);
  settle();
  EXPECT_EQ(count_assertions(cap.text()), 0u);
  std::vector<LoopEvent> expect;
  // Pass numbers start at 1 and one datagram is expected per pass: three texts become passes 1, 2
  // and 3.
  for (size_t i = 0; i < c.expect.size(); ++i) expect.push_back({(int)i + 1, 0, c.expect[i]});
  EXPECT_EQ(log.events(), expect);
  EXPECT_EQ(log.pass_count(), c.expect.size());
  // Moving the clock on without new traffic must not add a pass; a datagram left in the socket
  // would keep it readable and wake the loop again.
  advance_ms(5000);
  EXPECT_EQ(log.pass_count(), c.expect.size());
}

// The first byte of a non-empty datagram is its position in the list, which proves the order: with
// sizes 5, 0, 12 the last one starts with 2. An empty one still uses up a position.
const DatagramCase kDatagrams[] = {
    // the empty datagram is delivered once and the loop then waits again
    {"with_an_empty_one", {5, 0, 12}, true, Q_SOCK_EV_DATA,
     {"event 1 len 5 from 7f000001 first 0", "event 1 len 0 from 7f000001 first -1",
      "event 1 len 12 from 7f000001 first 2"}},
    {"two_empty_in_a_row", {0, 0, 7, 0}, true, Q_SOCK_EV_DATA,
     {"event 1 len 0 from 7f000001 first -1", "event 1 len 0 from 7f000001 first -1",
      "event 1 len 7 from 7f000001 first 2", "event 1 len 0 from 7f000001 first -1"}},
    // an empty datagram the callback does not read is still consumed: data, not closed
    {"empty_and_unread", {0}, false, Q_SOCK_EV_DATA | Q_SOCK_EV_CLOSE, {"event 1"}},
};
// The row's name becomes part of the test name, so it must be unique in the table and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, SockDatagrams, ::testing::ValuesIn(kDatagrams),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a TCP sequence inside one loop ----
struct Tcp {
  int listener = -1, client = -1, server = -1;
};
// Points at a local of the running test, so that the callbacks can share the three descriptors; it
// is valid only while that test runs.
Tcp* g_tcp = nullptr;

// Closing the client from the data branch is what brings on the close event, so the second branch
// runs in a later pass and ends the sequence.
int server_cb(int fd, int event, int, void*) {
  if (event == (int)Q_SOCK_EV_DATA) {
    char buf[32] = {};
    int n = q_sock_stream_recv(fd, buf, sizeof buf - 1);
    // A negative count must not reach the string constructor, where it would turn into a huge
    // length.
    g_log->add("server data " + std::string(buf, n > 0 ? (size_t)n : 0));
    q_sock_close(g_tcp->client);   // the client leaves
  } else if (event == (int)Q_SOCK_EV_CLOSE) {
    g_log->add("server closed");
    q_sock_close(fd);
  }
  return 0;
}

int listener_cb(int fd, int event, int, void*) {
  g_tcp->server = q_sock_accept(fd);
  g_log->add("accept " + std::to_string(event) + (g_tcp->server > 0 ? " ok" : " failed"));
  // The accepted socket is registered from within the callback, which runs in the loop's own task;
  // registration needs a task that has a loop.
  q_sock_register(g_tcp->server, Q_SOCK_EV_DATA | Q_SOCK_EV_CLOSE, server_cb, nullptr);
  return 0;
}

int client_cb(int fd, int event, int failure, void*) {
  g_log->add("client event " + std::to_string(event) + " failure " + std::to_string(failure));
  // Sends only after a successful connect, so the refused-connection test can use the same
  // callback and log just the failure.
  if (event == (int)Q_SOCK_EV_CONNECT && !failure) q_sock_stream_send(fd, "hello", 5);
  return 0;
}

// Everything runs in one loop, and each callback sets up the next event: accept registers the
// server side, connect sends the bytes, their arrival closes the client, and that close reaches
// the server.
TEST_F(SockLoop, TcpListenAcceptConnectCloseInOrder) {
  uint16_t port = free_port(SOCK_STREAM);
  Tcp tcp;
  g_tcp = &tcp;
  uint16_t remote_port = 0;
  sim::ConsoleCapture cap;
  run_loop(
      [&] {
        q_sock_create();
        tcp.listener = q_sock_open(kLoopback, port, Q_SOCK_STREAM);
        ASSERT_GT(tcp.listener, 0);
        EXPECT_EQ(q_sock_listen(tcp.listener, 4), 0);
        q_sock_register(tcp.listener, Q_SOCK_EV_ACCEPT, listener_cb, nullptr);
        tcp.client = q_sock_open(0, 0, Q_SOCK_STREAM);
        // The system hands out the lowest free descriptor, so with the listener still open the
        // client's number must be higher.
        ASSERT_GT(tcp.client, tcp.listener);
        EXPECT_EQ(q_sock_connect(tcp.client, kLoopback, port), 0);
        q_sock_register(tcp.client, Q_SOCK_EV_CONNECT, client_cb, nullptr);
        remote_port = q_sock_get_remote_port(tcp.client);
      },
      -1, 100);
  // Events 8 and 16 are the accept and connect bits. One event per pass is expected, with the
  // listener's ahead of the client's.
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 0, "accept 8 ok"},
                                                 {2, 0, "client event 16 failure 0"},
                                                 {3, 0, "server data hello"},
                                                 {4, 0, "server closed"}}));
  EXPECT_EQ(log.pass_count(), 4u);
  EXPECT_EQ(count_assertions(cap.text()), 0u);
  EXPECT_TRUE(remote_port == 0 || remote_port == port);   // known once connected
}

// The connect call itself returns 0 even though the port has no listener; the refusal arrives
// later as a connect event with the failure argument set to 1.
TEST_F(SockLoop, RefusedConnectReportsConnectedWithFailure) {
  uint16_t port = free_port(SOCK_STREAM);   // nobody listens there
  int rc = 1;
  run_loop(
      [&] {
        q_sock_create();
        int fd = q_sock_open(0, 0, Q_SOCK_STREAM);
        rc = q_sock_connect(fd, kLoopback, port);
        q_sock_register(fd, Q_SOCK_EV_CONNECT, client_cb, nullptr);
      },
      -1, 1);
  EXPECT_EQ(rc, 0);   // under way
  EXPECT_EQ(log.events(), (std::vector<LoopEvent>{{1, 0, "client event 16 failure 1"}}));
}

// ---- the event rules of the select-loop callback ----
struct RuleCase {
  const char* name;
  bool tcp;            // a connected TCP socket; else an unconnected UDP one
  // Event bits as the table uses them: 1 data, 2 writable, 8 accept, 16 connected, 32 closed.
  // select_event is 1 for readable and 2 for writable.
  uint32_t mask;
  int select_event;
  bool data_waiting;
  int incoming_flag;
  const char* expect;  // logged text, "" for no callback
};
class SockEventRule : public ManualClockTest, public ::testing::WithParamInterface<RuleCase> {};

// Cleared before the handler is called, so an empty string afterwards means that the callback did
// not run.
std::string g_rule_seen;
int rule_cb(int, int event, int failure, void*) {
  g_rule_seen = "event " + std::to_string(event) + " failure " + std::to_string(failure);
  return 0;
}

// Calls the handler directly, with no select loop, so the readiness, the flag and the state of the
// socket can be combined freely.
TEST_P(SockEventRule, TurnsReadinessIntoOneEvent) {
  const RuleCase& c = GetParam();
  // the node table exists once any task made its sockets
  int made = -1;
  spawn_fn("tSockInit", [&] { made = q_sock_create(); });
  settle();
  ASSERT_EQ(made, 0);
  int fd, peer = -1, lst = -1;
  sockaddr_in a{};
  if (c.tcp) {
    lst = bound_socket(SOCK_STREAM, INADDR_LOOPBACK, &a);
    ::listen(lst, 1);
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Connecting before accepting does not hang in a single thread: the kernel completes the
    // connection in the listen queue, and accept picks it up afterwards.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    peer = ::accept(lst, nullptr, nullptr);
    if (c.data_waiting) {
      ASSERT_EQ(::send(peer, "abc", 3, 0), 3);
    }
  } else {
    fd = bound_socket(SOCK_DGRAM, INADDR_LOOPBACK, &a);
    if (c.data_waiting) {
      // The socket sends to its own bound address, so data waits on it while it stays unconnected
      // and has no peer.
      ASSERT_EQ(::sendto(fd, "abc", 3, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 3);
    }
  }
  if (c.data_waiting) {   // the bytes have crossed the loopback interface
    pollfd pf{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pf, 1, 1000), 1);
  }
  tagQSockNode* node = q_sock_get_node(fd);
  ASSERT_NE(node, nullptr);
  // The node is filled by hand because q_sock_register fails in a task without a loop.
  node->events = c.mask;
  node->callback = rule_cb;
  node->registered = 1;
  g_rule_seen.clear();
  q_sock_ev_handler(fd, c.select_event, c.incoming_flag, nullptr);
  EXPECT_EQ(g_rule_seen, c.expect);
  // Descriptor numbers are reused, so the node is reset before the close; otherwise the next
  // socket with this number would find this case's callback.
  node->events = 0;
  node->callback = nullptr;
  node->registered = 0;
  ::close(fd);
  if (peer >= 0) ::close(peer);
  if (lst >= 0) ::close(lst);
}

// With mask 1 | 32 on a readable TCP socket, waiting bytes give 1 and none give 32. An unconnected
// UDP socket gives 1 even with nothing waiting, as an empty datagram looks the same. On writable,
// 16 beats 2, and failure is 1 if the flag is set or there is no peer.
const RuleCase kRules[] = {
    {"data_when_bytes_wait", true, 1 | 32, 1, true, 0, "event 1 failure 0"},
    {"closed_when_nothing_waits", true, 1 | 32, 1, false, 0, "event 32 failure 0"},
    {"accept_wins_over_data", true, 8 | 1, 1, true, 0, "event 8 failure 0"},
    {"accept_on_every_read", true, 8, 1, false, 0, "event 8 failure 0"},
    {"stream_data_only_nothing_waits", true, 1, 1, false, 0, ""},
    {"writable_with_peer", true, 2, 2, false, 0, "event 2 failure 0"},
    {"connected_with_peer", true, 16, 2, false, 0, "event 16 failure 0"},
    {"connected_wins_over_writable", true, 2 | 16, 2, false, 0, "event 16 failure 0"},
    {"incoming_flag_is_a_failure", true, 16, 2, false, 1, "event 16 failure 1"},
    {"read_interest_ignores_write", true, 1, 2, true, 0, ""},
    {"writable_without_peer", false, 2, 2, false, 0, "event 2 failure 1"},
    {"datagram_data", false, 1, 1, true, 0, "event 1 failure 0"},
    {"empty_datagram_is_data", false, 1, 1, false, 0, "event 1 failure 0"},
};
INSTANTIATE_TEST_SUITE_P(Table, SockEventRule, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

// Bits 1, 8 and 32 need read interest (1), bits 2 and 16 write interest (2), and mixed masks
// combine them: 8 | 16 gives 1 | 2 = 3. Bit 4 asks for neither.
TEST(Sock, SelectInterestOfEventMasks) {
  static const struct { uint32_t events; QIOEvent sel; } kCases[] = {
      {0, 0}, {1, 1}, {8, 1}, {32, 1}, {2, 2}, {16, 2}, {1 | 2, 3}, {8 | 16, 3}, {32 | 2, 3}, {4, 0}};
  for (const auto& c : kCases) EXPECT_EQ(q_sock_conv_event(c.events), c.sel) << c.events;
}

TEST(Sock, TypeOfServiceRange) {
  static const struct { int tos; int rc; } kCases[] = {{-1, -1}, {0, 0}, {7, 0}, {8, -1}, {100, -1}};
  for (const auto& c : kCases) EXPECT_EQ(q_sock_set_tos(c.tos), c.rc) << c.tos;
  // The value outlives the call and is applied to sockets opened later, so it is put back to 0 for
  // the tests that follow.
  q_sock_set_tos(0);
}

// Unlike SockLoop this leaves g_log alone, so a test whose callback is expected to log belongs in
// SockLoop.
class SockOpen : public SelLoopTest {};

TEST_F(SockOpen, DatagramSocketOnAPortWithStandardOptions) {
  uint16_t port = free_port(SOCK_DGRAM);
  int fd = -1, recv_rc = 0;
  run_loop(
      [&] {
        q_sock_create();
        ASSERT_EQ(q_sock_set_tos(5), 0);
        fd = q_sock_open(0, port, Q_SOCK_DGRAM);
        char buf[4];
        // Nothing has been sent, so a non-blocking socket returns -1 at once, while a blocking one
        // would hang the loop's task.
        recv_rc = q_sock_dgram_recv(fd, buf, sizeof buf, nullptr, nullptr);   // must not block
      },
      0, 0);
  q_sock_set_tos(0);
  ASSERT_GT(fd, 0);
  EXPECT_EQ(recv_rc, -1);
  int v = 0;
  socklen_t l = sizeof v;
  ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &v, &l), 0);
  EXPECT_NE(v, 0);
  ASSERT_EQ(::getsockopt(fd, IPPROTO_IP, IP_TOS, &v, &l), 0);
  // The value fills the top three bits of the TOS byte: 5 << 5 is 0xA0, and the 0xE0 mask drops
  // the lower five bits.
  EXPECT_EQ(v & 0xE0, 5 << 5);
  sockaddr_in a{};
  // The length is read and written by these calls and still holds the size of an int, which would
  // cut the address short.
  l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  EXPECT_EQ(a.sin_addr.s_addr, htonl(INADDR_ANY));
  EXPECT_EQ(ntohs(a.sin_port), port);
  EXPECT_EQ(q_sock_get_port(fd), port);
  ::close(fd);
}

TEST_F(SockOpen, AddressesAndPortsAreNumbersConvertedToNetworkOrder) {
  uint16_t port = free_port(SOCK_DGRAM);
  int fd = -1;
  run_loop(
      [&] {
        q_sock_create();
        fd = q_sock_open(kLoopback, port, Q_SOCK_DGRAM);
      },
      0, 0);
  ASSERT_GT(fd, 0);
  sockaddr_in a{};
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  char text[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  // The text form checks the byte order independently of the library's own getters, which could
  // agree with each other and still be wrong.
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_EQ(ntohs(a.sin_port), port);
  EXPECT_EQ(q_sock_get_ip(fd), kLoopback);
  EXPECT_EQ(q_sock_get_port(fd), port);
  // a datagram sent to the number 127.0.0.1 and the port arrives there
  int out = ::socket(AF_INET, SOCK_DGRAM, 0);
  int sent = -2;
  run_loop([&] { sent = q_sock_dgram_send(out, "ping", 4, kLoopback, port); }, 0, 0);
  EXPECT_EQ(sent, 4);
  char buf[8];
  // MSG_DONTWAIT turns a lost datagram into a failed check rather than a hang.
  EXPECT_EQ(::recv(fd, buf, sizeof buf, MSG_DONTWAIT), 4);
  ::close(out);
  ::close(fd);
}

TEST_F(SockOpen, RefusesBadTypeAndABusyPortAndClosesTheDescriptor) {
  sockaddr_in a{};
  // The holder does not set SO_REUSEADDR, so on Linux the second bind is refused even though the
  // library sets it on its own socket.
  int holder = bound_socket(SOCK_DGRAM, INADDR_ANY, &a);
  uint16_t busy = ntohs(a.sin_port);
  ASSERT_NE(busy, 0);
  int bad_type = 0, busy_rc = 0;
  size_t before = 0, after = 0;
  sim::ConsoleCapture cap;
  run_loop(
      [&] {
        q_sock_create();
        bad_type = q_sock_open(0, 0, 2);
        // Both counts are taken right around the failing open, so a descriptor left behind by it
        // shows up as a difference.
        before = open_descriptors();
        busy_rc = q_sock_open(0, busy, Q_SOCK_DGRAM);
        after = open_descriptors();
      },
      0, 0);
  EXPECT_EQ(bad_type, -1);
  EXPECT_EQ(busy_rc, -1);
  EXPECT_EQ(after, before);
  EXPECT_NE(cap.text().find("q_net_bind "), std::string::npos);
  ::close(holder);
}
}  // namespace

#include "sim/shell.h"

namespace {
TEST_F(SockOpen, ShellAidsAreReachableByName) {
  run_loop([] { q_sock_create(); }, 0, 0);
  std::vector<std::string> syms = sim::shell_symbols();
  for (const char* name : {"q_sock_set_tos", "q_sock_get_remote_port", "q_net_inet_makeaddr",
                           "q_net_renew_call_handler", "q_net_ip_dup_com_callback"})
    EXPECT_NE(std::find(syms.begin(), syms.end(), name), syms.end()) << name;
  // The 0 is the shell's own result, not the function's: 9 is outside the accepted range of 0 to
  // 7.
  EXPECT_EQ(sim::shell_execute("q_sock_set_tos 9"), 0);
}
}  // namespace

namespace {
TEST_F(SockOpen, SizesAndDescriptorsOutsideTheTablesAreRefused) {
  // The starting values differ from the expected results, so a call that did not run cannot pass
  // for a correct one.
  struct {
    int recv_negative = 0, send_negative = 0, stream_negative = 0, stream_empty = -5;
    int reg_too_big = 0, reg_negative = 0, reg_ok = -1;
  } out;
  sim::ConsoleCapture cap;
  run_loop(
      [&] {
        q_sock_create();
        int fd = q_sock_open(kLoopback, 0, Q_SOCK_DGRAM);
        char buf[4];
        out.recv_negative = q_sock_dgram_recv(fd, buf, -1, nullptr, nullptr);
        out.send_negative = q_sock_dgram_send(fd, buf, -1, kLoopback, 9);
        int s = q_sock_open(0, 0, Q_SOCK_STREAM);
        out.stream_negative = q_sock_stream_send(s, buf, -1);
        // QSOCK_MAXFD itself is refused, so the limit is exclusive.
        out.reg_too_big = q_sock_register(QSOCK_MAXFD, Q_SOCK_EV_DATA, ignore_cb, nullptr);
        out.reg_negative = q_sock_register(-1, Q_SOCK_EV_DATA, ignore_cb, nullptr);
        out.reg_ok = q_sock_register(fd, Q_SOCK_EV_DATA, ignore_cb, nullptr);
        q_sock_close(fd);
        q_sock_close(s);
      },
      0, 0);
  EXPECT_EQ(out.recv_negative, -1);
  EXPECT_EQ(out.send_negative, -1);
  EXPECT_EQ(out.stream_negative, -1);
  EXPECT_EQ(out.reg_too_big, -1);
  EXPECT_EQ(out.reg_negative, -1);
  EXPECT_EQ(out.reg_ok, 0);
  // Five calls are refused and five assertions are expected; the valid registration adds none.
  EXPECT_EQ(count_assertions(cap.text()), 5u);
}

TEST_F(SockOpen, RegisteringFromATaskWithoutALoopFails) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  int made = -1, reg = 0;
  // A separate task creates the tables first, so the refusal below comes from the missing loop and
  // not from a missing node table.
  spawn_fn("tMaker", [&] { made = q_sock_create(); });
  settle();
  spawn_fn("tNoLoop", [&] { reg = q_sock_register(fd, Q_SOCK_EV_DATA, ignore_cb, nullptr); });
  settle();
  EXPECT_EQ(made, 0);
  EXPECT_EQ(reg, -1);
  // Wipes whatever the refused call left in the node before the descriptor number is free for
  // reuse.
  q_sock_get_node(fd)->registered = 0;
  q_sock_get_node(fd)->events = 0;
  q_sock_get_node(fd)->callback = nullptr;
  ::close(fd);
}

// An idle stream reads as 0, where an idle datagram socket gives -1, so a 0 from
// q_sock_stream_recv does not by itself mean that the peer has closed.
TEST_F(SockOpen, StreamReadWithNothingWaitingGivesZero) {
  uint16_t port = free_port(SOCK_STREAM);
  int got = -5;
  run_loop(
      [&] {
        q_sock_create();
        int l = q_sock_open(kLoopback, port, Q_SOCK_STREAM);
        q_sock_listen(l, 1);
        int c = q_sock_open(0, 0, Q_SOCK_STREAM);
        q_sock_connect(c, kLoopback, port);
        char buf[8];
        got = q_sock_stream_recv(c, buf, sizeof buf);
        q_sock_close(c);
        q_sock_close(l);
      },
      0, 0);
  EXPECT_EQ(got, 0);
}
}  // namespace
