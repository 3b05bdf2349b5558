// The tests' PPPoE access concentrator against a small raw-frame client of
// this file's own (not the telephone's PPP engine), through a veth pair into
// "lan": discovery with Host-Uniq and AC-Cookie, LCP with a Nak of the MRU,
// CHAP-MD5 and PAP with right and wrong secrets, IPCP handing out the address
// and DNS servers by Nak, ICMP echo over the session, LCP echo, PADT both
// ways and the answer to a stale session's Terminate-Request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <nettle/md5.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/net_namespace.h"
#include "support/net_world.h"
#include "support/pppoe_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
// EtherTypes of the two PPPoE stages; the next line has the PPP protocol numbers carried inside
// session frames.
constexpr uint16_t kDisc = 0x8863, kSess = 0x8864;
constexpr uint16_t kLCP = 0xC021, kPAP = 0xC023, kCHAP = 0xC223, kIPCP = 0x8021, kIP = 0x0021;
const uint8_t kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// Reads big-endian, as all the PPPoE and PPP fields here are. There is no bounds check: b must
// hold at least at + 2 bytes.
uint16_t get16(const Bytes& b, size_t at) { return (uint16_t)(b[at] << 8 | b[at + 1]); }
void put16(Bytes& b, uint16_t v) { b.push_back((uint8_t)(v >> 8)); b.push_back((uint8_t)v); }
// s_addr is already in network order, so its bytes can go into a packet as they lie in memory.
Bytes ip4(const char* t) {
  in_addr a{};
  inet_pton(AF_INET, t, &a);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a.s_addr);
  return Bytes(p, p + 4);
}
// A discovery tag: 16-bit type, 16-bit length of the value alone, value. Host-Uniq de ad be ef
// becomes 01 03 00 04 de ad be ef.
Bytes tag(uint16_t type, const Bytes& v) {
  Bytes b;
  put16(b, type);
  put16(b, (uint16_t)v.size());
  b.insert(b.end(), v.begin(), v.end());
  return b;
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A control option. Unlike a tag, its one-byte length counts the type and length bytes too, so an
// MRU of 1500 is 01 04 05 dc and a value can have at most 253 bytes.
Bytes opt(uint8_t type, const Bytes& v) {
  Bytes b = {type, (uint8_t)(v.size() + 2)};
  return b + v;
}
// The Internet checksum: the complement of the one's complement sum of big-endian words. Carries
// are folded back in, so a sum of 0x10000 becomes 1. Run over data that already holds its correct
// checksum, it gives 0, which the ping test uses to verify replies.
uint16_t checksum(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i + 1 < n; i += 2) s += (uint32_t)(p[i] << 8 | p[i + 1]);
  // An odd last byte counts as the high half of a word padded with zero.
  if (n & 1) s += (uint32_t)p[n - 1] << 8;
  while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
  return (uint16_t)~s;
}

// A received frame with its PPPoE header taken apart.
struct Frame {
  // The whole frame from the Ethernet header on. The PPPoE header starts at 14, with the code at
  // 15, the session at 16, the length at 18 and the payload at 20. The accessors index without
  // checking, so the frame must be long enough for the field asked.
  Bytes raw;
  uint16_t type() const { return get16(raw, 12); }
  uint8_t code() const { return raw[15]; }
  uint16_t session() const { return get16(raw, 16); }
  // The end comes from the length field and not from the frame size, which drops the Ethernet
  // padding of short frames.
  Bytes payload() const { return Bytes(raw.begin() + 20, raw.begin() + 20 + get16(raw, 18)); }
  // discovery tags
  bool has_tag(uint16_t t, Bytes* v = nullptr) const {
    Bytes p = payload();
    for (size_t i = 0; i + 4 <= p.size();) {
      uint16_t ty = get16(p, i), l = get16(p, i + 2);
      // A tag whose length runs past the payload ends the search before any of its value is
      // copied.
      if (i + 4 + l > p.size()) return false;
      if (ty == t) {
        if (v) *v = Bytes(p.begin() + i + 4, p.begin() + i + 4 + l);
        // The first tag of the type wins; later ones with the same type are not looked at.
        return true;
      }
      i += 4 + l;
    }
    return false;
  }
  // session frames: PPP protocol, control code, id, data
  uint16_t proto() const { return get16(raw, 20); }
  uint8_t ccode() const { return raw[22]; }
  uint8_t cid() const { return raw[23]; }
  // The control packet starts at 22, after the PPP protocol, and its length at 24 includes its own
  // four-byte header. A length of 12 gives the 8 bytes from 26 to 33, and a length of 4 gives no
  // data.
  Bytes cdata() const { return Bytes(raw.begin() + 26, raw.begin() + 22 + get16(raw, 24)); }
};

