// The resolver wrappers against dnsmasq on an address of this test's own
// loopback network and a free port, serving host records and nothing else.
#include "pform/application/net/netutl_dns.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pform/application/main/log/peers.h"
#include "vx_resolv.h"

namespace {

// Name lookups are tested against a real dnsmasq that is started as a child process for each
// fixture test and ended with it. The fixture first waits for the server to come up, then points
// the resolver at its port, and each test enters the server addresses it needs through the
// wrappers. The server-list test reads the list back from the resolver's own parameters, so it
// checks what the resolver holds and not only what the wrappers return. The last test concerns
// address text alone and needs no server.
class Dnsmasq {
 public:
  Dnsmasq() {
    address_ = private_loopback_address(53);
    dir_ = peers_detail::make_temp_dir("dns-dnsmasq");
    // a free port of that address
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address_.c_str(), &a.sin_addr);
    // The port in the zeroed address is 0, which makes the kernel pick a free one; getsockname
    // then tells which it was.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    // The socket must be closed before dnsmasq starts, since dnsmasq binds the same address and
    // port.
    close(fd);
    port_ = ntohs(a.sin_port);
    std::string port = "--port=" + std::to_string(port_), listen = "--listen-address=" + address_,
                pidf = "--pid-file=" + dir_ + "/pid", log = "--log-facility=" + dir_ + "/log";
    // The call waits until the port is bound, so that a test's first query finds a listener.
    // Configuration, upstream servers and the hosts file are all shut out, which leaves the two
    // lab names as the only ones with an answer. Staying in the foreground keeps the child's pid
    // the one the destructor ends.
    pid_ = peers_detail::spawn_until_udp_bound(
        {"/usr/sbin/dnsmasq", "dnsmasq", "--keep-in-foreground", port, listen, "--bind-interfaces",
         "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--host-record=pbx.lab,127.9.8.7",
         "--address=/tftp.lab/127.9.8.8", pidf, "--user=root", "--group=root", log},
        address_, port_);
  }
  ~Dnsmasq() {
    // The child is ended first, because its pid and log files lie in the directory removed next.
    peers_detail::end_child(pid_);
    peers_detail::remove_tree(dir_);
  }
  bool started() const { return pid_ > 0; }
  const std::string& address() const { return address_; }
  int port() const { return port_; }

 private:
  int pid_ = -1, port_ = 0;
  std::string address_, dir_;
};

// Takes the four address bytes in network order, as a hostent holds them, and gives an empty
// string if they cannot be converted.
std::string dotted(const char* four) {
  char t[18];
  return inet_ntop(AF_INET, four, t, sizeof t) ? t : "";
}

class ResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dns_ = std::make_unique<Dnsmasq>();
    ASSERT_TRUE(dns_->started()) << "dnsmasq did not start";
    sim::resolv_set_port(dns_->port());
    // A short timeout keeps the test with a silent server quick.
    sim::resolv_set_timeout_ms(300);
  }
  void TearDown() override {
    // The server list, port and timeout outlive the fixture, so they are put back for whatever
    // test runs next.
    nwx_dns_init("", "");
    sim::resolv_set_port(53);
    sim::resolv_set_timeout_ms(1000);
  }
  // Every slot is followed by a bar, even an empty one, so two servers read as "a|b||" and a gap
  // in the list would show.
  std::string servers() {
    vx::RESOLV_PARAMS_S p;
    EXPECT_EQ(vx::resolvParamsGet(&p), 0);
    std::string s;
    for (auto& a : p.nameServersAddr) s += std::string(a) + "|";
    return s;
  }
  std::unique_ptr<Dnsmasq> dns_;
  char buf_[512];
};

