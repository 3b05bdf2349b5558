// The PPP-over-Ethernet link of the simulated target's PPP framework, driven
// frame by frame by a scripted concentrator on a clock of the test's own:
// discovery and its retries, LCP's answers to the peer's options, CHAP-MD5,
// the PAP fallback, authentication failure, IPCP with DNS, echo, PADT both
// ways, Terminate, and IP in both directions. Plus the layouts' decoders.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/src/ppp_link.h"
#include "support/hex_text.h"
#include "vx_ppp.h"

namespace {

using namespace ppp;

const uint8_t kPhone[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
const uint8_t kAc[6] = {0x02, 0xAC, 0x00, 0x00, 0x00, 0x01};
constexpr uint16_t kSession = 0x0A1B;
constexpr uint64_t kS = Link::kSecond;

using hex_text::hex;

// Reads two digits a byte. An odd digit at the end is dropped, an empty string gives no bytes, and
// a pair that does not start with a number makes std::stoul throw.
Bytes from_hex(const std::string& h) {
  Bytes b;
  for (size_t i = 0; i + 1 < h.size(); i += 2) b.push_back((uint8_t)std::stoul(h.substr(i, 2), nullptr, 16));
  return b;
}

// What the link reported, and a concentrator's side of the wire.
struct Wire : LinkEvents {
  std::vector<Bytes> sent;
  std::vector<std::pair<uint16_t, std::string>> sessions;
  Bytes local, remote;
  uint16_t mtu = 0;
  // end_cause stays -1 until the link reports its end, so the tests compare with -1 to show that a
  // link is still alive or still closing.
  int ups = 0, downs = 0, end_cause = -1;
  std::vector<Bytes> ip;

  // Frames are copied and kept in order, so a test can note sent.size() as a mark and later look
  // only at what came after it.
  void send_frame(const Bytes& f) override { sent.push_back(f); }
  void session_up(uint16_t s, const uint8_t* ac) override { sessions.push_back({s, hex(Bytes(ac, ac + 6))}); }
  void network_up(const Bytes& l, const Bytes& r, uint16_t m) override {
    local = l;
    remote = r;
    mtu = m;
    ++ups;
  }
  void network_down() override { ++downs; }
  void ip_in(const uint8_t* p, size_t n) override { ip.push_back(Bytes(p, p + n)); }
  void ended(int cause) override { end_cause = cause; }

  // The last frame sent, decoded.
  PppoeFrame last() const {
    // These are EXPECTs because ASSERT needs a function returning void. With nothing sent, the
    // failure is recorded and a default frame is returned.
    PppoeFrame f;
    EXPECT_FALSE(sent.empty());
    if (!sent.empty()) EXPECT_TRUE(decode_pppoe(sent.back().data(), sent.back().size(), &f));
    return f;
  }
  // Looks at the very last frame only, so it also fails when the link sent something of another
  // protocol afterwards. Use controls() when the wanted packet may have been followed by others.
  Control last_control(uint16_t protocol) const {
    PppoeFrame f = last();
    EXPECT_EQ(f.protocol, protocol);
    Control c;
    EXPECT_TRUE(decode_control(f.info, &c));
    return c;
  }
  // Every control packet of that protocol sent since `from`.
  std::vector<Control> controls(uint16_t protocol, size_t from = 0) const {
    std::vector<Control> v;
    for (size_t i = from; i < sent.size(); ++i) {
      PppoeFrame f;
      Control c;
      // The ethertype is checked before the protocol, which leaves out discovery frames such as a
      // PADI or PADT. Frames that do not decode are skipped without a failure.
      if (decode_pppoe(sent[i].data(), sent[i].size(), &f) && f.ethertype == kEtherSession && f.protocol == protocol &&
          decode_control(f.info, &c))
        v.push_back(c);
    }
    return v;
  }
};

LinkConfig config() {
  LinkConfig c;
  std::memcpy(c.own_mac, kPhone, 6);
  c.chap_name = c.pap_name = "phone";
  c.chap_secret = c.pap_secret = "secret";
  c.seed = 7;
  return c;
}

class LinkTest : public ::testing::Test {
 protected:
  // The link keeps a pointer to wire_. Tests that start over assign a fresh Wire to the same
  // object, so the pointer stays good, and then build a new Link, which drops the old link's
  // state.
  void SetUp() override { link_.reset(new Link(cfg_, &wire_)); }

  void in(const Bytes& f) { link_->frame_in(f.data(), f.size(), now_); }
  void discovery_in(uint8_t code, uint16_t session, const std::vector<Tag>& tags) {
    in(encode_discovery(kPhone, kAc, code, session, tags));
  }
  void ppp_in(uint16_t protocol, uint8_t code, uint8_t id, const Bytes& data) {
    Bytes info = encode_control(code, id, data);
    in(encode_session(kPhone, kAc, kSession, protocol, info.data(), info.size()));
  }
  // Moves the clock and polls once, however long the step is. Tests that expect several timeouts
  // in a row therefore advance one timeout at a time.
  void advance(uint64_t ns) {
    now_ += ns;
    link_->poll(now_);
  }
  // Reads the tag from the last frame sent, so call it while that is still a PADI or PADR.
  Bytes host_uniq() {
    PppoeFrame f = wire_.last();
    const Tag* t = find_tag(f.tags, kTagHostUniq);
    EXPECT_NE(t, nullptr);
    return t ? t->value : Bytes{};
  }
  // Discovery up to the session; the link's first LCP request is the last frame.
  void to_session() {
    // Opening with both times equal to now sends the PADI at once. The PADO brings out the PADR
    // and the PADS opens the session; one Host-Uniq serves both answers because the PADR repeats
    // the PADI's.
    link_->open(now_, now_);
    Bytes uniq = host_uniq();
    discovery_in(kPado, 0, {{kTagAcName, {'a', 'c'}}, {kTagServiceName, {}}, {kTagHostUniq, uniq}});
    discovery_in(kPads, kSession, {{kTagServiceName, {}}, {kTagHostUniq, uniq}});
    // An ASSERT in a helper leaves only the helper; the test that called it carries on, and its
    // later checks may fail as a consequence.
    ASSERT_EQ(link_->phase(), Phase::Session);
  }
  // LCP opened with the peer asking for that authentication option.
  void to_lcp_open(const Bytes& auth_option) {
    to_session();
    Control req = wire_.last_control(kProtoLcp);
    // LCP opens only when both directions are agreed. The peer's Ack must repeat the id and
    // options of the link's own request; the peer's request further down is the other half.
    ppp_in(kProtoLcp, kConfAck, req.id, req.data);
    Bytes opts = encode_options({{kOptMru, be16(1492)}, {kOptMagic, be32(0x11223344)}});
    // An empty auth_option leaves authentication out of the peer's request, and the link then goes
    // from LCP straight to IPCP.
    if (!auth_option.empty()) opts.insert(opts.end(), auth_option.begin(), auth_option.end());
    ppp_in(kProtoLcp, kConfReq, 1, opts);
    ASSERT_EQ(link_->lcp_state(), FsmState::Opened);
  }
  void to_ipcp_open() {
    to_lcp_open(encode_options({{kOptAuth, {0xC2, 0x23, 0x05}}}));
    // A CHAP challenge (code 1, id 9): the value's length 4, the four bytes, then the peer's name.
    // The code 3 packet after it reports success, and that is what starts IPCP.
    ppp_in(kProtoChap, 1, 9, Bytes{4, 1, 2, 3, 4, 'a', 'c'});
    ppp_in(kProtoChap, 3, 9, {});
    Control req = wire_.last_control(kProtoIpcp);
    ppp_in(kProtoIpcp, kConfNak, req.id,
           encode_options({{kOptIpAddress, {10, 0, 0, 2}}, {kOptDns1, {10, 0, 0, 1}}, {kOptDns2, {10, 0, 0, 3}}}));
    // The Nak makes the link ask again with the offered addresses, so the request is read afresh:
    // the Ack has to match the new one, not the first.
    req = wire_.last_control(kProtoIpcp);
    ppp_in(kProtoIpcp, kConfAck, req.id, req.data);
    ppp_in(kProtoIpcp, kConfReq, 1, encode_options({{kOptIpAddress, {10, 0, 0, 1}}}));
    ASSERT_EQ(link_->ipcp_state(), FsmState::Opened);
  }

  LinkConfig cfg_ = config();
  Wire wire_;
  // Declared after wire_, so it is destroyed first and never outlives the object it reports to.
  std::unique_ptr<Link> link_;
  uint64_t now_ = 1000 * kS;
};

TEST(PppWire, TheChapResponseIsMd5OverIdSecretAndChallenge) {
  // id 'm', secret "essage", challenge " digest": MD5("message digest") of RFC 1321 A.5
  Bytes challenge{' ', 'd', 'i', 'g', 'e', 's', 't'};
  EXPECT_EQ(hex(chap_md5_response('m', "essage", challenge)), "f96b697d7cb7938d525a2f31aaf161d0");
  // id 'a', secret "b", challenge "c": MD5("abc")
  EXPECT_EQ(hex(chap_md5_response('a', "b", {'c'})), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(PppWire, DecodersRefuseWhatRunsPastTheFrame) {
  struct Case { const char* frame; bool ok; const char* why; };
  // Each frame is written as destination, source, ethertype, version and type, code, session,
  // length and payload. In the padding row the length says 2, so c021 is the payload and the three
  // zero bytes are ignored; in the tagged row the four bytes from 8100 on are stepped over to
  // reach 8864.
  const Case kCases[] = {
      {"001122334455" "02ac00000001" "8863" "1109" "0000" "0000", true, "a PADI without tags"},
      {"001122334455" "02ac00000001" "8863" "1109" "0000" "0004" "01010000", true, "one empty tag"},
      {"001122334455" "02ac00000001" "8863" "1109" "0000" "0008" "01010000", false, "length beyond the frame"},
      {"001122334455" "02ac00000001" "8863" "1109" "0000" "0004" "01010002", false, "a tag past its payload"},
      {"001122334455" "02ac00000001" "8863" "2109" "0000" "0000", false, "version 2"},
      {"001122334455" "02ac00000001" "8864" "1100" "0a1b" "0001" "c0", false, "a session payload without protocol"},
      {"001122334455" "02ac00000001" "8864" "1100" "0a1b" "0002" "c021" "000000", true, "padding after the payload"},
      {"001122334455" "02ac00000001" "0800" "1100" "0a1b" "0002" "c021", false, "not PPPoE"},
      {"001122334455" "02ac00000001" "8100" "0005" "8864" "1100" "0a1b" "0002" "c021", true, "tagged"},
      {"001122334455" "02ac0000", false, "short"},
  };
  for (const auto& c : kCases) {
    Bytes f = from_hex(c.frame);
    PppoeFrame out;
    EXPECT_EQ(decode_pppoe(f.data(), f.size(), &out), c.ok) << c.why;
  }
  std::vector<Option> opts;
  // An option's length counts its own two header bytes. {1, 4, 5} claims four bytes where three
  // exist, and {1, 1} claims less than its header.
  EXPECT_FALSE(decode_options({1, 4, 5}, &opts)) << "an option past the list";
  EXPECT_FALSE(decode_options({1, 1}, &opts)) << "an option shorter than its header";
  Control ctl;
  EXPECT_FALSE(decode_control({1, 1, 0, 9, 0}, &ctl)) << "a length beyond the packet";
  // The length 4 covers just the control header, so 0xEE lies outside the packet and the data is
  // empty.
  EXPECT_TRUE(decode_control({1, 1, 0, 4, 0xEE}, &ctl)) << "padding is dropped";
  EXPECT_TRUE(ctl.data.empty());
}

TEST_F(LinkTest, PadiIsBroadcastWithServiceNameAndHostUniqThenRepeatedWithDoublingWaits) {
  link_->open(now_, now_);
  ASSERT_EQ(wire_.sent.size(), 1u);
  std::string padi = hex(wire_.sent[0]);
  // The 56 digits are 28 bytes: 14 of Ethernet header, 6 of PPPoE header and 8 of tags. The
  // payload length 000c is 12: four for the empty Service-Name, four for the Host-Uniq header and
  // four for its value, which is left out of the comparison.
  EXPECT_EQ(padi.substr(0, 56), "ffffffffffff" "001122334455" "8863" "11" "09" "0000" "000c" "01010000" "01030004");
  const uint64_t kWaits[] = {1, 2, 4, 8, 16, 16};  // seconds before each repeat
  for (uint64_t w : kWaits) {
    // Stops one nanosecond short of the repeat. A PADI sent too early would be counted in before,
    // and the last nanosecond would then bring no new one.
    advance(w * kS - 1);
    size_t before = wire_.sent.size();
    advance(1);
    EXPECT_EQ(wire_.sent.size(), before + 1) << "a PADI after " << w << " s";
    EXPECT_EQ(wire_.last().code, kPadi);
  }
}

TEST_F(LinkTest, OnlyAnOfferForOurHostUniqWithAnAcNameIsRequested) {
  link_->open(now_, now_);
  Bytes uniq = host_uniq();
  // Each of the first three offers has one flaw: a foreign Host-Uniq, no AC-Name, or an error tag.
  // Only the fourth may be requested, and its cookie has to come back unchanged in the PADR.
  discovery_in(kPado, 0, {{kTagAcName, {'a'}}, {kTagHostUniq, {9, 9, 9, 9}}});
  discovery_in(kPado, 0, {{kTagHostUniq, uniq}});
  discovery_in(kPado, 0, {{kTagAcName, {'a'}}, {kTagHostUniq, uniq}, {kTagAcSystemError, {}}});
  EXPECT_EQ(wire_.sent.size(), 1u) << "no PADR for another host's offer, one without AC-Name or with an error";
  discovery_in(kPado, 0, {{kTagAcName, {'a'}}, {kTagHostUniq, uniq}, {kTagAcCookie, {7, 7}}});
  ASSERT_EQ(wire_.sent.size(), 2u);
  PppoeFrame padr = wire_.last();
  EXPECT_EQ(padr.code, kPadr);
  EXPECT_EQ(hex(Bytes(padr.dst, padr.dst + 6)), "02ac00000001");
  ASSERT_NE(find_tag(padr.tags, kTagAcCookie), nullptr);
  EXPECT_EQ(find_tag(padr.tags, kTagAcCookie)->value, (Bytes{7, 7}));
  EXPECT_EQ(find_tag(padr.tags, kTagHostUniq)->value, uniq);
  // unanswered PADRs: three, then discovery again, after the back-off the
  // PADIs had reached (1 s: the offer answered the first)
  advance(1 * kS);
  // Counted from the first PADR, the repeats go out at 1 s and 3 s. At 7 s the third has gone
  // unanswered as well, and the PADI follows one second later, at 8 s.
  advance(2 * kS);
  EXPECT_EQ(wire_.last().code, kPadr);
  advance(4 * kS);
  EXPECT_EQ(wire_.last().code, kPadr) << "no PADI at once";
  advance(1 * kS);
  EXPECT_EQ(wire_.last().code, kPadi);
}

TEST_F(LinkTest, ARefusedOrUnansweredRequestWaitsOutTheDiscoveryBackOffBeforeTheNextPadi) {
  // a concentrator that offers at once and refuses every request, each way
  // a PADS may refuse, or never answers it; the PADIs keep the schedule of
  // unanswered ones (after three unanswered PADRs, 7 s, discovery waits out
  // the back-off where it stood)
  struct Case { uint16_t session; uint16_t error_tag; const char* how; bool answers; };
  const Case kCases[] = {{0, 0, "session id 0", true},
                         {0, kTagAcSystemError, "AC-System-Error", true},
                         {kSession, kTagGenericError, "Generic-Error with a session id", true},
                         {0, kTagServiceNameError, "Service-Name-Error", true},
                         {0, 0, "no answer", false}};
  // The gaps are 1, 2, 4, 8, 16 and 16 s, the plain PADI back-off; the next PADI would come at 63
  // s, outside the minute.
  const std::vector<uint64_t> kRefused = {0, 1, 3, 7, 15, 31, 47};  // seconds of the PADIs in the minute
  // Every round spends 7 s on three PADRs and then the current back-off: 7 + 1 = 8, 8 + 7 + 2 =
  // 17, 17 + 7 + 4 = 28, 28 + 7 + 8 = 43. The next would be at 66 s.
  const std::vector<uint64_t> kUnanswered = {0, 8, 17, 28, 43};
  for (const Case& c : kCases) {
    const std::vector<uint64_t>& kSchedule = c.answers ? kRefused : kUnanswered;
    wire_ = Wire{};
    // The clock starts at zero so that now_ / kS gives the seconds since the open directly.
    now_ = 0;
    link_.reset(new Link(cfg_, &wire_));
    link_->open(now_, now_);
    std::vector<uint64_t> padis;
    size_t seen = 0;
    // Steps of a tenth of a second land exactly on the whole seconds at which the link's timers
    // run out.
    for (uint64_t t = 0; t < 60 * kS; t += kS / 10) {
      if (t > now_) advance(t - now_);
      // Answering a frame can make the link send more, so the size is read again on each pass and
      // a PADR is answered in the same step as its PADI. The tag pointer refers to the decoded f,
      // not to sent, so it holds while sent grows.
      for (; seen < wire_.sent.size(); ++seen) {
        PppoeFrame f;
        ASSERT_TRUE(decode_pppoe(wire_.sent[seen].data(), wire_.sent[seen].size(), &f));
        const Tag* uniq = find_tag(f.tags, kTagHostUniq);
        ASSERT_NE(uniq, nullptr);
        if (f.code == kPadi) {
          padis.push_back(now_ / kS);
          // This ASSERT also ends the loop. A link that sent a new PADI at once after each refusal
          // would keep adding frames to sent, and the inner loop would never finish.
          ASSERT_LE(padis.size(), kSchedule.size()) << c.how << ": a PADI storm";
          discovery_in(kPado, 0, {{kTagAcName, {'a'}}, {kTagHostUniq, uniq->value}});
        } else if (f.code == kPadr && c.answers) {
          std::vector<Tag> tags{{kTagHostUniq, uniq->value}};
          if (c.error_tag) tags.push_back({c.error_tag, {}});
          discovery_in(kPads, c.session, tags);
        }
      }
    }
    EXPECT_EQ(padis, kSchedule) << c.how;
    EXPECT_EQ(link_->phase(), Phase::Discovery) << c.how;
    EXPECT_TRUE(wire_.sessions.empty()) << c.how;
  }
}

TEST_F(LinkTest, ThePadsGivesTheSessionAndTheFirstConfigureRequest) {
  to_session();
  ASSERT_EQ(wire_.sessions.size(), 1u);
  EXPECT_EQ(wire_.sessions[0].first, kSession);
  EXPECT_EQ(wire_.sessions[0].second, "02ac00000001");
  PppoeFrame f = wire_.last();
  EXPECT_EQ(f.session, kSession);
  Control c = wire_.last_control(kProtoLcp);
  EXPECT_EQ(c.code, kConfReq);
  std::vector<Option> opts;
  ASSERT_TRUE(decode_options(c.data, &opts));
  ASSERT_EQ(opts.size(), 2u);
  EXPECT_EQ(opts[0].type, kOptMru);
  // 1492 is the 1500 bytes of an Ethernet payload less 6 for the PPPoE header and 2 for the PPP
  // protocol number.
  EXPECT_EQ(opts[0].data, be16(1492));
  EXPECT_EQ(opts[1].type, kOptMagic);
  uint32_t magic = get32(opts[1].data.data());
  EXPECT_GE(magic, 1u);
  EXPECT_LE(magic, 0x7FFFFFFFu);
  // unanswered: repeated every 3 s, ten in all, then the link is over
  for (int i = 1; i < 10; ++i) advance(3 * kS);
  // The request sent on entering the session plus nine repeats make ten. The tenth gets its full 3
  // s as well before the link gives up.
  EXPECT_EQ(wire_.controls(kProtoLcp).size(), 10u);
  advance(3 * kS);
  EXPECT_EQ(wire_.end_cause, PPP_CLOSE_LINK_FAILURE);
  EXPECT_EQ(wire_.last().code, kPadt) << "the session is given back";
}

TEST_F(LinkTest, ThePeersLcpOptionsAreAckedNakkedOrRejected) {
  struct Case { const char* options; uint8_t code; const char* reply; const char* why; };
  // An Ack repeats the request's options, so its reply column stays empty and the check compares
  // with the options instead. The values are type, length, data: 05dc is 1500 and is answered with
  // 05d4, 1492, while 01f4 is 500 and is answered with 0240, 576.
  const Case kCases[] = {
      {"010405d4" "050611223344" "0305c22305", kConfAck, "", "MRU 1492, magic, CHAP-MD5"},
      {"010405dc", kConfNak, "010405d4", "MRU 1500 is above PPPoE's"},
      {"010401f4", kConfNak, "01040240", "MRU 500 is below the range"},
      {"02060000000a", kConfRej, "02060000000a", "ACCM"},
      {"0702" "0802", kConfRej, "0702" "0802", "PFC and ACFC"},
      {"050600000000", kConfRej, "050600000000", "magic number 0"},
      {"0305c22380", kConfNak, "0305c22305", "CHAP with another algorithm"},
      {"0304c023", kConfNak, "0305c22305", "PAP: CHAP is asked first"},
      {"0304c025", kConfNak, "0305c22305", "an unknown protocol"},
      {"0304c023" "0702", kConfRej, "0702", "rejects go before naks"},
  };
  for (const auto& c : kCases) {
    wire_ = Wire{};
    // A new link for every row, because an answer can depend on earlier ones: PAP is refused with
    // a Nak the first time and accepted when it is asked for again.
    link_.reset(new Link(cfg_, &wire_));
    to_session();
    ppp_in(kProtoLcp, kConfReq, 42, from_hex(c.options));
    Control r = wire_.last_control(kProtoLcp);
    EXPECT_EQ(r.code, c.code) << c.why;
    EXPECT_EQ(r.id, 42) << c.why;
    EXPECT_EQ(hex(r.data), c.code == kConfAck ? std::string(c.options) : std::string(c.reply)) << c.why;
  }
}

TEST_F(LinkTest, ChapAnswersTheChallengeWithTheMd5ValueAndTheUserName) {
  to_lcp_open(encode_options({{kOptAuth, {0xC2, 0x23, 0x05}}}));
  EXPECT_EQ(link_->auth_protocol(), kProtoChap);
  EXPECT_TRUE(wire_.controls(kProtoIpcp).empty()) << "no IPCP before authentication";
  Bytes challenge{0xDE, 0xAD, 0xBE, 0xEF};
  Bytes body{4};
  body.insert(body.end(), challenge.begin(), challenge.end());
  body.insert(body.end(), {'a', 'c'});
  ppp_in(kProtoChap, 1, 0x33, body);
  Control r = wire_.last_control(kProtoChap);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.id, 0x33);
  // The braces make this one byte with the value 16, the length of the MD5 value that follows;
  // parentheses would make sixteen zero bytes. The user name comes last and has no length of its
  // own.
  Bytes expect{16};
  Bytes value = chap_md5_response(0x33, "secret", challenge);
  expect.insert(expect.end(), value.begin(), value.end());
  expect.insert(expect.end(), {'p', 'h', 'o', 'n', 'e'});
  EXPECT_EQ(hex(r.data), hex(expect));
  ppp_in(kProtoChap, 3, 0x33, {});
  Control ipcp = wire_.last_control(kProtoIpcp);
  EXPECT_EQ(ipcp.code, kConfReq);
  EXPECT_EQ(hex(ipcp.data), "030600000000" "810600000000" "830600000000") << "address and both DNS servers asked";
}

TEST_F(LinkTest, IpcpTakesTheNakkedAddressesAndReportsBothSides) {
  to_ipcp_open();
  EXPECT_EQ(wire_.ups, 1);
  // The addresses are reported as a list of encoded options, not as bare addresses: 03 06 0a000002
  // is type, length and 10.0.0.2. This is the form pppOptionFind searches below; it returns the
  // value without its two header bytes, hence a size of 4.
  EXPECT_EQ(hex(wire_.local), "03060a000002" "81060a000001" "83060a000003");
  EXPECT_EQ(hex(wire_.remote), "03060a000001");
  EXPECT_EQ(wire_.mtu, 1492);
  size_t n;
  const uint8_t* d = pppOptionFind(wire_.local.data(), wire_.local.size(), kOptDns2, &n);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(d[3], 3);
  EXPECT_EQ(pppOptionFind(wire_.remote.data(), wire_.remote.size(), kOptDns1, &n), nullptr);
}

TEST_F(LinkTest, ThePeersIpcpAsksAreRefusedButItsAddress) {
  to_lcp_open({});
  ppp_in(kProtoIpcp, kConfReq, 5, from_hex("03060a000001" "0206002d0f01" "810600000000"));
  Control r = wire_.last_control(kProtoIpcp);
  EXPECT_EQ(r.code, kConfRej);
  EXPECT_EQ(hex(r.data), "0206002d0f01" "810600000000") << "VJ compression and DNS are not ours to give";
}

TEST_F(LinkTest, PapIsAcceptedWhenThePeerInsistsAndCarriesNameAndPassword) {
  to_session();
  Control req = wire_.last_control(kProtoLcp);
  ppp_in(kProtoLcp, kConfAck, req.id, req.data);
  ppp_in(kProtoLcp, kConfReq, 1, from_hex("0304c023"));
  EXPECT_EQ(wire_.last_control(kProtoLcp).code, kConfNak);
  ppp_in(kProtoLcp, kConfReq, 2, from_hex("0304c023"));
  // controls() is needed here because the PAP request follows the Ack at once and is already the
  // last frame.
  EXPECT_EQ(wire_.controls(kProtoLcp).back().code, kConfAck) << "the alternative, once the peer insists";
  ASSERT_EQ(link_->lcp_state(), FsmState::Opened);
  EXPECT_EQ(link_->auth_protocol(), kProtoPap);
  Control pap = wire_.last_control(kProtoPap);
  EXPECT_EQ(pap.code, 1);
  // Name and password each come after a length byte: 5 for "phone" and 6 for "secret".
  EXPECT_EQ(hex(pap.data), hex(Bytes{5, 'p', 'h', 'o', 'n', 'e', 6, 's', 'e', 'c', 'r', 'e', 't'}));
  // unanswered: repeated after 3 s
  advance(3 * kS);
  Control again = wire_.last_control(kProtoPap);
  EXPECT_EQ(again.code, 1);
  // The repeat carries a new id, so the peer's answer below uses again.id rather than that of the
  // first request.
  EXPECT_NE(again.id, pap.id);
  ppp_in(kProtoPap, 2, again.id, {0});
  EXPECT_EQ(wire_.last_control(kProtoIpcp).code, kConfReq);
}

TEST_F(LinkTest, ARefusedAuthenticationTerminatesAndGivesTheSessionBack) {
  struct Case { uint16_t proto; const char* option; };
  const Case kCases[] = {{kProtoChap, "0305c22305"}, {kProtoPap, "0304c023"}};
  for (const auto& c : kCases) {
    wire_ = Wire{};
    // Without this preference the link would answer the first PAP request with a Nak, and
    // to_lcp_open() would not reach the open state. The change stays in cfg_, which does no harm
    // to the order used here, as the PAP row comes last.
    if (c.proto == kProtoPap) cfg_.auth_preferred = kProtoPap;
    link_.reset(new Link(cfg_, &wire_));
    to_lcp_open(from_hex(c.option));
    if (c.proto == kProtoChap) {
      ppp_in(kProtoChap, 1, 4, Bytes{1, 9});
      ppp_in(kProtoChap, 4, 4, {'n', 'o'});
    } else {
      ppp_in(kProtoPap, 3, wire_.last_control(kProtoPap).id, {0});
    }
    Control t = wire_.last_control(kProtoLcp);
    EXPECT_EQ(t.code, kTermReq);
    // The refusal alone does not end the link. It sends a Terminate-Request first, and reports the
    // cause and sends the PADT once that is acknowledged.
    EXPECT_EQ(wire_.end_cause, -1);
    ppp_in(kProtoLcp, kTermAck, t.id, {});
    EXPECT_EQ(wire_.end_cause, PPP_CLOSE_AUTH_FAILURE);
    PppoeFrame padt = wire_.last();
    EXPECT_EQ(padt.ethertype, kEtherDiscovery);
    EXPECT_EQ(padt.code, kPadt);
    EXPECT_EQ(padt.session, kSession);
    EXPECT_TRUE(wire_.controls(kProtoIpcp).empty());
  }
}

TEST_F(LinkTest, CredentialsTooLongForTheirPacketFailTheAuthenticationUnsent) {
  // PAP gives each of name and password one length byte; a CHAP answer must
  // fit the peer's MRU. Nothing cut or garbled goes out: the link ends as
  // a refused authentication does.
  struct Case { uint16_t proto; size_t name, secret; const char* why; };
  // A CHAP answer takes 4 bytes of header, 1 of value length, 16 of MD5 and the name. With 1472
  // characters that makes 1493, one more than 1492.
  const Case kCases[] = {
      {kProtoPap, 256, 6, "a PAP name of 256 characters"},
      {kProtoPap, 5, 256, "a PAP password of 256 characters"},
      {kProtoChap, 1472, 6, "a CHAP name that makes the answer one byte over the MRU"},
  };
  for (const auto& c : kCases) {
    wire_ = Wire{};
    // The configuration is rebuilt for each row, otherwise the PAP preference of one row would
    // carry over into the CHAP row.
    cfg_ = config();
    if (c.proto == kProtoPap) cfg_.auth_preferred = kProtoPap;
    cfg_.pap_name = cfg_.chap_name = std::string(c.name, 'n');
    cfg_.pap_secret = cfg_.chap_secret = std::string(c.secret, 's');
    link_.reset(new Link(cfg_, &wire_));
    // LCP opens, and PAP would begin at once
    to_session();
    Control req = wire_.last_control(kProtoLcp);
    ppp_in(kProtoLcp, kConfAck, req.id, req.data);
    ppp_in(kProtoLcp, kConfReq, 1, from_hex(c.proto == kProtoPap ? "0304c023" : "0305c22305"));
    // Index 0 is the link's own Configure-Request and index 1 its Ack. The last LCP packet will
    // not do, since with PAP the Terminate-Request may already have followed.
    EXPECT_EQ(wire_.controls(kProtoLcp).at(1).code, kConfAck) << c.why;
    if (c.proto == kProtoChap) ppp_in(kProtoChap, 1, 4, Bytes{1, 9});
    EXPECT_TRUE(wire_.controls(kProtoPap).empty()) << c.why;
    EXPECT_TRUE(wire_.controls(kProtoChap).empty()) << c.why;
    Control t = wire_.last_control(kProtoLcp);
    EXPECT_EQ(t.code, kTermReq) << c.why;
    ppp_in(kProtoLcp, kTermAck, t.id, {});
    EXPECT_EQ(wire_.end_cause, PPP_CLOSE_AUTH_FAILURE) << c.why;
  }
  // the longest that fit still go
  for (uint16_t proto : {kProtoPap, kProtoChap}) {
    wire_ = Wire{};
    cfg_ = config();
    if (proto == kProtoPap) cfg_.auth_preferred = kProtoPap;
    cfg_.pap_name = cfg_.pap_secret = std::string(255, 'p');
    // 4 + 1 + 16 + 1471 is exactly 1492, and 255 is the most that one PAP length byte can state.
    cfg_.chap_name = std::string(1471, 'c');
    link_.reset(new Link(cfg_, &wire_));
    to_lcp_open(from_hex(proto == kProtoPap ? "0304c023" : "0305c22305"));
    if (proto == kProtoChap) ppp_in(kProtoChap, 1, 4, Bytes{1, 9});
    Control a = wire_.last_control(proto);
    EXPECT_EQ(a.code, proto == kProtoPap ? 1 : 2);
    EXPECT_EQ(a.data.size(), proto == kProtoPap ? 2u + 255 + 255 : 1u + 16 + 1471);
  }
}

TEST_F(LinkTest, EchoEveryIntervalAndThreeUnansweredEndTheLink) {
  to_ipcp_open();
  // Marks where the negotiation ends, so that the count below takes in the echoes alone.
  size_t mark = wire_.sent.size();
  advance(180 * kS);
  Control e = wire_.last_control(kProtoLcp);
  EXPECT_EQ(e.code, kEchoReq);
  ppp_in(kProtoLcp, kEchoRep, e.id, be32(0x11223344));
  EXPECT_EQ(link_->echoes_unanswered(), 0u);
  for (int i = 0; i < 3; ++i) advance(180 * kS);
  EXPECT_EQ(link_->echoes_unanswered(), 3u);
  EXPECT_EQ(wire_.end_cause, -1);
  // One answered echo and three unanswered ones. The link is still up at this point; it ends only
  // when the interval after the third unanswered echo has passed too.
  EXPECT_EQ(wire_.controls(kProtoLcp, mark).size(), 4u);
  advance(180 * kS);
  EXPECT_EQ(wire_.end_cause, PPP_CLOSE_LINK_FAILURE);
  EXPECT_EQ(wire_.downs, 1);
  EXPECT_EQ(wire_.last().code, kPadt);
}

TEST_F(LinkTest, ThePeersEchoRequestIsAnsweredWithOurMagic) {
  to_ipcp_open();
  ppp_in(kProtoLcp, kEchoReq, 77, from_hex("11223344abcd"));
  Control r = wire_.last_control(kProtoLcp);
  EXPECT_EQ(r.code, kEchoRep);
  EXPECT_EQ(r.id, 77);
  // Four bytes of magic number and the two bytes abcd that came with the request. The magic is
  // replaced by the link's own, and the rest is returned as it was.
  ASSERT_EQ(r.data.size(), 6u);
  EXPECT_NE(get32(r.data.data()), 0x11223344u);
  EXPECT_EQ(r.data[4], 0xAB);
}

TEST_F(LinkTest, ThePeersPadtEndsTheLinkWithoutAWord) {
  to_ipcp_open();
  size_t n = wire_.sent.size();
  in(encode_discovery(kPhone, kAc, kPadt, kSession + 1, {}));
  EXPECT_EQ(wire_.end_cause, -1) << "another session's PADT";
  in(encode_discovery(kPhone, kAc, kPadt, kSession, {}));
  EXPECT_EQ(wire_.end_cause, PPP_CLOSE_LINK_FAILURE);
  EXPECT_EQ(wire_.downs, 1);
  // The count is unchanged: the peer has already dropped the session, so neither a
  // Terminate-Request nor a PADT goes back.
  EXPECT_EQ(wire_.sent.size(), n);
}

TEST_F(LinkTest, ThePeersTerminateIsAckedThenThePadtFollowsARestartTimeLater) {
  to_ipcp_open();
  ppp_in(kProtoLcp, kTermReq, 8, {});
  Control a = wire_.last_control(kProtoLcp);
  EXPECT_EQ(a.code, kTermAck);
  EXPECT_EQ(a.id, 8);
  // The network is reported down as soon as the peer asks to terminate, while the end of the link
  // is reported only 3 s later.
  EXPECT_EQ(wire_.downs, 1);
  advance(3 * kS);
  EXPECT_EQ(wire_.end_cause, PPP_CLOSE_LINK_FAILURE);
  EXPECT_EQ(wire_.last().code, kPadt);
}

TEST_F(LinkTest, ACloseAsksTerminateAndTheAckBringsThePadt) {
  to_ipcp_open();
  link_->close(now_, PPP_CLOSE_REQUESTED);
  Control t = wire_.last_control(kProtoLcp);
  EXPECT_EQ(t.code, kTermReq);
  ppp_in(kProtoLcp, kTermAck, t.id, {});
  EXPECT_EQ(wire_.end_cause, PPP_CLOSE_REQUESTED);
  EXPECT_EQ(wire_.last().code, kPadt);
  // a close during discovery ends at once and sends nothing
  wire_ = Wire{};
  link_.reset(new Link(cfg_, &wire_));
  link_->open(now_, now_);
  link_->close(now_, PPP_CLOSE_REQUESTED);
  EXPECT_EQ(wire_.end_cause, PPP_CLOSE_REQUESTED);
  // The one frame is the PADI from the open. No session exists yet, so there is nothing to
  // terminate and no PADT to send.
  EXPECT_EQ(wire_.sent.size(), 1u);
}

TEST_F(LinkTest, IpFlowsBothWaysOnceIpcpIsOpenAndOtherProtocolsAreRejected) {
  Bytes packet = from_hex("4500001c0000000040110000" "0a000002" "0a000001" "00000000");
  EXPECT_FALSE(link_->ip_out(packet.data(), packet.size()));
  to_ipcp_open();
  ASSERT_TRUE(link_->ip_out(packet.data(), packet.size()));
  PppoeFrame out = wire_.last();
  EXPECT_EQ(out.protocol, kProtoIp);
  EXPECT_EQ(out.info, packet);
  in(encode_session(kPhone, kAc, kSession, kProtoIp, packet.data(), packet.size()));
  ASSERT_EQ(wire_.ip.size(), 1u);
  EXPECT_EQ(wire_.ip[0], packet);
  in(encode_session(kPhone, kAc, kSession + 1, kProtoIp, packet.data(), packet.size()));
  EXPECT_EQ(wire_.ip.size(), 1u) << "another session's packet";
  Bytes ipv6{0x60, 0, 0, 0};
  in(encode_session(kPhone, kAc, kSession, 0x0057, ipv6.data(), ipv6.size()));
  Control r = wire_.last_control(kProtoLcp);
  EXPECT_EQ(r.code, kProtoRej);
  // A Protocol-Reject carries the refused protocol number, 0057, followed by the packet itself,
  // 60000000.
  EXPECT_EQ(hex(r.data), "005760000000");
}

TEST_F(LinkTest, ARejectOfALongPacketIsCutToThePeersMru) {
  // the longest packets a PPPoE frame carries, of a code or protocol the link
  // does not know; the reject quotes their start within the peer's MRU
  struct Case { uint16_t proto; uint8_t code; uint16_t peer_mru; uint8_t reject; const char* why; };
  const Case kCases[] = {
      {kProtoLcp, 0x20, 1492, kCodeRej, "an unknown LCP code"},
      {kProtoIpcp, 0x20, 1492, kCodeRej, "an unknown IPCP code"},
      {kProtoLcp, 0x20, 1000, kCodeRej, "an unknown LCP code, a smaller MRU"},
      {0x0057, 0, 1000, kProtoRej, "an unknown protocol, a smaller MRU"},
  };
  for (const auto& c : kCases) {
    wire_ = Wire{};
    link_.reset(new Link(cfg_, &wire_));
    to_session();
    Control req = wire_.last_control(kProtoLcp);
    ppp_in(kProtoLcp, kConfAck, req.id, req.data);
    ppp_in(kProtoLcp, kConfReq, 1, encode_options({{kOptMru, be16(c.peer_mru)}, {kOptMagic, be32(0x11223344)}}));
    ASSERT_EQ(link_->lcp_state(), FsmState::Opened) << c.why;
    // No authentication was asked for, so IPCP has already sent its request. It has to be running
    // for the unknown code to reach it.
    if (c.proto == kProtoIpcp) ASSERT_EQ(link_->ipcp_state(), FsmState::ReqSent) << c.why;
    Bytes info(1492);
    for (size_t i = 0; i < info.size(); ++i) info[i] = (uint8_t)i;
    if (c.code) {
      // Only the first four bytes of this packet are used. The zero data is there to make the
      // header's length field 1492; behind the header, info keeps its counting pattern. The row
      // with code 0 has no control header at all.
      Bytes head = encode_control(c.code, 5, Bytes(info.size() - 4));
      std::copy(head.begin(), head.begin() + 4, info.begin());
    }
    in(encode_session(kPhone, kAc, kSession, c.proto, info.data(), info.size()));
    PppoeFrame f = wire_.last();
    Control r;
    ASSERT_TRUE(decode_control(f.info, &r)) << c.why;
    EXPECT_EQ(r.code, c.reject) << c.why;
    // The whole reject, its own header included, has to fill the peer's MRU exactly, so the quote
    // is cut and not dropped.
    EXPECT_EQ(f.info.size(), c.peer_mru) << c.why;
    // A Protocol-Reject puts the two bytes of the protocol number before the quote, a Code-Reject
    // does not. Eight quoted bytes cover the header and the start of the pattern.
    Bytes quoted = c.reject == kProtoRej ? be16(c.proto) : Bytes{};
    quoted.insert(quoted.end(), info.begin(), info.begin() + 8);
    EXPECT_EQ(hex(Bytes(r.data.begin(), r.data.begin() + (long)quoted.size())), hex(quoted)) << c.why;
  }
}

TEST_F(LinkTest, AHeldOffOpenSendsItsFirstPadiWhenTheHoldOffEnds) {
  // The second time is the earliest moment for the first PADI. Until then polling sends nothing,
  // and the repeat schedule counts from that PADI rather than from the open.
  link_->open(now_, now_ + 3 * kS);
  EXPECT_TRUE(wire_.sent.empty());
  advance(3 * kS - 1);
  EXPECT_TRUE(wire_.sent.empty());
  advance(1);
  ASSERT_EQ(wire_.sent.size(), 1u);
  EXPECT_EQ(wire_.last().code, kPadi);
  advance(1 * kS);
  EXPECT_EQ(wire_.sent.size(), 2u) << "then the usual first wait of 1 s";
}

TEST_F(LinkTest, CutAndGarbledFramesInEveryPhaseLeaveTheLinkWorking) {
  // frames a concentrator may send, each cut at every length and with bytes
  // flipped, fed to links in discovery, in LCP, and with IPCP open
  std::vector<Bytes> frames;
  Bytes uniq;
  {
    // A throwaway link with the same configuration, seed included, supplies the Host-Uniq, so that
    // the PADO and PADS below can match the links under test.
    Wire w;
    Link l(cfg_, &w);
    l.open(now_, now_);
    PppoeFrame f;
    decode_pppoe(w.sent[0].data(), w.sent[0].size(), &f);
    uniq = find_tag(f.tags, kTagHostUniq)->value;
  }
  frames.push_back(encode_discovery(kPhone, kAc, kPado, 0, {{kTagAcName, {'a'}}, {kTagHostUniq, uniq}}));
  frames.push_back(encode_discovery(kPhone, kAc, kPads, kSession, {{kTagHostUniq, uniq}}));
  auto ctl = [](uint16_t proto, uint8_t code, const Bytes& data) {
    Bytes info = encode_control(code, 3, data);
    return encode_session(kPhone, kAc, kSession, proto, info.data(), info.size());
  };
  frames.push_back(ctl(kProtoLcp, kConfReq, from_hex("010405d4" "050611223344" "0305c22305")));
  frames.push_back(ctl(kProtoLcp, kConfNak, from_hex("010405d4" "050611223344")));
  frames.push_back(ctl(kProtoLcp, kEchoReq, from_hex("11223344")));
  frames.push_back(ctl(kProtoLcp, kProtoRej, from_hex("8021")));
  frames.push_back(ctl(kProtoChap, 1, Bytes{4, 1, 2, 3, 4, 'a'}));
  frames.push_back(ctl(kProtoPap, 2, Bytes{0}));
  frames.push_back(ctl(kProtoIpcp, kConfNak, from_hex("03060a000002" "81060a000001")));
  frames.push_back(ctl(kProtoIpcp, kConfReq, from_hex("03060a000001")));
  // A fixed seed gives the same flips in every run, so a failure can be repeated.
  std::mt19937 rng(5);
  int phase = 0;
  for (int round = 0; round < 3; ++round) {
    for (const Bytes& base : frames) {
      // Runs from an empty frame up to and including the whole one.
      for (size_t cut = 0; cut <= base.size(); ++cut) {
        for (int flip = 0; flip < 3; ++flip) {
          wire_ = Wire{};
          link_.reset(new Link(cfg_, &wire_));
          if (phase % 3 == 0) link_->open(now_, now_);
          else if (phase % 3 == 1) to_session();
          else to_ipcp_open();
          ++phase;
          Bytes f(base.begin(), base.begin() + (long)cut);
          // The first 14 bytes, the Ethernet header, are left alone so that a flipped frame is
          // still addressed to the link. The XOR value lies between 1 and 255, never 0, so the
          // chosen byte really changes.
          if (flip && f.size() > 14) f[14 + rng() % (f.size() - 14)] ^= (uint8_t)(1 + rng() % 255);
          in(f);
          // Four seconds let the 3 s restart timers run out, so the timeout paths also run on
          // whatever state the frame left behind. The loop has no check of its own on the result.
          advance(4 * kS);
        }
      }
    }
  }
  // and a link after all that still reaches IP
  wire_ = Wire{};
  link_.reset(new Link(cfg_, &wire_));
  to_ipcp_open();
  EXPECT_EQ(wire_.ups, 1);
}

}  // namespace
