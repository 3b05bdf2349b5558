// A PPP-over-Ethernet link: discovery by RFC 2516, LCP by RFC 1661 (MRU and
// magic number asked, the peer's MRU within its range, the options PPPoE
// forbids refused), CHAP-MD5 by RFC 1994 preferred over PAP by RFC 1334, and
// IPCP by RFC 1332 asking the address and the DNS servers of RFC 1877.
#include "ppp_link.h"

#include <cstring>

#include "vx_ppp.h"

namespace ppp {

namespace {
const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Bytes opt16(uint16_t v) { return be16(v); }
}  // namespace

// ---- LCP ----
struct LcpOwner : Fsm::Owner {
  explicit LcpOwner(Link* l) : k(l) {}
  Link* k;
  // The callbacks of Fsm::Owner carry no time, so the link stores it here before it drives the
  // automaton; layer_up and other_code read it.
  uint64_t now = 0;

  Bytes request_options() override {
    std::vector<Option> o;
    if (k->ask_mru_) o.push_back({kOptMru, opt16(k->own_mru_)});
    if (k->ask_magic_) o.push_back({kOptMagic, be32(k->magic_)});
    return encode_options(o);
  }

  uint8_t check_request(const Bytes& data, bool no_nak, Bytes* reply) override {
    // Each option is accepted, put on the Nak list or put on the Reject list. The peer's MRU and
    // protocol are stored only when the whole request is acknowledged.
    std::vector<Option> opts, naks, rejs;
    if (!decode_options(data, &opts)) return kConfRej;  // unreadable: refuse it as it came
    // These hold when the peer leaves an option out: an MRU of 1492, and 0 for no authentication,
    // which lets layer_up go straight to auth_done.
    uint16_t mru = 1492, auth = 0;
    for (const Option& o : opts) {
      switch (o.type) {
        case kOptMru: {
          if (o.data.size() != 2) { rejs.push_back(o); break; }
          uint16_t v = get16(o.data.data());
          // A value outside the range is answered with the nearer limit: with a range of 1000 to
          // 1492, a request for 576 is answered with 1000.
          if (v < k->cfg_.mru_min || v > k->cfg_.mru_max)
            naks.push_back({kOptMru, opt16(v < k->cfg_.mru_min ? k->cfg_.mru_min : k->cfg_.mru_max)});
          else mru = v;
          break;
        }
        case kOptAuth: {
          if (o.data.size() < 2) { rejs.push_back(o); break; }
          uint16_t p = get16(o.data.data());
          bool chap_md5 = p == kProtoChap && o.data.size() == 3 && o.data[2] == kChapMd5;
          bool pap = p == kProtoPap && o.data.size() == 2;
          uint16_t pref = k->cfg_.auth_preferred, alt = k->cfg_.auth_alternate;
          bool is_pref = (pref == kProtoChap && chap_md5) || (pref == kProtoPap && pap);
          bool is_alt = (alt == kProtoChap && chap_md5) || (alt == kProtoPap && pap);
          // The alternative is accepted only once a Nak has gone out. With CHAP preferred and PAP
          // as alternative, the first request for PAP gets a Nak naming CHAP and raises auth_naks_
          // to 1; if the peer asks for PAP again, it is accepted.
          if (is_pref || (is_alt && k->auth_naks_ > 0)) {
            auth = p;
          } else {
            // ask for the preferred one first; after that, for the alternative
            uint16_t want = (k->auth_naks_ > 0 && alt) ? alt : pref;
            if (!want) { rejs.push_back(o); break; }
            Bytes d = opt16(want);
            if (want == kProtoChap) d.push_back(kChapMd5);
            naks.push_back({kOptAuth, d});
          }
          break;
        }
        case kOptMagic: {
          // Zero cannot serve as a magic number, so it is rejected like a wrong length.
          if (o.data.size() != 4 || get32(o.data.data()) == 0) { rejs.push_back(o); break; }
          // The peer's number equal to ours may mean that the line is looped back, so a different
          // one is suggested.
          if (k->ask_magic_ && get32(o.data.data()) == k->magic_) naks.push_back({kOptMagic, be32(k->new_magic())});
          break;
        }
        default:  // ACCM, PFC, ACFC, FCS alternatives, quality: not on PPPoE
          rejs.push_back(o);
          break;
      }
    }
    if (!naks.empty() && no_nak) rejs.insert(rejs.end(), naks.begin(), naks.end());
    // One answer carries either Rejects or Naks, and Rejects go first. Naks found beside them are
    // not sent and do not raise auth_naks_; the peer's next request brings them up again.
    if (!rejs.empty()) {
      *reply = encode_options(rejs);
      return kConfRej;
    }
    if (!naks.empty()) {
      for (const Option& o : naks)
        if (o.type == kOptAuth) ++k->auth_naks_;
      *reply = encode_options(naks);
      return kConfNak;
    }
    k->peer_mru_ = mru;
    k->auth_ = auth;
    return kConfAck;
  }

