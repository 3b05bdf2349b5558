// Network address functions and the network-event callback lists: dotted
// text conversions, the classful address builder, the error texts, the
// address records, the renew handlers and the IP-duplicate callbacks.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/core/q_net.h"
#include "sim/sim.h"
#include "support/param_names.h"

namespace {
// The bytes count only in rows whose rc is 1; the refused rows leave them empty.
struct PtonCase {
  const char* text;
  int rc;
  uint8_t bytes[4];
};
class NetPton : public ::testing::TestWithParam<PtonCase> {};

TEST_P(NetPton, DottedTextToBytes) {
  const PtonCase& c = GetParam();
  uint8_t out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(q_net_inet_pton(Q_NET_AF_INET, c.text, out), c.rc) << c.text;
  const uint8_t untouched[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(std::memcmp(out, c.rc == 1 ? c.bytes : untouched, 4), 0) << c.text;
}

// Parts are read as decimal even with leading zeros: "010" gives 10, where an octal reading would
// give 8. Exactly four non-empty parts of at most 255 are accepted, with nothing after the last
// one, not even a space.
const PtonCase kPton[] = {
    {"10.0.0.1", 1, {10, 0, 0, 1}},
    {"192.168.100.1", 1, {192, 168, 100, 1}},
    {"010.001.000.255", 1, {10, 1, 0, 255}},   // leading zeros
    {"0.0.0.0", 1, {0, 0, 0, 0}},
    {"1.2.3", 0, {}},
    {"1.2.3.4.5", 0, {}},
    {"1..3.4", 0, {}},
    {".1.2.3", 0, {}},
    {"1.2.3.4.", 0, {}},
    {"1.2.3.256", 0, {}},
    {"1.2.3.4 ", 0, {}},
    {"", 0, {}},
    {"a.b.c.d", 0, {}},
};
// Test names may hold only letters, digits and underscores, so the dotted texts cannot serve as
// names as they stand.
INSTANTIATE_TEST_SUITE_P(Table, NetPton, ::testing::ValuesIn(kPton),
                         indexed_names([](const PtonCase& c) { return param_names::spelled(c.text); }));

// The refusals differ by direction: -1 from the parser, which sets it apart from the 0 for
// malformed text, and null from the formatter.
TEST(Net, OnlyTheInternetFamily) {
  uint8_t out[4];
  char text[16];
  EXPECT_EQ(q_net_inet_pton(10, "1.2.3.4", out), -1);
  EXPECT_EQ(q_net_inet_ntop(10, out, text, sizeof text), nullptr);
}

TEST(Net, NtopNeedsRoomForTheTerminator) {
  const uint8_t addr[4] = {10, 0, 0, 1};
  char text[16];
  std::memset(text, 'z', sizeof text);
  EXPECT_EQ(q_net_inet_ntop(Q_NET_AF_INET, addr, text, 9), text);
  EXPECT_STREQ(text, "10.0.0.1");
  EXPECT_EQ(q_net_inet_ntop(Q_NET_AF_INET, addr, text, 8), nullptr);
}

TEST(Net, NtoaWritesTheMostSignificantByteFirst) {
  char text[16];
  EXPECT_EQ(q_net_inet_ntoa(0xC0A86401u, text), 13);
  EXPECT_STREQ(text, "192.168.100.1");
  EXPECT_EQ(q_net_inet_ntoa(0, text), 7);
  EXPECT_STREQ(text, "0.0.0.0");
}

TEST(Net, MakeaddrByClass) {
  // The size of the net number decides its shift: 10 moves up 24 bits, 172 * 256 + 16 = 0xAC10
  // moves up 16 and 0xC0A864 moves up 8, and the host fills the bits below. A net that already
  // reaches the top byte is not shifted.
  static const struct { uint32_t net, host, addr; } kCases[] = {
      {10, 0x010203, 0x0A010203},
      {10, 0xFF010203, 0x0A010203},          // only the low 24 bits of host
      {172 * 256 + 16, 0x0102, 0xAC100102},  // 172.16.1.2
      {0xC0A864, 0x01, 0xC0A86401},          // 192.168.100.1
      {0x0A000000, 0x05, 0x0A000005},        // above: OR
  };
  for (const auto& c : kCases) {
    uint32_t stored = 0;
    EXPECT_EQ(q_net_inet_makeaddr(c.net, c.host, &stored), c.addr) << c.net;
    EXPECT_EQ(stored, c.addr);
  }
}

TEST(Net, AddressInfoErrorTexts) {
  // Code 7 lies between known codes, while 14, 99 and -1 lie outside them. All get the same
  // fallback text and not null, so a caller can print the result without a check.
  static const struct { int code; const char* text; } kCases[] = {
      {0, "EAI - no error"},
      {2, "EAI - temporary failure in name resolution"},
      {6, "EAI - memory allocation failure"},
      {7, "EAI - unknown error"},
      {8, "EAI - hostname nor servname provided, or not known"},
      {13, "EAI - bad protocol"},
      {14, "EAI - unknown error"},
      {99, "EAI - unknown error"},
      {-1, "EAI - unknown error"},
  };
  for (const auto& c : kCases) EXPECT_STREQ(q_net_gai_strerror(c.code), c.text) << c.code;
}

TEST(Net, AddressRecordsForHostTextOrDefaults) {
  // Without a host the passive flag picks the wildcard address and its absence the loopback
  // address. Text that is not a full dotted address gives error 4 and no address.
  static const struct {
    const char* host;
    int32_t flags;
    int rc;
    const char* addr;
  } kCases[] = {
      {nullptr, Q_AI_PASSIVE, 0, "0.0.0.0"},
      {nullptr, 0, 0, "127.0.0.1"},
      {"10.1.2.3", 0, 0, "10.1.2.3"},
      {"10.1.2", 0, 4, nullptr},
  };
  for (const auto& c : kCases) {
    // The record comes from the heap because q_net_free_addr_info disposes of it at the end of the
    // pass. Its zero fill gives ai_addr a known null start.
    tagQAddrInfo* rec = static_cast<tagQAddrInfo*>(q_malloc_bzero(sizeof(tagQAddrInfo)));
    tagQAddrInfo hints{};
    hints.ai_flags = c.flags;
    EXPECT_EQ(_getaddr(rec, c.host, &hints, Q_NET_AF_INET, 6000), c.rc);
    if (c.addr) {
      ASSERT_NE(rec->ai_addr, nullptr);
      EXPECT_EQ(rec->ai_addrlen, 16);
      const sockaddr_in* sa = static_cast<const sockaddr_in*>(rec->ai_addr);
      char text[16];
      // The host's own inet_ntop does the reading, so a mistake in q_net_inet_ntop cannot hide one
      // in _getaddr.
      inet_ntop(AF_INET, &sa->sin_addr, text, sizeof text);
      EXPECT_STREQ(text, c.addr);
      EXPECT_EQ(_inet_port(rec->ai_addr), 6000);
    } else {
      EXPECT_EQ(rec->ai_addr, nullptr);
    }
    q_net_free_addr_info(rec);
  }
}

// ---- renew handlers (the lists live for the whole run) ----
struct Call {
  intptr_t who;
  uint32_t mode, state;
  intptr_t arg;
};
std::vector<Call> g_calls;
// The registration argument serves as a tag in the log and also picks the result: tag 2 fails with
// 5, and the others succeed. The call is logged first, so a failing handler is seen too.
int handler(void* who, uint32_t mode, uint32_t state, intptr_t arg) {
  g_calls.push_back(Call{(intptr_t)who, mode, state, arg});
  return (intptr_t)who == 2 ? 5 : 0;
}

TEST(NetRenew, HandlersOfAStateAreCalledInOrderAndAFailureIsReported) {
  g_calls.clear();
  static bool registered = false;   // the lists outlive a repeated test
  // Adding them again on a repeated run would double the lists and give four calls for state 1
  // where two are expected.
  if (!registered) {
    q_net_renew_add_handler(1, handler, (void*)1);
    q_net_renew_add_handler(1, handler, (void*)2);
    q_net_renew_add_handler(0, handler, (void*)3);
    registered = true;
  }
  // q_net_renew_get_info gives access to the live record, so these writes are what the handlers
  // and q_net_get_ip_addrs see next.
  q_net_renew_get_info()->mode = 1;
  q_net_renew_get_info()->ip_addr = 0x0A000001;
  // Handler 2 returns 5, yet the caller gets a plain -1: the handler's own code is not passed on.
  EXPECT_EQ(q_net_renew_call_handler(1, 77), -1);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].who, 1);
  EXPECT_EQ(g_calls[1].who, 2);
  EXPECT_EQ(g_calls[0].mode, 1u);
  EXPECT_EQ(g_calls[0].state, 1u);
  EXPECT_EQ(g_calls[0].arg, 77);
  EXPECT_EQ(q_net_get_ip_addrs()[0], 0x0A000001u);
  // state 0 clears the information but its mode
  g_calls.clear();
  EXPECT_EQ(q_net_renew_call_handler(0, 5), 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].who, 3);
  EXPECT_EQ(q_net_renew_get_info()->mode, 1u);
  EXPECT_EQ(q_net_renew_get_info()->ip_addr, 0u);
  EXPECT_EQ(q_net_renew_get_info()->state, 0u);
  EXPECT_EQ(q_net_renew_get_info()->argument, 5);
  EXPECT_EQ(q_net_get_ip_addrs()[0], 0u);
  EXPECT_EQ(q_net_get_ip_addrs()[1], 0u);
  // a state of 2 or more is refused
  g_calls.clear();
  EXPECT_EQ(q_net_renew_call_handler(2, 0), -1);
  q_net_renew_add_handler(2, handler, (void*)4);
  EXPECT_TRUE(g_calls.empty());
}

