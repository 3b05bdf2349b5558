// The PC port's DHCP server, message by message: the pool and the reply's
// options, requested and reserved addresses, NAK, release, leases that last
// their lease time while unanswered offers are freed, the full pool, PCs
// the port has not seen, long client identifiers and malformed requests.
#include "pform/application/net/dhcp_server.h"

#include <arpa/inet.h>

#include <vector>

#include "pform/application/net/eth_hooks.h"
#include "pform/application/prov/appconfig.h"
#include "net_fixture.h"

namespace {

std::vector<uint8_t> o(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back((uint8_t)x);
  return v;
}

struct Pc {
  uint8_t mac[6];
  explicit Pc(int n) : mac{0x02, 0, 0, 0, (uint8_t)(n >> 8), (uint8_t)n} {}
};

// A client's message of `type` with extra options; padded to `size` bytes.
std::vector<uint8_t> request(const Pc& pc, int type, std::vector<uint8_t> extra = {}, uint32_t ciaddr = 0,
                             size_t size = 300) {
  std::vector<uint8_t> m(240, 0);
  m[0] = 1; m[1] = 1; m[2] = 6;
  m[4] = 0xAB; m[7] = 0x01;
  std::memcpy(&m[12], &ciaddr, 4);
  std::memcpy(&m[28], pc.mac, 6);
  m[236] = 0x63; m[237] = 0x82; m[238] = 0x53; m[239] = 0x63;
  m.push_back(53); m.push_back(1); m.push_back((uint8_t)type);
  m.insert(m.end(), extra.begin(), extra.end());
  m.push_back(255);
  if (m.size() < size) m.resize(size, 0);
  return m;
}

std::vector<uint8_t> want_addr(const char* t) {
  uint32_t a = inet_addr(t);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);
  return std::vector<uint8_t>(p, p + 4);
}

class DhcpServer : public NetWorldTest {
 protected:
  void SetUp() override {
    NetWorldTest::SetUp();
    DRN48XX_set_network_type(1);
    appConfigRestore();
    sys_setenv("DNS1", "10.0.0.1");
    sys_setenv("DNS2", "10.0.0.2");
    mac_list_alldelete();
    dhcpEnabled = 1;
    dhcpActive = 0;
  }
  void TearDown() override {
    mac_list_alldelete();
    NetWorldTest::TearDown();
  }
  void start() {
    int r = 0;
    spawn_fn("starter", [&] { r = gw_dhcpsInit(nullptr) && gw_dhcpsActivate(); });
    settle();
    ASSERT_EQ(r, 1);
  }
  // Hands a message to the server in a task of its own; the reply (empty for none).
  std::vector<uint8_t> ask(std::vector<uint8_t> m) {
    std::vector<uint8_t> buf(DHCPS_BUF, 0);
    std::memcpy(buf.data(), m.data(), m.size());
    int n = -1;
    spawn_fn("asker", [&] { n = dhcps_handle(buf.data(), (int)m.size()); });
    settle();
    EXPECT_GE(n, 0);
    return std::vector<uint8_t>(buf.begin(), buf.begin() + (n > 0 ? n : 0));
  }
  std::vector<uint8_t> offer(const Pc& pc, std::vector<uint8_t> extra = {}) {
    mac_list_addone(pc.mac);
    return ask(request(pc, 1, extra));
  }
  // The whole road: DISCOVER, then REQUEST of the offered address.
  std::vector<uint8_t> lease(const Pc& pc) {
    auto r = offer(pc);
    if (r.empty()) return r;
    std::vector<uint8_t> req = o({50, 4});
    req.insert(req.end(), r.begin() + 16, r.begin() + 20);
    return ask(request(pc, 3, req));
  }
  static std::vector<uint8_t> yiaddr(const std::vector<uint8_t>& r) {
    return r.size() >= 20 ? std::vector<uint8_t>(r.begin() + 16, r.begin() + 20) : std::vector<uint8_t>();
  }
};

TEST_F(DhcpServer, TheFirstPcGetsTheFirstAddressWithTheServersOptions) {
  start();
  Pc pc(1);
  mac_list_addone(pc.mac);
  // a short DISCOVER still gets a whole reply
  auto r = ask(request(pc, 1, {}, 0, 250));
  ASSERT_EQ(r.size(), 300u);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(yiaddr(r), want_addr("192.168.100.2"));
  std::vector<uint8_t> want = o({53, 1, 2, 54, 4, 192, 168, 100, 1, 1, 4, 255, 255, 255, 0, 51, 4, 0x00, 0x03, 0xF4,
                                 0x80, 6, 8, 10, 0, 0, 1, 10, 0, 0, 2, 3, 4, 192, 168, 100, 1, 255});
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 240, r.begin() + 278), want);
  EXPECT_EQ(std::vector<uint8_t>(r.begin() + 278, r.end()), std::vector<uint8_t>(22, 0));
  auto ack = lease(pc);
  ASSERT_FALSE(ack.empty());
  EXPECT_EQ(ack[242], 5);
  EXPECT_EQ(yiaddr(ack), want_addr("192.168.100.2"));
}