  void acked(const Bytes&) override {}
  bool nakked(const Bytes& data) override {
    std::vector<Option> opts;
    if (!decode_options(data, &opts)) return false;
    for (const Option& o : opts) {
      if (o.type == kOptMru && o.data.size() == 2) {
        uint16_t v = get16(o.data.data());
        // The peer can move our MRU only between the configured minimum and the configured value.
        // Another suggestion is ignored, and the next request repeats the present value.
        if (v >= k->cfg_.mru_min && v <= k->cfg_.mru) k->own_mru_ = v;
      } else if (o.type == kOptMagic) {
        // The peer's suggestion is not taken over; a number of our own is drawn, which differs
        // from the present one.
        k->magic_ = k->new_magic();
      }
    }
    return true;
  }
  bool rejected(const Bytes& data) override {
    std::vector<Option> opts;
    if (!decode_options(data, &opts)) return false;
    for (const Option& o : opts) {
      if (o.type == kOptMru) k->ask_mru_ = false;
      // From here on the echoes carry 0 as magic number and check_request no longer compares the
      // peer's with ours.
      if (o.type == kOptMagic) k->ask_magic_ = false;
    }
    return true;
  }
  void layer_up() override {
    k->unanswered_ = 0;
    // An interval of 0 turns the echoes off, as ~0 is a time that poll does not reach.
    k->echo_at_ = k->cfg_.echo_interval_s ? now + k->cfg_.echo_interval_s * Link::kSecond : ~0ull;
    if (k->auth_) k->start_auth(now);
    else k->auth_done(now);
  }
  // Everything that rests on an open LCP is undone here: echoes, the PAP timer, the authentication
  // and IPCP. When LCP opens again, the peer's demand for authentication is met anew.
  void layer_down() override {
    k->echo_at_ = ~0ull;
    k->timer_ = ~0ull;
    k->authenticated_ = false;
    k->ipcp_.down();
  }
  // cause_ has to be set before LCP is closed, since this callback may come much later, after the
  // Terminate-Ack or the last timeout.
  void layer_finished() override { k->finish(k->cause_, true); }
  void send(uint8_t code, uint8_t id, const Bytes& data) override { k->send_control(kProtoLcp, code, id, data); }
  bool other_code(const Control& p) override {
    bool opened = k->lcp_.state() == FsmState::Opened;
    switch (p.code) {
      case kProtoRej:
        // the peer refusing IPCP leaves nothing to carry
        if (p.data.size() >= 2 && get16(p.data.data()) == kProtoIpcp && opened) k->lcp_.close(now);
        return true;
      case kEchoReq:
        if (opened) {
          // The reply puts our magic number in place of the peer's first four bytes and returns
          // the rest unchanged.
          Bytes d = be32(k->ask_magic_ ? k->magic_ : 0);
          if (p.data.size() > 4) d.insert(d.end(), p.data.begin() + 4, p.data.end());
          send(kEchoRep, p.id, d);
        }
        return true;
      case kEchoRep:
        if (opened) k->unanswered_ = 0;
        return true;
      case kDiscardReq: return true;
      default: return false;
    }
  }
};

// ---- IPCP ----
struct IpcpOwner : Fsm::Owner {
  explicit IpcpOwner(Link* l) : k(l) {}
  Link* k;
  uint64_t now = 0;