// A result other than 0 vetoes the new record. The caller of q_net_renew_change_info gets that
// value unchanged, here -7.
int refuse_below_10(tagQNetRenewInfo*, const tagQNetRenewInfo* fresh, intptr_t, intptr_t) {
  return fresh->ip_addr < 10 ? -7 : 0;
}

TEST(NetRenew, ChangeHandlerMayRefuseANewRecord) {
  // The setter returns the handler now in force, not the one it replaced.
  EXPECT_EQ(q_net_renew_set_change_handler(refuse_below_10), refuse_below_10);
  tagQNetRenewInfo fresh{};
  fresh.ip_addr = 3;
  uint32_t before = q_net_renew_get_info()->ip_addr;
  EXPECT_EQ(q_net_renew_change_info(&fresh, 0, 0, 0), -7);
  EXPECT_EQ(q_net_renew_get_info()->ip_addr, before);
  fresh.ip_addr = 0xC0A80002;
  fresh.words[6] = 99;
  EXPECT_EQ(q_net_renew_change_info(&fresh, 0, 0, 0), 0);
  EXPECT_EQ(q_net_renew_get_info()->ip_addr, 0xC0A80002u);
  EXPECT_EQ(q_net_renew_get_info()->words[6], 99u);
  // The handler must go first: it would refuse the zero record below, as 0 is less than 10, and
  // the address set above would stay for later tests.
  q_net_renew_set_change_handler(nullptr);
  tagQNetRenewInfo zero{};
  q_net_renew_change_info(&zero, 0, 0, 0);
}

