// The entry that feeds arbitrary frames to the PPP-over-Ethernet link of the
// PPP framework in each of its phases: a scripted concentrator first takes
// the link to discovery, to the PADS wait, to a session with LCP
// negotiating, to LCP open with CHAP or PAP asked, or to IPCP open; then
// the bytes are read as a list of steps (raw frames, discovery frames,
// session frames, time passing, a close). What IPCP accepts goes to the
// network set-up's IPCP hooks as the framework hands it on. The libFuzzer
// target and the replay of the committed corpus call it.
//
// What must hold whatever arrives: every frame the link sends is a whole
// PPPoE frame that fits an Ethernet frame and a session frame's PPP
// information field fits PPPoE's MRU; the link reports its end once and sends nothing after
// it; and once polled the link never asks to be polled again at a time that
// has already passed (the framework's task would spin).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_steps.h"
#include "pform/application/net/pppoe_setup.h"
#include "sim/src/ppp_link.h"

namespace fuzz_entry {

namespace ppp_fuzz {

using namespace ppp;

const uint8_t kPhone[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
const uint8_t kAc[6] = {0x02, 0xAC, 0x00, 0x00, 0x00, 0x01};
constexpr uint16_t kSession = 0x0A1B;
constexpr size_t kEthernetMax = 1518;  // with an 802.1Q tag
constexpr size_t kPppoeMru = 1492;

struct Wire : LinkEvents {
  std::vector<Bytes> sent;
  int ends = 0;
  int bad = 0;

  void send_frame(const Bytes& f) override {
    if (ends) ++bad;  // nothing after the end
    PppoeFrame d;
    if (f.size() > kEthernetMax || !decode_pppoe(f.data(), f.size(), &d)) ++bad;
    else if (d.ethertype == kEtherSession && d.info.size() > kPppoeMru) ++bad;
    else if (d.ethertype == kEtherSession && d.protocol == kProtoPap) bad += !pap_request_whole(d.info);
    sent.push_back(f);
  }
  void session_up(uint16_t, const uint8_t*) override {}
  void network_up(const Bytes& local, const Bytes& remote, uint16_t mtu) override {
    if (mtu == 0 || mtu > kPppoeMru) ++bad;
    // as the framework hands them on to the network set-up
    build_ip_ppp_accepted_parameters(local.data(), local.size(), remote.data(), remote.size());
    build_dns_addr_accepted_parameters(local.data(), local.size(), remote.data(), remote.size());
  }
  void network_down() override {}
  void ip_in(const uint8_t*, size_t) override {}
  void ended(int) override { ++ends; }

  // A PAP Authenticate-Request's two length bytes tell its fields as they stand.
  static bool pap_request_whole(const Bytes& info) {
    Control c;
    if (!decode_control(info, &c) || c.code != 1) return false;
    const Bytes& d = c.data;
    if (d.empty()) return false;
    size_t pw = 1 + (size_t)d[0];  // where the password's length stands
    return pw < d.size() && pw + 1 + d[pw] == d.size();
  }
  bool last(PppoeFrame* f) const { return !sent.empty() && decode_pppoe(sent.back().data(), sent.back().size(), f); }
  bool last_control(uint16_t protocol, Control* c) const {
    PppoeFrame f;
    return last(&f) && f.protocol == protocol && decode_control(f.info, c);
  }
};

// The link and a concentrator's side of its wire.
struct Bench {
  Wire wire;
  Link link;
  uint64_t now = 1000 * Link::kSecond;

  explicit Bench(const LinkConfig& c) : link(c, &wire) {}

  void in(const Bytes& f) { link.frame_in(f.data(), f.size(), now); }
  void discovery_in(uint8_t code, uint16_t session, const std::vector<Tag>& tags) {
    in(encode_discovery(kPhone, kAc, code, session, tags));
  }
  void ppp_in(uint16_t protocol, uint8_t code, uint8_t id, const Bytes& data) {
    Bytes info = encode_control(code, id, data);
    in(encode_session(kPhone, kAc, kSession, protocol, info.data(), info.size()));
  }
  Bytes host_uniq() const {
    PppoeFrame f;
    if (!wire.last(&f)) return {};
    const Tag* t = find_tag(f.tags, kTagHostUniq);
    return t ? t->value : Bytes{};
  }
  void poll() {
    link.poll(now);
    if (link.deadline() <= now) ++wire.bad;  // would be polled again at once, for ever
  }

  // The scripted concentrator up to `phase` (0..5); false when the link did
  // not follow (the script is wrong, not the input).
  bool drive(int phase, uint16_t auth) {
    link.open(now, now);
    if (phase == 0) return link.phase() == Phase::Discovery;
    Bytes uniq = host_uniq();
    discovery_in(kPado, 0, {{kTagAcName, {'a', 'c'}}, {kTagServiceName, {}}, {kTagHostUniq, uniq}});
    if (phase == 1) return link.phase() == Phase::Requesting;
    discovery_in(kPads, kSession, {{kTagServiceName, {}}, {kTagHostUniq, uniq}});
    if (link.phase() != Phase::Session) return false;
    if (phase == 2) return true;
    Control req;
    if (!wire.last_control(kProtoLcp, &req)) return false;
    ppp_in(kProtoLcp, kConfAck, req.id, req.data);
    std::vector<Option> peer{{kOptMru, be16(1492)}, {kOptMagic, be32(0x11223344)}};
    if (auth == kProtoChap) peer.push_back({kOptAuth, {0xC2, 0x23, kChapMd5}});
    else if (auth == kProtoPap) peer.push_back({kOptAuth, {0xC0, 0x23}});
    // the peer insists once on what was asked (the alternative after a Nak)
    for (uint8_t id = 1; id <= 2 && link.lcp_state() != FsmState::Opened; ++id)
      ppp_in(kProtoLcp, kConfReq, id, encode_options(peer));
    if (link.lcp_state() != FsmState::Opened) return false;
    if (phase < 5) return true;
    if (auth == kProtoChap) {
      ppp_in(kProtoChap, 1, 9, Bytes{4, 1, 2, 3, 4, 'a', 'c'});
      ppp_in(kProtoChap, 3, 9, {});
    } else if (auth == kProtoPap) {
      Control pap;
      if (!wire.last_control(kProtoPap, &pap)) return false;
      ppp_in(kProtoPap, 2, pap.id, {0});
    }
    if (!wire.last_control(kProtoIpcp, &req)) return false;
    ppp_in(kProtoIpcp, kConfNak, req.id,
           encode_options({{kOptIpAddress, be32(0x0A000002)}, {kOptDns1, be32(0x0A000001)},
                           {kOptDns2, be32(0x0A000003)}}));
    if (!wire.last_control(kProtoIpcp, &req)) return false;
    ppp_in(kProtoIpcp, kConfAck, req.id, req.data);
    ppp_in(kProtoIpcp, kConfReq, 1, encode_options({{kOptIpAddress, be32(0x0A000001)}}));
    return link.ipcp_state() == FsmState::Opened;
  }
};

}  // namespace ppp_fuzz

// The first byte picks the phase (its value % 6: discovery, PADS wait,
// session with LCP negotiating, LCP open with CHAP, LCP open with PAP, IPCP
// open) and the link's settings (the next bits: PAP preferred over CHAP,
// no alternative, echo every 30 s, a user name and password of 300
// characters each). Then steps, each a kind byte and a
// 16-bit length (big-endian) of its bytes:
//   kind & 3 == 0  a raw Ethernet frame (bit 2: its destination made ours)
//   kind & 3 == 1  a discovery frame from the concentrator: code, session
//                  (2 bytes), then raw tags (bit 2: our Host-Uniq first)
//   kind & 3 == 2  a session frame of our session from the concentrator:
//                  protocol (2 bytes), then the PPP information field
//   kind & 3 == 3  time: the first byte in half seconds passes, then a poll
//                  (bit 2: the link is closed first)
// Returns 0 when everything held.
inline int ppp_link_one(const uint8_t* data, size_t size) {
  using namespace ppp_fuzz;
  if (size < 1) return 0;
  int phase = data[0] % 6;
  int flags = data[0] / 6;
  LinkConfig c;
  std::memcpy(c.own_mac, kPhone, 6);
  c.chap_name = c.pap_name = "phone";
  c.chap_secret = c.pap_secret = "secret";
  c.seed = 7;
  if (flags & 1) std::swap(c.auth_preferred, c.auth_alternate);
  if (flags & 2) c.auth_alternate = 0;
  c.echo_interval_s = (flags & 4) ? 30 : 0;
  if (flags & 8) {
    c.chap_name = c.pap_name = std::string(300, 'n');
    c.chap_secret = c.pap_secret = std::string(300, 's');
  }
  uint16_t auth = phase == 4 ? kProtoPap : kProtoChap;
  if (phase == 5) auth = c.auth_preferred;
  Bench b(c);
  if (!b.drive(phase, auth)) return 0;  // these settings do not reach that phase
  b.wire.bad = 0;
  Bytes uniq = b.host_uniq();
  if (uniq.empty()) uniq = {0, 0, 0, 0};
  StepReader steps(data, size, 1, 64);
  uint8_t kind;
  const uint8_t* p;
  size_t len;
  while (steps.next(&kind, &p, &len)) {
    switch (kind & 3) {
      case 0: {
        if (len > kEthernetMax) len = kEthernetMax;
        Bytes f(p, p + len);
        if ((kind & 4) && f.size() >= 6) std::memcpy(f.data(), kPhone, 6);
        b.in(f);
        break;
      }
      case 1: {
        if (len < 3) break;
        Bytes tags;
        if (kind & 4) {
          Bytes t = {0x01, 0x03, 0, (uint8_t)uniq.size()};
          tags.insert(tags.end(), t.begin(), t.end());
          tags.insert(tags.end(), uniq.begin(), uniq.end());
        }
        tags.insert(tags.end(), p + 3, p + len);
        if (tags.size() > 1494) tags.resize(1494);
        Bytes f = encode_discovery(kPhone, kAc, p[0], get16(p + 1), {});
        f[18] = (uint8_t)(tags.size() >> 8);
        f[19] = (uint8_t)tags.size();
        f.insert(f.end(), tags.begin(), tags.end());
        b.in(f);
        break;
      }
      case 2: {
        if (len < 2) break;
        size_t info = len - 2 > 1492 ? 1492 : len - 2;
        b.in(encode_session(kPhone, kAc, kSession, get16(p), p + 2, info));
        break;
      }
      default: {
        if (kind & 4) b.link.close(b.now, PPP_CLOSE_REQUESTED);
        b.now += (len ? p[0] : 1) * (Link::kSecond / 2);
        b.poll();
        break;
      }
    }
    if (b.wire.ends > 1) ++b.wire.bad;
  }
  // the link's own timers run out in the end: a minute of polls at its deadlines
  for (int i = 0; i < 200 && b.link.deadline() != ~0ull; ++i) {
    uint64_t d = b.link.deadline();
    if (d > b.now + 600 * Link::kSecond) break;
    if (d > b.now) b.now = d;
    b.poll();
  }
  return b.wire.bad;
}

}  // namespace fuzz_entry
