// The DHCP client's messages: the DISCOVER and REQUEST bytes, the checks and
// option table of replies (a table of well-formed, refused and malformed
// replies), the lease times, the back-off, and the raw broadcast frame.
#include "pform/application/net/dhcp_msg.h"

#include <arpa/inet.h>

#include <vector>

#include "pform/application/net/eth_hooks.h"
#include "net_fixture.h"
#include "sim/board.h"

namespace {

// The raw frame test expects these bytes as the Ethernet source address, and the DISCOVER test
// expects them again in chaddr and in option 61.
const uint8_t kMac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

// inet_addr gives network byte order, so the result compares directly with four bytes copied out
// of a message.
uint32_t ip(const char* t) { return inet_addr(t); }

// A reply to the message in DhcpMsgSend, with options given as bytes.
std::vector<uint8_t> reply(const std::vector<uint8_t>& options, uint8_t op = 2) {
  // 240 bytes are the fixed part of 236 and the magic cookie at 236 to 239; the options are
  // appended after it.
  std::vector<uint8_t> m(240, 0);
  m[0] = op;
  m[1] = 1;
  m[2] = 6;
  // The transaction id (bytes 4 to 7) and chaddr (from byte 28) come from DhcpMsgSend, because a
  // reply that differs in either is refused. A DISCOVER must therefore have been built before this
  // is called, which SetUp does.
  std::memcpy(&m[4], DhcpMsgSend + 4, 4);
  std::memcpy(&m[28], DhcpMsgSend + 28, 6);
  m[236] = 0x63; m[237] = 0x82; m[238] = 0x53; m[239] = 0x63;
  const uint8_t yi[4] = {10, 0, 0, 50};
  std::memcpy(&m[16], yi, 4);
  m.insert(m.end(), options.begin(), options.end());
  return m;
}

std::vector<uint8_t> o(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back((uint8_t)x);
  return v;
}
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// Each option is code, length, value. Option 53 is the message type: 2 is OFFER, 5 ACK and 6 NAK.
const std::vector<uint8_t> kOffer = o({53, 1, 2});
const std::vector<uint8_t> kAck = o({53, 1, 5});
const std::vector<uint8_t> kNak = o({53, 1, 6});
const std::vector<uint8_t> kServer = o({54, 4, 10, 0, 0, 1});
// The lease time is big-endian seconds: 0x0E10 is 3600.
const std::vector<uint8_t> kLease = o({51, 4, 0, 0, 0x0E, 0x10});
const std::vector<uint8_t> kEnd = o({255});

class DhcpMsg : public NetWorldTest {
 protected:
  void SetUp() override {
    NetWorldTest::SetUp();
    mkDhcpDiscoverMsg(kMac, DhcpMsgSend);
  }
};

TEST_F(DhcpMsg, TheDiscoverIsThreeHundredBytesWithItsOptionsInOrder) {
  int n = mkDhcpDiscoverMsg(kMac, DhcpMsgSend);
  ASSERT_EQ(n, 300);
  EXPECT_EQ(dhcp_send_length(DhcpMsgSend), 300);
  const uint8_t* m = DhcpMsgSend;
  EXPECT_EQ(std::vector<uint8_t>(m, m + 4), o({1, 1, 6, 0}));
  // Bytes 8 to 27 are ciaddr, yiaddr, siaddr and giaddr, all zero while the client has no address.
  // The transaction id at 4 to 7 is not compared.
  EXPECT_EQ(std::vector<uint8_t>(m + 8, m + 28), std::vector<uint8_t>(20, 0));
  EXPECT_EQ(std::vector<uint8_t>(m + 28, m + 34), std::vector<uint8_t>(kMac, kMac + 6));
  // The 202 zero bytes are the 10 unused bytes of chaddr, the 64 of sname and the 128 of file.
  EXPECT_EQ(std::vector<uint8_t>(m + 34, m + 236), std::vector<uint8_t>(202, 0));
  EXPECT_EQ(std::vector<uint8_t>(m + 236, m + 240), o({0x63, 0x82, 0x53, 0x63}));
  std::vector<uint8_t> want = cat({o({53, 1, 1, 116, 1, 1, 61, 7, 1, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}),
                                   o({12, 7, 'v', 'o', 'i', 'p', 'd', 'e', 'v'}),
                                   o({43, 7, 'Q', 'R', 'M', '_', 'D', 'R', 'N'}),
                                   o({55, 12, 1, 15, 3, 6, 66, 67, 2, 4, 33, 249, 43, 128, 255})});
  EXPECT_EQ(std::vector<uint8_t>(m + 240, m + 240 + want.size()), want);
  // The options take 48 bytes with the end mark, so the message would stop at 288; 12 zero bytes
  // fill it up to 300.
  EXPECT_EQ(std::vector<uint8_t>(m + 240 + want.size(), m + 300), std::vector<uint8_t>(60 - want.size(), 0));
}

// While selecting or requesting, the wanted address travels in option 50 and the server in option
// 54, with ciaddr zero. When renewing or rebinding the client already holds the address, so it
// goes in ciaddr and both options are left out.
TEST_F(DhcpMsg, RequestsCarryTheAddressByState) {
  struct Case { int state; bool ciaddr; bool options_50_54; };
  static const Case kCases[] = {
      {DHCP_SELECTING, false, true}, {DHCP_REQUESTING, false, true},
      {DHCP_RENEWING, true, false}, {DHCP_REBINDING, true, false}};
  for (auto& c : kCases) {
    mkDhcpDiscoverMsg(kMac, DhcpMsgSend);
    int n = mkDhcpRequestMsg(c.state, ip("10.0.0.1"), 3600, 0x01020304, ip("10.0.0.50"), DhcpMsgSend);
    EXPECT_EQ(n, 300) << c.state;
    // The id passed as 0x01020304 must appear most significant byte first.
    EXPECT_EQ(std::vector<uint8_t>(DhcpMsgSend + 4, DhcpMsgSend + 8), o({1, 2, 3, 4}));
    uint32_t ci;
    std::memcpy(&ci, DhcpMsgSend + 12, 4);
    EXPECT_EQ(ci, c.ciaddr ? ip("10.0.0.50") : 0u) << c.state;
    const uint8_t* list[64];
    // Each pointer that getOptions stores is at the option's code, so [0] is the code, [1] the
    // length and [2] the first value byte.
    int k = getOptions(list, 64, DhcpMsgSend, n);
    std::vector<int> codes;
    for (int i = 0; i < k; ++i) codes.push_back(list[i][0]);
    std::vector<int> want = {53, 61};
    if (c.options_50_54) { want.push_back(50); want.push_back(54); }
    for (int x : {12, 43, 55}) want.push_back(x);
    EXPECT_EQ(codes, want) << c.state;
    EXPECT_EQ(list[0][2], DHCPREQUEST);
  }
}

TEST_F(DhcpMsg, RepliesAreAcceptedOrRefusedByTheirContents) {
  struct Case { const char* what; std::vector<uint8_t> msg; int pnp; int want; };
  std::vector<uint8_t> other_xid = reply(cat({kOffer, kLease, kEnd}));
  // Byte 5 lies inside the transaction id, and byte 33 below is the last of the six chaddr bytes,
  // so each of these replies is wrong in a single byte.
  other_xid[5] ^= 0xFF;
  std::vector<uint8_t> other_mac = reply(cat({kOffer, kLease, kEnd}));
  other_mac[33] ^= 0xFF;
  std::vector<uint8_t> short_msg = reply(cat({kOffer, kLease, kEnd}));
  short_msg.resize(100);
  const std::vector<uint8_t> pnp_ok = cat({o({66, 7, 'Q', 'R', 'M', '_', 'D', 'R', 'N', 128, 4, 10, 0, 0, 7})});
  // An OFFER passes without option 54 but an ACK does not, and a NAK needs neither server nor
  // lease time. In the last row 500 pads put the type at bytes 740 to 742 and the lease at 743 to
  // 748, one byte beyond the first 748, so the lease does not count and the reply is refused.
  const Case kCases[] = {
      {"offer", reply(cat({kOffer, kServer, kLease, kEnd})), 0, 1},
      {"offer without lease time", reply(cat({kOffer, kServer, kEnd})), 0, 0},
      {"ack", reply(cat({kAck, kServer, kLease, kEnd})), 0, 1},
      {"ack without server", reply(cat({kAck, kLease, kEnd})), 0, 0},
      {"nak", reply(cat({kNak, kEnd})), 0, 1},
      {"no type", reply(cat({kServer, kLease, kEnd})), 0, 0},
      {"a request, not a reply", reply(cat({kOffer, kLease, kEnd}), 1), 0, 0},
      {"another xid", other_xid, 0, 0},
      {"another chaddr", other_mac, 0, 0},
      {"pnp with 66 and 128", reply(cat({kOffer, kLease, pnp_ok, kEnd})), 1, 1},
      {"pnp without 128", reply(cat({kOffer, kLease, o({66, 7, 'Q', 'R', 'M', '_', 'D', 'R', 'N'}), kEnd})), 1, 0},
      {"pnp with another 66", reply(cat({kOffer, kLease, o({66, 3, 'a', 'b', 'c', 128, 4, 1, 2, 3, 4}), kEnd})), 1, 0},
      // malformed: every read stays inside what was received
      {"shorter than the fixed part", short_msg, 0, 0},
      {"type option cut by the end", reply(o({53})), 0, 0},
      {"type length beyond the end", reply(o({53, 40, 2})), 0, 0},
      {"lease cut short", reply(cat({kOffer, o({51, 2, 0, 1}), kEnd})), 0, 0},
      {"no end option", reply(cat({kOffer, kLease})), 0, 1},
      {"only pads", reply(std::vector<uint8_t>(508, 0)), 0, 0},
      {"options past 748 bytes", reply(cat({std::vector<uint8_t>(500, 0), kOffer, kLease, kEnd})), 0, 0},
  };
  for (auto& c : kCases) {
    // Set for each row, since the flag is global and would otherwise carry over from the row
    // before.
    main_mcb.network.pnp_enable = (uint32_t)c.pnp;
    DhcpOptTable t;
    // the bytes sit at the end of a heap block of their own size: ASan sees any read past them
    std::vector<uint8_t> exact(c.msg);
    EXPECT_EQ(parseDhcpMsg(&t, exact.data(), (int)exact.size()), c.want) << c.what;
  }
}

// A list of 6 bytes is not a whole number of 4-byte addresses, so option 3 is left null while the
// rest of the reply is still accepted. Entries of the table point at the length byte, not the
// code: opt[6][0] is 8, two addresses.
TEST_F(DhcpMsg, AddressListsOfPartAddressesAreDropped) {
  std::vector<uint8_t> m = reply(cat({kOffer, kLease, o({3, 6, 10, 0, 0, 1, 10, 0}), o({6, 8, 10, 0, 0, 1, 10, 0, 0, 2}),
                                      kEnd}));
  DhcpOptTable t;
  ASSERT_EQ(parseDhcpMsg(&t, m.data(), (int)m.size()), 1);
  EXPECT_EQ(t.opt[3], nullptr);
  ASSERT_NE(t.opt[6], nullptr);
  EXPECT_EQ(t.opt[6][0], 8);
}

// The three leading options take 5, 4 and 3 bytes. Type and lease are found only if the walk steps
// over each by its own length, even though it stores none of them.
TEST_F(DhcpMsg, UnknownAndSiteOptionsAreWalkedOver) {
  std::vector<uint8_t> m = reply(cat({o({33, 3, 1, 2, 3, 200, 2, 9, 9, 249, 1, 7}), kOffer, kLease, kEnd}));
  DhcpOptTable t;
  ASSERT_EQ(parseDhcpMsg(&t, m.data(), (int)m.size()), 1);
  EXPECT_EQ(t.opt[33], nullptr);
  EXPECT_EQ(t.opt[200], nullptr);
  EXPECT_EQ(t.opt[249], nullptr);
  EXPECT_NE(t.opt[51], nullptr);
}

// Without options 58 and 59 the times derive from the lease: 3600 / 2 = 1800 for renewal and 3600
// * 7 / 8 = 3150 for rebinding. When the server sends them, its values are taken as they are.
TEST_F(DhcpMsg, LeaseTimesOfAnAck) {
  struct Case { std::vector<uint8_t> extra; uint32_t renew, rebind; };
  const Case kCases[] = {
      {{}, 1800, 3150},
      {o({58, 4, 0, 0, 0, 100, 59, 4, 0, 0, 0, 200}), 100, 200},
  };
  for (auto& c : kCases) {
    std::vector<uint8_t> m = reply(cat({kAck, kServer, kLease, c.extra, kEnd}));
    DhcpOptTable t;
    ASSERT_EQ(parseDhcpMsg(&t, m.data(), (int)m.size()), 1);
    EXPECT_EQ(setDhcpInfo(&t, m.data()), 4);
    EXPECT_EQ(LeaseTime, 3600u);
    EXPECT_EQ(RenewTime, c.renew);
    EXPECT_EQ(RebindTime, c.rebind);
  }
  std::vector<uint8_t> nak = reply(cat({kNak, kEnd}));
  DhcpOptTable t;
  ASSERT_EQ(parseDhcpMsg(&t, nak.data(), (int)nak.size()), 1);
  // The result tells the two answers apart: 4 for the ACK above, 0 for a NAK.
  EXPECT_EQ(setDhcpInfo(&t, nak.data()), 0);
}

// Argument 0 starts the sequence again and 1 takes the next step. Each value may fall one second
// short of 4, 8, 16, 32 or 64, and the step after 64 returns to 4. A round ends on 7 or 8, so the
// next round sees 3 or 4 only if 0 really restarts; a further step would give 15 or 16.
TEST_F(DhcpMsg, TheBackOffDoublesToSixtyFourAndStartsAgain) {
  const int lo[] = {3, 7, 15, 31, 63, 3, 7};
  for (int round = 0; round < 50; ++round) {
    int t = getNextTimeout(0);
    EXPECT_TRUE(t >= 3 && t <= 4) << t;
    for (int i = 1; i < 7; ++i) {
      t = getNextTimeout(1);
      EXPECT_TRUE(t >= lo[i] && t <= lo[i] + 1) << "step " << i << ": " << t;
    }
  }
}

TEST_F(DhcpMsg, TheRawBroadcastIsAValidUdpFrame) {
  // Frames captured earlier are dropped so that exactly one is left to examine.
  sim::eth_clear_frames();
  int n = mkDhcpDiscoverMsg(kMac, DhcpMsgSend);
  ASSERT_EQ(send_ifgateway(DhcpMsgSend, n), 0);
  auto frames = sim::eth_frames();
  ASSERT_EQ(frames.size(), 1u);
  const auto& f = frames[0].bytes;
  // 14 bytes of Ethernet, 20 of IP, 8 of UDP and the 300 of the message make 342. The IP length
  // below is thus 328 and the UDP length 308.
  ASSERT_EQ(f.size(), 342u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 14),
            o({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x08, 0x00}));
  EXPECT_EQ(f[14], 0x45);
  EXPECT_EQ((f[16] << 8 | f[17]), 328);
  // Byte 22 is the time to live and byte 23 the protocol, 17 for UDP; the ports follow from byte
  // 34, client 68 to server 67.
  EXPECT_EQ(f[22], 32);
  EXPECT_EQ(f[23], 17);
  EXPECT_EQ(ip_header_sum(f.data() + 14), 0);  // a valid header sums to all ones
  EXPECT_EQ((f[34] << 8 | f[35]), 68);
  EXPECT_EQ((f[36] << 8 | f[37]), 67);
  EXPECT_EQ((f[38] << 8 | f[39]), 308);
  // the UDP checksum over the pseudo-header checks out to zero
  std::vector<uint8_t> copy(f.begin(), f.end());
  copy.push_back(0);
  uint16_t sum = (uint16_t)(copy[40] << 8 | copy[41]);
  // The checksum is defined with its own field taken as zero, so the sent value is saved and the
  // field cleared before the sum is computed again.
  copy[40] = copy[41] = 0;
  EXPECT_EQ(gw_utCalculateUdpCksum(copy.data() + 14, 308), sum);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 42, f.end()), std::vector<uint8_t>(DhcpMsgSend, DhcpMsgSend + 300));
}

}  // namespace