TEST(NetRenew, BootParametersTakeModeAddressAndGateway) {
  // Mode 1 sets bit 0x40 and mode 0 clears it, with the other flag bits kept: 0x41 becomes 0x01
  // and 0x02 becomes 0x42. A zero address or gateway leaves the text already there.
  static const struct {
    uint32_t mode, ip, gw;
    int flags_before, flags_after;
    const char* ead;
    const char* gad;
  } kCases[] = {
      {1, 0x0A000005, 0x0A000001, 0, 0x40, "10.0.0.5", "10.0.0.1"},
      {0, 0x0A000005, 0, 0x41, 0x01, "10.0.0.5", "old"},
      {1, 0, 0, 0x02, 0x42, "old", "old"},
  };
  for (const auto& c : kCases) {
    BOOT_PARAMS bp{};
    bp.flags = c.flags_before;
    std::strcpy(bp.ead, "old");
    std::strcpy(bp.gad, "old");
    tagQNetRenewInfo r{};
    r.mode = c.mode;
    r.ip_addr = c.ip;
    r.gateway = c.gw;
    renew2bootparams(&r, &bp);
    EXPECT_EQ(bp.flags, c.flags_after);
    EXPECT_STREQ(bp.ead, c.ead);
    EXPECT_STREQ(bp.gad, c.gad);
  }
}

// ---- IP-duplicate callbacks ----
std::vector<std::string> g_dups;
int dup_cb(const char* mac, const char* ip, void* arg) {
  g_dups.push_back(std::string(static_cast<const char*>(arg)) + " " + mac + " " + ip);
  return 0;
}

TEST(NetIpDup, EveryRegistrationIsCalledWithTheTexts) {
  EXPECT_EQ(q_net_ip_dup_add_callback(nullptr, nullptr), -1);
  static bool registered = false;   // the list outlives a repeated test
  if (!registered) {
    EXPECT_EQ(q_net_ip_dup_add_callback(dup_cb, (void*)"cm"), 0);
    // The same callback and argument are registered twice on purpose: duplicates are not merged,
    // so one report yields two entries.
    EXPECT_EQ(q_net_ip_dup_add_callback(dup_cb, (void*)"cm"), 0);
    registered = true;
  }
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0xaa, 0xbb, 0xcc};
  g_dups.clear();
  q_net_ip_dup_com_callback(mac, 0x0A000001);
  EXPECT_EQ(g_dups, (std::vector<std::string>{"cm 00:11:22:aa:bb:cc 10.0.0.1", "cm 00:11:22:aa:bb:cc 10.0.0.1"}));
}

// The socket is bound to port 0, so the system picks a free port; getsockname then tells which
// one, and the datagram is sent to the socket itself.
TEST(Net, ReceiveSizeAndNonBlockingOnARealSocket) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  // The odd start value proves that an empty queue stores 0 in count instead of leaving it alone.
  int count = -5;
  EXPECT_EQ(q_net_get_recv_size(fd, &count), 0);
  EXPECT_EQ(count, 0);
  ::sendto(fd, "12345678", 8, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Waits up to a second for the datagram to arrive, so that the size is not asked for too early.
  pollfd pf{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&pf, 1, 1000), 1);
  EXPECT_EQ(q_net_get_recv_size(fd, &count), 0);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(q_net_set_non_block(fd, 1), 0);
  ::close(fd);
  EXPECT_EQ(q_net_get_recv_size(fd, &count), -1);
}
}  // namespace