TEST_F(ResolverTest, NamesAndAddressesAreLookedUp) {
  ASSERT_EQ(nwx_dns_init(dns_->address().c_str(), "lab"), 1);
  EXPECT_EQ(nwx_dns_server_count(), 1);
  struct Case { const char* name; const char* want; };  // want null: not found
  // The bare "pbx" is found only because the domain "lab" given above is added to it.
  const Case kCases[] = {
      {"pbx.lab", "127.9.8.7"}, {"pbx", "127.9.8.7"}, {"tftp.lab", "127.9.8.8"},
      {"nobody.example", nullptr}, {"bad..name", nullptr}, {"", nullptr},
  };
  for (const auto& c : kCases) {
    hostent* h = nwx_dns_get_host_by_name(c.name, buf_, sizeof buf_);
    if (!c.want) {
      EXPECT_EQ(h, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(h, nullptr) << c.name;
    ASSERT_NE(h->h_addr_list[0], nullptr);
    EXPECT_EQ(dotted(h->h_addr_list[0]), c.want) << c.name;
    EXPECT_EQ(h->h_addr_list[1], nullptr);
    EXPECT_EQ(h->h_length, 4);
  }
  // inet_addr already gives network byte order, so the four bytes can be passed on as they stand.
  uint32_t a = inet_addr("127.9.8.7");
  hostent* h = nwx_dns_get_host_by_addr(reinterpret_cast<const char*>(&a), buf_, sizeof buf_);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->h_name, "pbx.lab");
  uint32_t unknown = inet_addr("127.9.9.9");
  EXPECT_EQ(nwx_dns_get_host_by_addr(reinterpret_cast<const char*>(&unknown), buf_, sizeof buf_), nullptr);
  // The same name was found with the full buffer, so only the 40 bytes can be the cause here.
  EXPECT_EQ(nwx_dns_get_host_by_name("pbx.lab", buf_, 40), nullptr) << "a buffer too small";
}

TEST_F(ResolverTest, TheServerListHoldsThreeAndClosesUpOnRemoval) {
  ASSERT_EQ(nwx_dns_init("127.0.0.1", ""), 1);
  EXPECT_EQ(nwx_add_dns_server("not-an-address"), 0);
  EXPECT_EQ(nwx_dns_server_count(), 1) << "a refused server leaves the count";
  EXPECT_EQ(nwx_add_dns_server("127.0.0.2"), 1);
  EXPECT_EQ(nwx_add_dns_server("127.0.0.3"), 1);
  EXPECT_EQ(nwx_add_dns_server("127.0.0.4"), 0) << "three at most";
  EXPECT_EQ(servers(), "127.0.0.1|127.0.0.2|127.0.0.3|");
  EXPECT_EQ(nwx_del_dns_server("127.0.0.9"), 0);
  EXPECT_EQ(nwx_del_dns_server("127.0.0.1"), 1);
  EXPECT_EQ(servers(), "127.0.0.2|127.0.0.3||");
  EXPECT_EQ(nwx_dns_server_count(), 2);
  EXPECT_EQ(nwx_add_dns_server("127.0.0.5"), 1);
  EXPECT_EQ(nwx_del_dns_server("127.0.0.5"), 1);
  EXPECT_EQ(nwx_del_dns_server("127.0.0.3"), 1);
  EXPECT_EQ(servers(), "127.0.0.2|||");
  EXPECT_EQ(nwx_dns_init("a.b", ""), 0);
}

TEST_F(ResolverTest, ASilentServerIsPassedForTheNext) {
  // the first server: an address of this loopback network where nobody listens
  ASSERT_EQ(nwx_dns_init(private_loopback_address(99).c_str(), ""), 1);
  // This failure shows that the first server really is silent, so the success below must come from
  // the second.
  EXPECT_EQ(nwx_dns_get_host_by_name("pbx.lab", buf_, sizeof buf_), nullptr);
  ASSERT_EQ(nwx_add_dns_server(dns_->address().c_str()), 1);
  hostent* h = nwx_dns_get_host_by_name("pbx.lab", buf_, sizeof buf_);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(dotted(h->h_addr_list[0]), "127.9.8.7");
}

TEST(AddressText, TheStaticBufferHoldsTheLastAddress) {
  char* a = nwx_inet_ntoa(inet_addr("10.1.2.3"));
  EXPECT_STREQ(a, "10.1.2.3");
  // The second call returns the same pointer and overwrites the first text, so a caller that needs
  // both must copy the first.
  EXPECT_EQ(nwx_inet_ntoa(inet_addr("127.0.0.1")), a);
  EXPECT_STREQ(a, "127.0.0.1");
}

}  // namespace