// The raw client: one AF_PACKET socket on the client's end of the veth pair.
class RawClient {
 public:
  // Ties the socket to one interface and learns its hardware address, which send() uses as the
  // source and expect() as the filter. On failure the socket stays in fd_ for the destructor to
  // close.
  bool open(const std::string& ifname) {
    fd_ = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (fd_ < 0) return false;
    sockaddr_ll sll{};
    sll.sll_family = AF_PACKET;
    sll.sll_protocol = htons(ETH_P_ALL);
    sll.sll_ifindex = (int)if_nametoindex(ifname.c_str());
    // Index 0 means there is no such interface. It must not reach bind, where 0 stands for every
    // interface.
    if (!sll.sll_ifindex || ::bind(fd_, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) return false;
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname.c_str());
    if (::ioctl(fd_, SIOCGIFHWADDR, &ifr) != 0) return false;
    std::memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
    return true;
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  void send(const uint8_t* dst, uint16_t type, const Bytes& payload) {
    Bytes f(dst, dst + 6);
    f.insert(f.end(), mac, mac + 6);
    put16(f, type);
    f = f + payload;
    // 60 bytes is the Ethernet minimum without the checksum. The padding lies outside the PPPoE
    // length, so the receiver can tell it from data.
    if (f.size() < 60) f.resize(60, 0);
    ASSERT_EQ(::send(fd_, f.data(), f.size(), 0), (ssize_t)f.size());
  }
  void disc(const uint8_t* dst, uint8_t code, uint16_t session, const Bytes& tags) {
    // 0x11 is PPPoE version 1, type 1. The length that follows the session covers the tags only.
    Bytes p = {0x11, code};
    put16(p, session);
    put16(p, (uint16_t)tags.size());
    send(dst, kDisc, p + tags);
  }
  // Sends to ac within session, so both must be set first, by discover() or by the test itself.
  void ppp(uint16_t proto, const Bytes& body) {
    Bytes p = {0x11, 0x00};
    put16(p, session);
    // The PPPoE length also covers the two bytes of the PPP protocol number.
    put16(p, (uint16_t)(body.size() + 2));
    put16(p, proto);
    send(ac, kSess, p + body);
  }
  void ctl(uint16_t proto, uint8_t code, uint8_t id, const Bytes& data) {
    Bytes b = {code, id};
    // The control packet's length includes its code, id and length fields, so a packet without
    // data says 4.
    put16(b, (uint16_t)(data.size() + 4));
    ppp(proto, b + data);
  }
  // The first frame to us (kept ones first) that matches, within `ms`.
  bool expect(const std::function<bool(const Frame&)>& match, Frame* out, int ms = 3000) {
    // Frames passed over by earlier waits are tried in order of arrival, so a packet that came
    // while another was awaited is not lost. A match is removed and cannot satisfy a second wait.
    for (size_t i = 0; i < kept_.size(); ++i)
      if (match(kept_[i])) {
        *out = kept_[i];
        kept_.erase(kept_.begin() + (long)i);
        return true;
      }
    // The deadline is fixed once, so a stream of frames that do not match cannot prolong the wait.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, and the deadline check above decides
      // whether to give up.
      if (::poll(&p, 1, left) <= 0) continue;
      uint8_t buf[2048];
      sockaddr_ll from{};
      socklen_t fl = sizeof from;
      ssize_t r = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
      // A socket bound to ETH_P_ALL also sees the client's own outgoing frames, which are dropped
      // here. So are frames too short for a PPPoE header and those not sent to the client's own
      // address, broadcasts included.
      if (r < 20 || from.sll_pkttype == PACKET_OUTGOING || std::memcmp(buf, mac, 6) != 0) continue;
      Frame f{Bytes(buf, buf + r)};
      if (f.type() != kDisc && f.type() != kSess) continue;
      if (match(f)) {
        *out = f;
        return true;
      }
      kept_.push_back(f);
    }
  }
  // Compares only the stage and the code; the session id is left to the caller.
  bool expect_disc(uint8_t code, Frame* out, int ms = 3000) {
    return expect([&](const Frame& f) { return f.type() == kDisc && f.code() == code; }, out, ms);
  }
  bool expect_ctl(uint16_t proto, uint8_t code, Frame* out, int ms = 3000) {
    return expect([&](const Frame& f) { return f.type() == kSess && f.proto() == proto && f.ccode() == code; }, out, ms);
  }