  Bytes request_options() override {
    std::vector<Option> o;
    if (k->ask_ip_) o.push_back({kOptIpAddress, be32(k->ip_)});
    if (k->ask_dns1_) o.push_back({kOptDns1, be32(k->dns1_)});
    if (k->ask_dns2_) o.push_back({kOptDns2, be32(k->dns2_)});
    return encode_options(o);
  }
  // The verdict is Ack or Reject, never Nak, so the limit on Naks has no bearing here. A request
  // without an address is accepted and leaves the peer's address at 0.
  uint8_t check_request(const Bytes& data, bool, Bytes* reply) override {
    std::vector<Option> opts, rejs;
    if (!decode_options(data, &opts)) return kConfRej;
    uint32_t peer = 0;
    for (const Option& o : opts) {
      // the peer's own address is taken as it gives it; we have none to offer
      if (o.type == kOptIpAddress && o.data.size() == 4 && get32(o.data.data()) != 0) peer = get32(o.data.data());
      else rejs.push_back(o);  // VJ compression is off on PPPoE; DNS is not ours to give
    }
    if (!rejs.empty()) {
      *reply = encode_options(rejs);
      return kConfRej;
    }
    k->peer_ip_ = peer;
    k->remote_acked_ = data;
    return kConfAck;
  }
  void acked(const Bytes& data) override { k->local_acked_ = data; }
  bool nakked(const Bytes& data) override {
    std::vector<Option> opts;
    if (!decode_options(data, &opts)) return false;
    for (const Option& o : opts) {
      // The values the peer names are adopted and go into the next request, which the peer can
      // then acknowledge. Options of another length than four bytes are passed over.
      if (o.data.size() != 4) continue;
      uint32_t v = get32(o.data.data());
      if (o.type == kOptIpAddress) k->ip_ = v;
      else if (o.type == kOptDns1) k->dns1_ = v;
      else if (o.type == kOptDns2) k->dns2_ = v;
    }
    return true;
  }
  bool rejected(const Bytes& data) override {
    std::vector<Option> opts;
    if (!decode_options(data, &opts)) return false;
    for (const Option& o : opts) {
      if (o.type == kOptIpAddress) k->ask_ip_ = false;
      else if (o.type == kOptDns1) k->ask_dns1_ = false;
      else if (o.type == kOptDns2) k->ask_dns2_ = false;
    }
    return true;
  }
  void layer_up() override {
    // The MTU follows the peer's MRU up to 1492: 1400 gives 1400, 1500 gives 1492.
    uint16_t mtu = k->peer_mru_ < 1492 ? k->peer_mru_ : 1492;
    k->ev_->network_up(k->local_acked_, k->remote_acked_, mtu);
  }
  void layer_down() override { k->ev_->network_down(); }
  void layer_finished() override {
    // IPCP could not be agreed: nothing to carry, so the link goes
    k->lcp_owner_->now = now;
    k->lcp_.close(now);
  }
  void send(uint8_t code, uint8_t id, const Bytes& data) override { k->send_control(kProtoIpcp, code, id, data); }
};

// ---- the link ----
Link::Link(const LinkConfig& config, LinkEvents* events)
    : cfg_(config),
      ev_(events),
      rng_(config.seed),
      lcp_owner_(new LcpOwner(this)),
      ipcp_owner_(new IpcpOwner(this)),
      lcp_(lcp_owner_),
      ipcp_(ipcp_owner_) {
  own_mru_ = cfg_.mru;
  // The draws from the seeded generator have a fixed order, Host-Uniq first and then the magic
  // number; another order gives other values for the same seed.
  uint32_t u = (uint32_t)rng_();
  host_uniq_ = be32(u);
  magic_ = new_magic();
  ask_dns1_ = ask_dns2_ = cfg_.want_dns;
}

Link::~Link() {
  delete lcp_owner_;
  delete ipcp_owner_;
}

FsmState Link::lcp_state() const { return lcp_.state(); }
FsmState Link::ipcp_state() const { return ipcp_.state(); }

uint32_t Link::new_magic() {
  // A lower limit of 0 is raised to 1 because zero is no valid magic number, and an upper limit
  // below the lower one is raised to it.
  uint32_t lo = cfg_.magic_min ? cfg_.magic_min : 1, hi = cfg_.magic_max >= lo ? cfg_.magic_max : lo;
  std::uniform_int_distribution<uint32_t> d(lo, hi);
  uint32_t m;
  do m = d(rng_);
  while (m == magic_);
  return m;
}

void Link::open(uint64_t now, uint64_t start) {
  if (phase_ != Phase::Idle) return;
  phase_ = Phase::Discovery;
  tries_ = 0;
  wait_ns_ = kDiscoveryFirstNs;
  lcp_owner_->now = now;
  // LCP goes to Starting now and sends nothing yet; the lcp_.up call on the PADS then sends the
  // first Configure-Request.
  lcp_.open(now);
  if (start > now) {
    timer_ = start;  // held off: the first PADI goes when the timer runs out
    // The -1 tells poll that no PADI has gone out yet, so the first one does not double the wait.
    tries_ = -1;
    return;
  }
  send_padi();
  timer_ = now + wait_ns_;
}

void Link::send_padi() {
  std::vector<Tag> tags{{kTagServiceName, Bytes(cfg_.service_name.begin(), cfg_.service_name.end())},
                        {kTagHostUniq, host_uniq_}};
  ev_->send_frame(encode_discovery(kBroadcast, cfg_.own_mac, kPadi, 0, tags));
}

void Link::send_padr() {
  std::vector<Tag> tags{{kTagServiceName, Bytes(cfg_.service_name.begin(), cfg_.service_name.end())},
                        {kTagHostUniq, host_uniq_}};
  // The cookie and the relay tag go back as the PADO brought them, and only if it had them.
  if (have_cookie_) tags.push_back({kTagAcCookie, cookie_});
  if (have_relay_) tags.push_back({kTagRelaySessionId, relay_});
  ev_->send_frame(encode_discovery(ac_, cfg_.own_mac, kPadr, 0, tags));
}

void Link::send_padt() {
  ev_->send_frame(encode_discovery(ac_, cfg_.own_mac, kPadt, session_, {}));
}

void Link::send_ppp(uint16_t protocol, const Bytes& info) {
  // The automata may still send when there is no session; such packets are dropped here.
  if (phase_ != Phase::Session) return;
  ev_->send_frame(encode_session(ac_, cfg_.own_mac, session_, protocol, info.data(), info.size()));
}

void Link::send_control(uint16_t protocol, uint8_t code, uint8_t id, Bytes data) {
  // a reject quotes what it refuses only as far as the peer's MRU takes it
  size_t room = peer_mru_ > 4 ? (size_t)peer_mru_ - 4 : 0;
  if ((code == kCodeRej || (protocol == kProtoLcp && code == kProtoRej)) && data.size() > room) data.resize(room);
  send_ppp(protocol, encode_control(code, id, data));
}

void Link::finish(int cause, bool padt) {
  // The end may be reached by several paths, and this check lets ended() be reported once. The
  // phase changes before the callback, so nothing more goes out through send_ppp.
  if (phase_ == Phase::Ended) return;
  bool had_session = phase_ == Phase::Session;
  if (had_session && padt) send_padt();
  phase_ = Phase::Ended;
  timer_ = echo_at_ = ~0ull;
  ev_->ended(cause);
}

void Link::close(uint64_t now, int cause) {
  // Kept for layer_finished, which passes it to finish once LCP has ended.
  cause_ = cause;
  lcp_owner_->now = ipcp_owner_->now = now;
  if (phase_ == Phase::Idle) {
    phase_ = Phase::Ended;
    ev_->ended(cause);
    return;
  }
  if (phase_ != Phase::Session) {  // no session yet: nothing to tell the peer
    finish(cause, false);
    return;
  }
  lcp_.close(now);  // Terminate-Request; the PADT follows when LCP has finished
}

void Link::frame_in(const uint8_t* frame, size_t length, uint64_t now) {
  PppoeFrame f;
  if (phase_ == Phase::Idle || phase_ == Phase::Ended) return;
  if (!decode_pppoe(frame, length, &f)) return;
  if (std::memcmp(f.dst, cfg_.own_mac, 6) != 0) return;  // another station's
  lcp_owner_->now = ipcp_owner_->now = now;
  if (f.ethertype == kEtherDiscovery) on_discovery(f, now);
  else on_session(f, now);
}

void Link::on_discovery(const PppoeFrame& f, uint64_t now) {
  const Tag* uniq = find_tag(f.tags, kTagHostUniq);
  // Broadcast discovery is shared with other clients, so PADO and PADS count only when they return
  // our Host-Uniq tag.
  bool ours = uniq && uniq->value == host_uniq_;
  bool error = find_tag(f.tags, kTagServiceNameError) || find_tag(f.tags, kTagAcSystemError) ||
               find_tag(f.tags, kTagGenericError);
  if (f.code == kPado && phase_ == Phase::Discovery && ours && !error && find_tag(f.tags, kTagAcName)) {
    std::memcpy(ac_, f.src, 6);
    const Tag* c = find_tag(f.tags, kTagAcCookie);
    have_cookie_ = c != nullptr;
    cookie_ = c ? c->value : Bytes{};
    const Tag* r = find_tag(f.tags, kTagRelaySessionId);
    have_relay_ = r != nullptr;
    relay_ = r ? r->value : Bytes{};
    phase_ = Phase::Requesting;
    padi_wait_ns_ = wait_ns_;  // where the PADIs' back-off stood, should the request be refused
    // The PADR sent below counts as the first try, so kPadrTries is the total number of requests.
    tries_ = 1;
    wait_ns_ = kDiscoveryFirstNs;
    send_padr();
    timer_ = now + wait_ns_;
  } else if (f.code == kPads && phase_ == Phase::Requesting && ours && std::memcmp(f.src, ac_, 6) == 0) {
    if (error || f.session == 0) {
      // refused: the offer counts as no answer to the PADI, so the next one
      // waits out the discovery back-off where it stood and doubles it; a
      // concentrator that refuses every session is not asked again at once
      phase_ = Phase::Discovery;
      tries_ = 0;
      wait_ns_ = padi_wait_ns_;
      timer_ = now + wait_ns_;
      return;
    }
    session_ = f.session;
    // The phase has to be Session before lcp_.up, or send_ppp would drop the first
    // Configure-Request. session_up comes first too, so the listener knows the session before that
    // frame.
    phase_ = Phase::Session;
    timer_ = ~0ull;
    ev_->session_up(session_, ac_);
    lcp_.up(now);
  } else if (f.code == kPadt && phase_ == Phase::Session && f.session == session_ &&
             std::memcmp(f.src, ac_, 6) == 0) {
    // The session is already gone at the peer, so LCP is taken down without a Terminate-Request
    // and no PADT is returned.
    lcp_.down();
    finish(cause_, false);
  }
}

void Link::on_session(const PppoeFrame& f, uint64_t now) {
  if (phase_ != Phase::Session || f.session != session_ || std::memcmp(f.src, ac_, 6) != 0 || f.code != 0) return;
  Control c;
  switch (f.protocol) {
    case kProtoLcp:
      if (decode_control(f.info, &c)) lcp_.receive(c, now);
      return;
    case kProtoPap:
    case kProtoChap:
      if (lcp_.state() == FsmState::Opened) on_auth(f.protocol, f.info, now);
      return;
    case kProtoIpcp:
      // IPCP packets that arrive before authentication is done are dropped without an answer; the
      // peer's restart timer will repeat them.
      if (authenticated_ && decode_control(f.info, &c)) ipcp_.receive(c, now);
      return;
    case kProtoIp:
      if (ipcp_.state() == FsmState::Opened) ev_->ip_in(f.info.data(), f.info.size());
      return;
    default:
      // An unknown protocol is answered with a Protocol-Reject only while LCP is open; otherwise
      // it is dropped. The data is the protocol number followed by the refused packet, which
      // send_control may shorten.
      if (lcp_.state() == FsmState::Opened) {
        Bytes d = be16(f.protocol);
        d.insert(d.end(), f.info.begin(), f.info.end());
        send_control(kProtoLcp, kProtoRej, ++echo_id_, d);
      }
      return;
  }
}

void Link::start_auth(uint64_t now) {
  // A Success or Failure counts only after a challenge answered in this round, not in an earlier
  // one.
  chap_answered_ = false;
  if (auth_ == kProtoPap) {
    pap_tries_ = 0;
    send_pap(now);
  }
  // CHAP waits for the peer's challenge
}

void Link::send_pap(uint64_t now) {
  // each of the two stands behind a length byte: a longer one cannot be sent
  if (cfg_.pap_name.size() > 255 || cfg_.pap_secret.size() > 255) {
    timer_ = ~0ull;
    auth_failed(now);
    return;
  }
  Bytes d;
  d.push_back((uint8_t)cfg_.pap_name.size());
  d.insert(d.end(), cfg_.pap_name.begin(), cfg_.pap_name.end());
  d.push_back((uint8_t)cfg_.pap_secret.size());
  d.insert(d.end(), cfg_.pap_secret.begin(), cfg_.pap_secret.end());
  ++pap_tries_;
  // Each try has a new identifier, and on_auth accepts only an answer to the latest one.
  send_ppp(kProtoPap, encode_control(1, ++pap_id_, d));
  timer_ = now + Fsm::kRestartNs;
}

void Link::on_auth(uint16_t protocol, const Bytes& info, uint64_t now) {
  if (protocol != auth_ || info.size() < 4) return;
  // The length field counts the four header bytes, and what lies beyond it is padding: 46 bytes
  // received with a length of 20 give a body of 16.
  size_t len = get16(info.data() + 2);
  if (len < 4 || len > info.size()) return;
  uint8_t code = info[0], id = info[1];
  Bytes body(info.begin() + 4, info.begin() + (long)len);
  if (protocol == kProtoChap) {
    if (code == 1) {  // Challenge: value-size, value, name
      // The value must not be empty and must lie within the body: a size byte of 16 needs a body
      // of at least 17 bytes.
      if (body.empty() || (size_t)body[0] + 1 > body.size() || body[0] == 0) return;
      // a user name too long for the answer to reach the peer in one packet
      if (4 + 1 + 16 + cfg_.chap_name.size() > peer_mru_) {
        auth_failed(now);
        return;
      }
      Bytes challenge(body.begin() + 1, body.begin() + 1 + body[0]);
      Bytes value = chap_md5_response(id, cfg_.chap_secret, challenge);
      Bytes d;
      d.push_back((uint8_t)value.size());
      d.insert(d.end(), value.begin(), value.end());
      d.insert(d.end(), cfg_.chap_name.begin(), cfg_.chap_name.end());
      chap_answered_ = true;
      chap_last_id_ = id;
      send_ppp(kProtoChap, encode_control(2, id, d));
    } else if (code == 3 && chap_answered_ && id == chap_last_id_) {
      // The peer may challenge again while the link runs. Each challenge is answered, but a later
      // Success must not start IPCP a second time; a later Failure does close the link.
      if (!authenticated_) auth_done(now);
    } else if (code == 4 && chap_answered_ && id == chap_last_id_) {
      auth_failed(now);
    }
    return;
  }
  if (id != pap_id_ || authenticated_) return;
  if (code == 2) {
    timer_ = ~0ull;
    auth_done(now);
  } else if (code == 3) {
    timer_ = ~0ull;
    auth_failed(now);
  }
}

void Link::auth_done(uint64_t now) {
  authenticated_ = true;
  ipcp_owner_->now = now;
  // open takes IPCP from Initial to Starting, and up then sends its request. After a renegotiation
  // of LCP, IPCP is already in Starting, so open does nothing and up does the work.
  ipcp_.open(now);
  ipcp_.up(now);
}

void Link::auth_failed(uint64_t now) {
  // Set before the close, as layer_finished reports whatever cause_ holds.
  cause_ = PPP_CLOSE_AUTH_FAILURE;
  lcp_.close(now);
}

void Link::poll(uint64_t now) {
  lcp_owner_->now = ipcp_owner_->now = now;
  if (phase_ == Phase::Idle || phase_ == Phase::Ended) return;
  if (timer_ <= now) {
    timer_ = ~0ull;
    if (phase_ == Phase::Discovery) {
      // The wait doubles before each repeated PADI, up to the limit. With a first wait of W the
      // PADIs go at 0, 2W after the second, and so on: the gaps are W, 2W, 4W. A held-off start
      // has the same gaps, counted from its first PADI.
      if (tries_ >= 0) wait_ns_ = wait_ns_ * 2 > kDiscoveryMaxNs ? kDiscoveryMaxNs : wait_ns_ * 2;
      tries_ = tries_ < 0 ? 0 : tries_ + 1;
      send_padi();
      timer_ = now + wait_ns_;
    } else if (phase_ == Phase::Requesting) {
      if (tries_ >= kPadrTries) {
        // no answer to the request: as with a refusal, the next PADI waits
        // out the discovery back-off where it stood and doubles it
        phase_ = Phase::Discovery;
        tries_ = 0;
        wait_ns_ = padi_wait_ns_;
      } else {
        ++tries_;
        wait_ns_ *= 2;
        send_padr();
      }
      timer_ = now + wait_ns_;
    } else if (phase_ == Phase::Session && auth_ == kProtoPap && !authenticated_) {
      if (pap_tries_ >= kPapTries) lcp_.close(now);  // the peer never answered: a link failure
      else send_pap(now);
    }
  }
  if (phase_ != Phase::Session) return;
  if (echo_at_ <= now) {
    // With an interval of 10 s and a limit of 3, a silent peer gets echoes 10, 20 and 30 s after
    // LCP opened, and the link ends at 40 s. An Echo-Reply sets the count back to 0.
    if (unanswered_ >= cfg_.echo_max_unanswered) {
      // the peer is gone: no use asking it to terminate
      echo_at_ = ~0ull;
      cause_ = PPP_CLOSE_LINK_FAILURE;
      lcp_.down();
      finish(cause_, true);
      return;
    }
    ++unanswered_;
    send_ppp(kProtoLcp, encode_control(kEchoReq, ++echo_id_, be32(ask_magic_ ? magic_ : 0)));
    echo_at_ = now + cfg_.echo_interval_s * kSecond;
  }
  lcp_.poll(now);
  // lcp_.poll may have ended the link through layer_finished, so the phase is checked again before
  // IPCP runs.
  if (phase_ == Phase::Session) ipcp_.poll(now);
}

// The earliest of the four timers, which is when poll has to be called next; ~0 means that none is
// running.
uint64_t Link::deadline() const {
  if (phase_ == Phase::Idle || phase_ == Phase::Ended) return ~0ull;
  uint64_t d = timer_;
  if (echo_at_ < d) d = echo_at_;
  if (lcp_.deadline() < d) d = lcp_.deadline();
  if (ipcp_.deadline() < d) d = ipcp_.deadline();
  return d;
}

bool Link::ip_out(const uint8_t* packet, size_t length) {
  // IPCP opens only after LCP and authentication and goes down with LCP, so its state covers them
  // as well.
  if (phase_ != Phase::Session || ipcp_.state() != FsmState::Opened || length + 2 > peer_mru_) return false;
  ev_->send_frame(encode_session(ac_, cfg_.own_mac, session_, kProtoIp, packet, length));
  return true;
}

}  // namespace ppp