TEST_F(DhcpServer, RequestedAndReservedAddresses) {
  gw_config_record* rec = appConfig_get_config_record();
  rec->dhcp[0].in_use = 1;
  std::snprintf(rec->dhcp[0].ip, sizeof rec->dhcp[0].ip, "192.168.100.9");
  std::snprintf(rec->dhcp[0].mac, sizeof rec->dhcp[0].mac, "020000000063");
  start();
  auto r = offer(Pc(1), o({50, 4, 192, 168, 100, 7}));
  EXPECT_EQ(yiaddr(r), want_addr("192.168.100.7"));
  r = offer(Pc(2), o({50, 4, 192, 168, 100, 9}));  // reserved for another
  EXPECT_EQ(yiaddr(r), want_addr("192.168.100.2"));
  r = offer(Pc(0x63));
  EXPECT_EQ(yiaddr(r), want_addr("192.168.100.9"));
}

TEST_F(DhcpServer, ARequestForAnotherAddressGetsANak) {
  start();
  Pc pc(1);
  ASSERT_FALSE(lease(pc).empty());
  auto r = ask(request(pc, 3, o({50, 4, 192, 168, 100, 50}), inet_addr("192.168.100.60")));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[242], 6);
}

TEST_F(DhcpServer, ALeaseLastsItsLeaseTimeWhileAnUnansweredOfferIsFreed) {
  start();
  Pc taker(1), looker(2);
  ASSERT_FALSE(lease(taker).empty());
  ASSERT_FALSE(offer(looker).empty());
  advance_ms(81000);  // two ageing periods
  // the taker renews: same address
  auto r = ask(request(taker, 3, {}, inet_addr("192.168.100.2")));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[242], 5);
  // the looker's offer went back to the pool: a new PC gets its address
  EXPECT_EQ(yiaddr(offer(Pc(3))), want_addr("192.168.100.3"));
  advance_ms((uint64_t)DHCPS_LEASE_SECONDS * 1000 + 41000);
  r = ask(request(taker, 3, {}, inet_addr("192.168.100.2")));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r[242], 6);  // the lease has ended
}

TEST_F(DhcpServer, TheLastPoolAddressIsTheLastOffer) {
  start();
  std::vector<uint8_t> last;
  for (int i = 1; i <= 199; ++i) last = offer(Pc(i));
  EXPECT_EQ(yiaddr(last), want_addr("192.168.100.200"));
  EXPECT_TRUE(offer(Pc(200)).empty());
}

TEST_F(DhcpServer, PcsThePortHasNotSeenGetNothing) {
  start();
  EXPECT_TRUE(ask(request(Pc(1), 1)).empty());
}

TEST_F(DhcpServer, ReleaseFreesTheAddress) {
  start();
  Pc pc(1);
  ASSERT_FALSE(lease(pc).empty());
  EXPECT_TRUE(ask(request(pc, 7)).empty());
  EXPECT_EQ(yiaddr(offer(Pc(2))), want_addr("192.168.100.2"));
}

TEST_F(DhcpServer, LongKeysAndMalformedRequestsAreSafe) {
  start();
  Pc pc(1);
  mac_list_addone(pc.mac);
  std::vector<uint8_t> id = o({61, 40});
  for (int i = 0; i < 40; ++i) id.push_back((uint8_t)i);
  auto r = ask(request(pc, 1, id));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(dhcpsLeaseTab[0].client_id_len, DHCPS_KEY_MAX);
  // the same identifier (its first 16 bytes kept) finds the same entry
  EXPECT_EQ(yiaddr(ask(request(pc, 1, id))), want_addr("192.168.100.2"));
  struct Case { const char* what; std::vector<uint8_t> m; };
  std::vector<uint8_t> cut = request(pc, 1, o({61, 200, 1, 2}), 0, 0);
  std::vector<uint8_t> tiny = request(pc, 1);
  tiny.resize(100);
  std::vector<uint8_t> big_hlen = request(pc, 1);
  big_hlen[2] = 255;
  const Case kCases[] = {{"client identifier past the end", cut}, {"shorter than a message", tiny},
                         {"hardware length 255", big_hlen}};
  for (auto& c : kCases) ask(c.m);
}

}  // namespace