  // The client's own address, filled by open(). The concentrator's address and the session id
  // below it are learnt in discovery and used by each session frame sent.
  uint8_t mac[6] = {};
  uint8_t ac[6] = {};
  uint16_t session = 0;

 private:
  int fd_ = -1;
  // PPPoE frames received but not yet matched. Nothing but a match takes one out, so a frame left
  // over from one exchange can answer a later wait in the same test.
  std::vector<Frame> kept_;
};

// Joins the raw client in the test's own namespace to a concentrator in "lan". A session is built
// in a fixed order: start(), discover(), lcp_up(), then chap() or pap(), each relying on what the
// one before agreed. The helpers use the same client, so a test can carry on with its own frames
// at any point.
class PppoeAc : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why, err;
    // Without a private namespace the test is skipped and not failed, before any interface is
    // created.
    if (!test_in_own_network_namespace()) GTEST_SKIP() << "network namespaces: the program has none of its own";
    if (!net_world::usable(&why)) GTEST_SKIP() << "network namespaces: " << why;
    lan_ = net_world::make_ns("lan", &err);
    ASSERT_GE(lan_.holder, 0) << err;
    net_world::Ns self;
    // This process stands for its own namespace, so the cli0 end of the pair lands where the
    // client opens its socket.
    self.holder = ::getpid();
    ASSERT_TRUE(net_world::veth(self, "cli0", lan_, "lan0", &err)) << err;
    ASSERT_TRUE(cli_.open("cli0"));
  }
  void TearDown() override {
    // The concentrator goes first, while the namespace it was started in still exists.
    ac_.reset();
    net_world::remove_ns(lan_);  // takes the veth pair with it
  }
  PppoePeer& start(PppoePeer::Options o = {}) {
    // Needed apart from the next line, which would construct the new concentrator before
    // destroying the old one.
    ac_.reset();  // one concentrator at a time on the interface
    ac_.reset(new PppoePeer(lan_, tmp_.path, o));
    EXPECT_TRUE(ac_->started()) << ac_->error();
    return *ac_;
  }

  // PADI to PADS; the session and the concentrator's address kept in the client.
  void discover(bool cookie = false) {
    // An arbitrary value that must come back unchanged in both the PADO and the PADS.
    Bytes uniq = {0xde, 0xad, 0xbe, 0xef};
    // The codes are 0x09 for PADI, 0x07 for PADO, 0x19 for PADR and 0x65 for PADS. The empty
    // 0x0101 tag is a Service-Name that accepts any service.
    cli_.disc(kBroadcast, 0x09, 0, tag(0x0101, {}) + tag(0x0103, uniq));
    Frame pado, pads;
    ASSERT_TRUE(cli_.expect_disc(0x07, &pado)) << ac_->log();
    Bytes v, c;
    ASSERT_TRUE(pado.has_tag(0x0102, &v));
    EXPECT_EQ(std::string(v.begin(), v.end()), "test-ac");
    ASSERT_TRUE(pado.has_tag(0x0103, &v));
    EXPECT_EQ(v, uniq) << "Host-Uniq comes back";
    EXPECT_EQ(pado.has_tag(0x0104, &c), cookie);
    // Bytes 6 to 11 of the PADO are its source address, the destination of all that follows.
    std::memcpy(cli_.ac, pado.raw.data() + 6, 6);
    if (cookie) {  // a PADR without the cookie goes unanswered
      cli_.disc(cli_.ac, 0x19, 0, tag(0x0101, {}) + tag(0x0103, uniq));
      // A wait for something that must not come always lasts its full time, hence 300 ms in place
      // of the default 3000.
      EXPECT_FALSE(cli_.expect_disc(0x65, &pads, 300));
    }
    cli_.disc(cli_.ac, 0x19, 0, tag(0x0101, {}) + tag(0x0103, uniq) + (cookie ? tag(0x0104, c) : Bytes{}));
    ASSERT_TRUE(cli_.expect_disc(0x65, &pads)) << ac_->log();
    ASSERT_TRUE(pads.has_tag(0x0103, &v));
    EXPECT_EQ(v, uniq);
    cli_.session = pads.session();
    ASSERT_NE(cli_.session, 0);
  }
  // LCP both ways: the client first asks an MRU of 1500 (Nak'd to 1492).
  // Returns the authentication protocol the concentrator asked for.
  uint16_t lcp_up(uint16_t nak_auth = 0) {
    // req holds the concentrator's own request, which it sends unasked. It is acknowledged only
    // after the client's options are settled, so the link cannot open before the MRU has been
    // tried.
    Frame req, f;
    EXPECT_TRUE(cli_.expect_ctl(kLCP, 1, &req)) << ac_->log();
    // ASSERT cannot be used in a function that returns a value. This stops before an empty frame
    // is read, but it also stops for any failure recorded earlier in the test.
    if (::testing::Test::HasFailure()) return 0;
    Bytes magic = {0x12, 0x34, 0x56, 0x78};
    // 0x05dc is 1500. PPPoE takes 6 bytes and the PPP protocol 2 of an Ethernet payload, which
    // leaves 1492, or 0x05d4. The Nak lists only the MRU, since the magic number is acceptable.
    cli_.ctl(kLCP, 1, 1, opt(1, {0x05, 0xdc}) + opt(5, magic));
    EXPECT_TRUE(cli_.expect_ctl(kLCP, 3, &f));
    EXPECT_EQ(f.cdata(), opt(1, {0x05, 0xd4})) << "Nak to an MRU of 1492";
    // The new id lets the Ack be told from an answer to the first request.
    cli_.ctl(kLCP, 1, 2, opt(1, {0x05, 0xd4}) + opt(5, magic));
    EXPECT_TRUE(cli_.expect_ctl(kLCP, 2, &f));
    EXPECT_EQ(f.cid(), 2);
    if (nak_auth) {  // the client would rather use another protocol
      Bytes want;
      put16(want, nak_auth);
      // The Nak carries the id of the request it answers. The concentrator then asks again, either
      // with the suggested protocol or with its own once more, and that newer request replaces
      // req.
      cli_.ctl(kLCP, 3, req.cid(), opt(3, want));
      EXPECT_TRUE(cli_.expect_ctl(kLCP, 1, &req)) << ac_->log();
    }
    // An Ack has to repeat the id and the options exactly as they were received.
    cli_.ctl(kLCP, 2, req.cid(), req.cdata());
    Bytes d = req.cdata();
    for (size_t i = 0; i + 2 <= d.size(); i += d[i + 1]) {
      // A length below 2 cannot cover the option's own header, and a length of 0 would keep the
      // loop on the same option for ever.
      if (d[i + 1] < 2) break;
      if (d[i] == 3) return get16(d, i + 2);
    }
    ADD_FAILURE() << "no authentication protocol asked";
    return 0;
  }
  // Answers the challenge; true on Success.
  bool chap(const std::string& user, const std::string& secret) {
    Frame ch, res;
    EXPECT_TRUE(cli_.expect_ctl(kCHAP, 1, &ch)) << ac_->log();
    if (::testing::Test::HasFailure()) return false;
    Bytes d = ch.cdata();
    // The challenge is a length byte, 16 bytes of value and then the concentrator's name, which is
    // why the name starts at 17.
    EXPECT_EQ(d[0], 16);
    EXPECT_EQ(std::string(d.begin() + 17, d.end()), "test-ac");
    uint8_t id = ch.cid(), digest[16];
    // CHAP's response is the MD5 of the id byte, the secret and the challenge value, in that
    // order. The secret itself is never sent.
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, 1, &id);
    md5_update(&c, secret.size(), reinterpret_cast<const uint8_t*>(secret.data()));
    md5_update(&c, 16, d.data() + 1);
    md5_digest(&c, 16, digest);
    // Same layout as the challenge: the digest's length, the digest, then the user name up to the
    // end of the packet.
    Bytes r = {16};
    r.insert(r.end(), digest, digest + 16);
    r.insert(r.end(), user.begin(), user.end());
    cli_.ctl(kCHAP, 2, id, r);
    // Takes Success (3) as well as Failure (4), so a refusal is a result for the caller and not a
    // timeout.
    EXPECT_TRUE(cli_.expect([](const Frame& f) { return f.type() == kSess && f.proto() == kCHAP && f.ccode() >= 3; }, &res));
    // If no answer came, res is empty, and the size test keeps ccode() from reading it.
    return res.raw.size() > 22 && res.ccode() == 3;
  }
  bool pap(const std::string& user, const std::string& secret) {
    // PAP sends name and secret in the clear, each after a length byte, so neither may be longer
    // than 255 bytes.
    Bytes r = {(uint8_t)user.size()};
    r.insert(r.end(), user.begin(), user.end());
    r.push_back((uint8_t)secret.size());
    r.insert(r.end(), secret.begin(), secret.end());
    cli_.ctl(kPAP, 1, 7, r);
    Frame res;
    EXPECT_TRUE(cli_.expect([](const Frame& f) { return f.type() == kSess && f.proto() == kPAP && f.ccode() >= 2; }, &res))
        << ac_->log();
    // Success is an Authenticate-Ack (2) that repeats the request's id 7; a Nak (3) gives false.
    return res.raw.size() > 22 && res.ccode() == 2 && res.cid() == 7;
  }

  // Declared before ac_, as is the temporary directory, so both outlive the concentrator that is
  // built from them.
  net_world::Ns lan_;
  net_world::TempDir tmp_;
  RawClient cli_;
  std::unique_ptr<PppoePeer> ac_;
};

TEST_F(PppoeAc, ChapSessionGetsAddressAndDnsAndCarriesIp) {
  PppoePeer::Options o;
  // A chosen first id lets the test name the session in the log texts it waits for.
  o.first_session = 0x0a1b;
  o.extra = {"--cookie"};
  start(o);
  ASSERT_TRUE(ac_->started());
  discover(true);
  // An ASSERT inside discover() leaves only discover(), so the test has to check for itself before
  // going on.
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(cli_.session, 0x0a1b);
  EXPECT_EQ(lcp_up(), kCHAP);
  ASSERT_TRUE(chap("phone", "secret")) << ac_->log();
  EXPECT_TRUE(ac_->wait_for("auth ok chap user phone"));

  // IPCP: the concentrator asks its own address; the client's zeros are Nak'd
  // to the address and DNS servers it hands out, a VJ request is rejected
  Frame req, f;
  // This request is acknowledged only at the end of the exchange, so IPCP cannot open until the
  // client has its addresses.
  ASSERT_TRUE(cli_.expect_ctl(kIPCP, 1, &req));
  EXPECT_EQ(req.cdata(), opt(3, ip4("10.64.0.1")));
  Bytes zero = ip4("0.0.0.0");
  // Option 2 asks for Van Jacobson header compression, 3 is the address, and 129 and 131 are the
  // primary and secondary DNS servers. Zeros ask the peer to supply the values.
  cli_.ctl(kIPCP, 1, 1, opt(2, {0x00, 0x2d, 0x0f, 0x01}) + opt(3, zero) + opt(129, zero) + opt(131, zero));
  ASSERT_TRUE(cli_.expect_ctl(kIPCP, 4, &f));
  // A Reject lists just the refused option. The zeros are dealt with only once a request comes
  // without it.
  EXPECT_EQ(f.cdata(), opt(2, {0x00, 0x2d, 0x0f, 0x01}));
  cli_.ctl(kIPCP, 1, 2, opt(3, zero) + opt(129, zero) + opt(131, zero));
  ASSERT_TRUE(cli_.expect_ctl(kIPCP, 3, &f));
  EXPECT_EQ(f.cdata(), opt(3, ip4("10.64.0.2")) + opt(129, ip4("10.64.0.53")) + opt(131, ip4("10.64.0.54")));
  Bytes mine = opt(3, ip4("10.64.0.2")) + opt(129, ip4("10.64.0.53")) + opt(131, ip4("10.64.0.54"));
  cli_.ctl(kIPCP, 1, 3, mine);
  ASSERT_TRUE(cli_.expect_ctl(kIPCP, 2, &f));
  EXPECT_EQ(f.cdata(), mine);
  cli_.ctl(kIPCP, 2, req.cid(), req.cdata());
  EXPECT_TRUE(ac_->wait_for("ipcp opened session 0x0a1b local 10.64.0.1 peer 10.64.0.2 dns1 10.64.0.53 dns2 10.64.0.54"))
      << ac_->log();

  // ICMP echo to the concentrator's address comes back with valid checksums
  Bytes ping = {0x45, 0, 0, 28, 0, 1, 0, 0, 64, 1, 0, 0};
  // A 20-byte IP header and an 8-byte echo request make the total length of 28. Both checksum
  // fields are zero here, as they must be while the sums are taken.
  ping = ping + ip4("10.64.0.2") + ip4("10.64.0.1") + Bytes{8, 0, 0, 0, 0x12, 0x34, 0, 1};
  uint16_t hs = checksum(ping.data(), 20);
  ping[10] = (uint8_t)(hs >> 8), ping[11] = (uint8_t)hs;
  // The ICMP part starts at 20 and has its checksum two bytes in, at 22. It is summed separately
  // because the IP checksum covers only the header.
  uint16_t is = checksum(ping.data() + 20, 8);
  ping[22] = (uint8_t)(is >> 8), ping[23] = (uint8_t)is;
  cli_.ppp(kIP, ping);
  ASSERT_TRUE(cli_.expect([](const Frame& f) { return f.type() == kSess && f.proto() == kIP; }, &f)) << ac_->log();
  // The packet follows the PPP protocol at 22. Taking exactly 28 bytes leaves out the padding, as
  // the frame proper ends at byte 50.
  Bytes reply(f.raw.begin() + 22, f.raw.begin() + 22 + 28);
  EXPECT_EQ(Bytes(reply.begin() + 12, reply.begin() + 16), ip4("10.64.0.1"));
  EXPECT_EQ(Bytes(reply.begin() + 16, reply.begin() + 20), ip4("10.64.0.2"));
  EXPECT_EQ(reply[20], 0) << "echo reply";
  EXPECT_EQ(checksum(reply.data(), 20), 0);
  EXPECT_EQ(checksum(reply.data() + 20, 8), 0);

  // LCP echo is answered with the concentrator's magic, until told not to
  cli_.ctl(kLCP, 9, 40, {0x12, 0x34, 0x56, 0x78});
  ASSERT_TRUE(cli_.expect_ctl(kLCP, 10, &f));
  EXPECT_EQ(f.cid(), 40);
  EXPECT_NE(f.cdata(), (Bytes{0x12, 0x34, 0x56, 0x78}));
  ASSERT_TRUE(ac_->control("echo off"));
  // Waiting for the log line makes sure the command has taken effect; an echo sent earlier might
  // still be answered.
  ASSERT_TRUE(ac_->wait_for("control echo off"));
  cli_.ctl(kLCP, 9, 41, {0x12, 0x34, 0x56, 0x78});
  EXPECT_FALSE(cli_.expect_ctl(kLCP, 10, &f, 300));
  ASSERT_TRUE(ac_->control("echo-request"));
  // Turning echo replies off does not stop the concentrator from sending requests of its own.
  ASSERT_TRUE(cli_.expect_ctl(kLCP, 9, &f));

  // the concentrator ends the session with a PADT of its session id
  ASSERT_TRUE(ac_->control("padt"));
  ASSERT_TRUE(cli_.expect_disc(0xA7, &f)) << ac_->log();
  EXPECT_EQ(f.session(), 0x0a1b);
  ASSERT_TRUE(ac_->control("state"));
  EXPECT_TRUE(ac_->wait_for("state discovery session 0x0000")) << ac_->log();
  EXPECT_EQ(ac_->log().find("secret"), std::string::npos) << "the secret is never logged";
}

TEST_F(PppoeAc, AuthenticationOutcomes) {
  struct Case {
    const char* auth;  // concentrator's mode
    uint16_t nak;      // the client's Nak of the asked protocol (0: none)
    uint16_t used;     // protocol then used
    const char* user;
    const char* secret;
    bool ok;
  } cases[] = {
      {"chap", 0, kCHAP, "phone", "wrong", false},
      {"chap", 0, kCHAP, "intruder", "secret", false},
      {"chap", kPAP, kCHAP, "phone", "secret", true},  // chap insists
      {"chap-then-pap", kPAP, kPAP, "phone", "secret", true},
      {"pap", 0, kPAP, "phone", "secret", true},
      {"pap", kCHAP, kCHAP, "phone", "secret", true},
      {"pap-only", 0, kPAP, "phone", "wrong", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.auth) + " " + c.user + " nak " + std::to_string(c.nak));
    PppoePeer::Options o;
    o.auth = c.auth;
    start(o);
    ASSERT_TRUE(ac_->started());
    discover();
    ASSERT_FALSE(HasFatalFailure());
    // lcp_up returns the protocol of the last request, so the row where CHAP is kept in spite of a
    // Nak gives CHAP, while mode "pap" gives way to a Nak that asks for CHAP.
    EXPECT_EQ(lcp_up(c.nak), c.used) << ac_->log();
    bool ok = c.used == kCHAP ? chap(c.user, c.secret) : pap(c.user, c.secret);
    EXPECT_EQ(ok, c.ok) << ac_->log();
    std::string how = c.used == kCHAP ? "chap" : "pap";
    // The second row, for example, waits for "auth fail chap user intruder".
    EXPECT_TRUE(ac_->wait_for(std::string("auth ") + (c.ok ? "ok " : "fail ") + how + " user " + c.user)) << ac_->log();
    Frame f;
    if (c.ok) {
      EXPECT_TRUE(cli_.expect_ctl(kIPCP, 1, &f)) << "IPCP starts after authentication";
    } else {
      // the failure ends the link: Terminate-Request, and PADT on its Ack
      ASSERT_TRUE(cli_.expect_ctl(kLCP, 5, &f)) << ac_->log();
      cli_.ctl(kLCP, 6, f.cid(), {});
      ASSERT_TRUE(cli_.expect_disc(0xA7, &f)) << ac_->log();
      EXPECT_EQ(f.session(), cli_.session);
    }
    // The wrong secrets are looked for too, so a failed attempt must not be logged with what the
    // client sent.
    EXPECT_EQ(ac_->log().find(c.secret), std::string::npos) << "no secret in the log";
    // the next case starts afresh from discovery
    cli_.disc(cli_.ac, 0xA7, cli_.session, {});
    ac_.reset();
  }
}

TEST_F(PppoeAc, StaleSessionTerminateAndPadtAreAnsweredAndLogged) {
  start();
  ASSERT_TRUE(ac_->started());
  // a client that restarted closes a session the concentrator does not know
  Frame pado, f;
  // Only the PADO is wanted, for the concentrator's address. No PADR follows, so the id set below
  // belongs to no session.
  cli_.disc(kBroadcast, 0x09, 0, tag(0x0101, {}));
  ASSERT_TRUE(cli_.expect_disc(0x07, &pado));
  std::memcpy(cli_.ac, pado.raw.data() + 6, 6);
  cli_.session = 0x0a1b;
  // A Terminate-Request with id 2. The Ack must carry the same id and the unknown session id, or
  // the restarted client could not match it.
  cli_.ctl(kLCP, 5, 2, {});
  ASSERT_TRUE(cli_.expect_ctl(kLCP, 6, &f)) << ac_->log();
  EXPECT_EQ(f.session(), 0x0a1b);
  EXPECT_EQ(f.cid(), 2);
  cli_.disc(cli_.ac, 0xA7, 0x0a1b, {});
  EXPECT_TRUE(ac_->wait_for("rx PADT session 0x0a1b")) << ac_->log();
  EXPECT_NE(ac_->log().find("rx LCP Terminate-Request id 2 session 0x0a1b"), std::string::npos) << ac_->log();

  // frames to another address are seen and told apart
  const uint8_t zero[6] = {};
  cli_.disc(zero, 0xA7, 0, {});
  EXPECT_TRUE(ac_->wait_for("rx discovery code 0xa7 session 0x0000 for 00:00:00:00:00:00, not ours")) << ac_->log();

  // a live session closed by the client's PADT; the next one gets a new id
  discover();
  ASSERT_FALSE(HasFatalFailure());
  // The options are the defaults here and the first id is 1, as the log text below shows; the next
  // session then gets 2.
  uint16_t first = cli_.session;
  cli_.disc(cli_.ac, 0xA7, first, {});
  EXPECT_TRUE(ac_->wait_for("session 0x0001 closed by the client")) << ac_->log();
  discover();
  EXPECT_EQ(cli_.session, first + 1);
}

TEST_F(PppoeAc, SilentAndRefusingConcentrators) {
  PppoePeer::Options o;
  o.extra = {"--silent"};
  start(o);
  ASSERT_TRUE(ac_->started());
  Frame f;
  cli_.disc(kBroadcast, 0x09, 0, tag(0x0101, {}));
  // No PADO may come. The log check that follows shows that the silence is not a lost frame.
  EXPECT_FALSE(cli_.expect_disc(0x07, &f, 500));
  EXPECT_TRUE(ac_->wait_for("rx PADI from")) << "it still sees the PADI";
  // a PADI without a Service-Name is refused
  cli_.disc(kBroadcast, 0x09, 0, {});
  // Still the silent concentrator, so the refusal can be seen only in its log.
  EXPECT_TRUE(ac_->wait_for("PADI refused")) << ac_->log();

  // Replaces the option list, so the new concentrator is no longer silent; start() ends the old
  // one first.
  o.extra = {"--refuse-session"};
  start(o);
  ASSERT_TRUE(ac_->started());
  cli_.disc(kBroadcast, 0x09, 0, tag(0x0101, {}));
  ASSERT_TRUE(cli_.expect_disc(0x07, &f));
  std::memcpy(cli_.ac, f.raw.data() + 6, 6);
  cli_.disc(cli_.ac, 0x19, 0, tag(0x0101, {}));
  ASSERT_TRUE(cli_.expect_disc(0x65, &f));
  // A PADS with session id 0 is how PPPoE refuses a session, with the reason given in an error
  // tag.
  EXPECT_EQ(f.session(), 0);
  EXPECT_TRUE(f.has_tag(0x0202)) << "AC-System-Error";
}

TEST_F(PppoeAc, AConcentratorThatCannotStartSaysWhy) {
  PppoePeer::Options o;
  o.ifname = "nosuch0";
  // Built directly and not through start(), which would count the failed start as a test failure.
  PppoePeer ac(lan_, tmp_.path, o);
  EXPECT_FALSE(ac.started());
  EXPECT_NE(ac.error().find("no interface nosuch0"), std::string::npos) << ac.error();
  // A command to a concentrator that never started is reported as failed.
  EXPECT_FALSE(ac.control("state"));
}

}  // namespace
