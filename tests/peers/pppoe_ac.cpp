// The access concentrator of the PPPoE tests: PPPoE discovery and sessions
// (RFC 2516) on one interface over AF_PACKET, with LCP (RFC 1661), CHAP-MD5
// (RFC 1994) or PAP (RFC 1334) as the authenticator, IPCP (RFC 1332) with
// the DNS options of RFC 1877, and ICMP echo to its own address over the
// session. It writes one line to stdout for every frame it receives or
// sends and for every step of a session; the secret is never written.
//
//   peer_pppoe_ac --if IF [--ac-name NAME] [--service NAME] --user NAME
//                 [--secret-file FILE]       (else env PPPOE_AC_SECRET)
//                 [--auth chap|chap-then-pap|pap|pap-only]
//                 [--local A] [--peer A] [--dns1 A] [--dns2 A]
//                 [--first-session N] [--cookie] [--silent] [--refuse-session]
//                 [--no-echo-reply] [--restart-ms N] [--control FIFO]
//
// Controls, one a line, written to the FIFO: "padt" (end the session with a
// PADT), "terminate" (LCP Terminate-Request, then PADT on its Ack),
// "echo off" / "echo on" (answer LCP Echo-Requests or not), "echo-request"
// (send one to the client), "state" (print the session's state).
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <nettle/md5.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kDiscovery = 0x8863;
constexpr uint16_t kSession = 0x8864;
constexpr uint8_t kPADI = 0x09, kPADO = 0x07, kPADR = 0x19, kPADS = 0x65, kPADT = 0xA7;
constexpr uint16_t kTagEnd = 0x0000, kTagService = 0x0101, kTagAcName = 0x0102, kTagHostUniq = 0x0103,
                   kTagCookie = 0x0104, kTagRelay = 0x0110, kTagServiceError = 0x0201,
                   kTagSystemError = 0x0202;
constexpr uint16_t kLCP = 0xC021, kPAP = 0xC023, kCHAP = 0xC223, kIPCP = 0x8021, kIP = 0x0021;
// kMaxConfigure counts every sending of one request, the first included: at 3000 ms apart, ten
// sendings give up after 30 seconds. kMaxFailure is the number of unusable authentication
// proposals at which the session is ended.
constexpr int kMaxConfigure = 10, kMaxFailure = 5;

// Set by the signal handler and read by the main loop, hence the type.
volatile sig_atomic_t g_stop = 0;

// Flushed after each line, so a reader on a pipe sees an event when it happens.
void say(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stdout, fmt, ap);
  va_end(ap);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string mac_text(const uint8_t* m) {
  char b[18];
  std::snprintf(b, sizeof b, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return b;
}
// Takes the address in host order, as parse_ip and get32 give it.
std::string ip_text(uint32_t a) {
  char b[16];
  std::snprintf(b, sizeof b, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  return b;
}
uint32_t get32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
void put16(Bytes& b, uint16_t v) { b.push_back((uint8_t)(v >> 8)); b.push_back((uint8_t)v); }
void put32(Bytes& b, uint32_t v) { put16(b, (uint16_t)(v >> 16)); put16(b, (uint16_t)v); }

// IPCP shares the names of LCP for codes 1 to 7 only, so an IPCP code 9 is "?" and not an
// Echo-Request. Entry 0 fills the gap, since codes start at 1.
const char* code_name(uint16_t proto, uint8_t code) {
  static const char* lcp[] = {"?", "Configure-Request", "Configure-Ack", "Configure-Nak", "Configure-Reject",
                              "Terminate-Request", "Terminate-Ack", "Code-Reject", "Protocol-Reject",
                              "Echo-Request", "Echo-Reply", "Discard-Request"};
  if (proto == kCHAP) {
    static const char* c[] = {"?", "Challenge", "Response", "Success", "Failure"};
    return code <= 4 ? c[code] : "?";
  }
  if (proto == kPAP) {
    static const char* c[] = {"?", "Authenticate-Request", "Authenticate-Ack", "Authenticate-Nak"};
    return code <= 3 ? c[code] : "?";
  }
  if (proto == kIPCP && code > 7) return "?";
  return code <= 11 ? lcp[code] : "?";
}
const char* proto_name(uint16_t proto) {
  switch (proto) {
    case kLCP: return "LCP";
    case kPAP: return "PAP";
    case kCHAP: return "CHAP";
    case kIPCP: return "IPCP";
    default: return "proto";
  }
}

// Leaves *out alone on failure and stores host order on success.
bool parse_ip(const char* t, uint32_t* out) {
  in_addr a{};
  if (!t || ::inet_pton(AF_INET, t, &a) != 1) return false;
  *out = ntohl(a.s_addr);
  return true;
}

// The caller must zero the checksum field first, or the old value enters the sum. An odd last byte
// counts as the high half of a word. Carries are folded back in: 0x1FFFE becomes 0xFFFE + 1 =
// 0xFFFF.
uint16_t ip_checksum(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i + 1 < n; i += 2) s += get16(p + i);
  if (n & 1) s += (uint32_t)p[n - 1] << 8;
  while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
  return (uint16_t)~s;
}

struct Config {
  std::string ifname, ac_name = "pppoe-ac", service, user, secret, control;
  // "chap" and "pap-only" insist on their protocol. "chap-then-pap" starts with CHAP and gives way
  // to PAP when the client asks for it, and "pap" starts with PAP and gives way to CHAP.
  std::string auth = "chap";  // chap, chap-then-pap, pap, pap-only
  // In host order. A DNS address given as zero is not served: ipcp rejects that option.
  uint32_t local = 0x0A400001, peer = 0x0A400002, dns1 = 0x0A400035, dns2 = 0x0A400036;
  uint16_t first_session = 1;
  bool cookie = false, silent = false, refuse_session = false, echo_reply = true;
  int restart_ms = 3000;
};

// One option of a configure packet.
struct Opt {
  uint8_t type;
  Bytes data;
};

// Splits configure options; false when a length runs past the end or is short.
bool parse_opts(const uint8_t* p, size_t n, std::vector<Opt>* out) {
  // The length byte of an option counts its own two header bytes, so 01 04 05 D4 is type 1 with
  // the two data bytes 05 D4, an MRU of 1492. A length below 2 must fail, since 0 would never move
  // i forward.
  size_t i = 0;
  while (i < n) {
    if (i + 2 > n || p[i + 1] < 2 || i + p[i + 1] > n) return false;
    // Options before a bad one are already in the list when false is returned; the callers then
    // drop the whole packet.
    out->push_back({p[i], Bytes(p + i + 2, p + i + p[i + 1])});
    i += p[i + 1];
  }
  return true;
}
// The reverse of parse_opts. The length is one byte, so an option can hold at most 253 bytes of
// data.
void put_opts(Bytes& b, const std::vector<Opt>& opts) {
  for (auto& o : opts) {
    b.push_back(o.type);
    b.push_back((uint8_t)(o.data.size() + 2));
    b.insert(b.end(), o.data.begin(), o.data.end());
  }
}
Bytes u32_bytes(uint32_t v) { Bytes b; put32(b, v); return b; }
Bytes u16_bytes(uint16_t v) { Bytes b; put16(b, v); return b; }

// A session goes from Lcp to Open in this order. It falls back to Lcp or Network when the client
// negotiates again, and Terminating waits for the end. None means that there is no session.
enum class Phase { None, Lcp, Auth, Network, Open, Terminating };
const char* phase_name(Phase p) {
  switch (p) {
    case Phase::None: return "discovery";
    case Phase::Lcp: return "lcp";
    case Phase::Auth: return "auth";
    case Phase::Network: return "ipcp";
    case Phase::Open: return "open";
    case Phase::Terminating: return "terminating";
  }
  return "?";
}

// Serves one session at a time from a single thread. run reads a frame, frame checks it and hands
// it to discovery or to the handler of its protocol, and the handlers answer and move s_.phase on.
// Every sender takes the peer and session number from s_, so s_ must be filled before sending and
// cleared after. At most one request of ours is outstanding; arm stores it, timers repeats it and
// disarm drops it.
class Concentrator {
 public:
  // The echo setting is copied because the controls change it while running.
  explicit Concentrator(const Config& c) : cfg_(c), next_session_(c.first_session), echo_reply_(c.echo_reply) {}

  // Must succeed before run. The control FIFO is made last, after the socket is bound.
  bool open() {
    fd_ = ::socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (fd_ < 0) { say("error AF_PACKET socket: %s", std::strerror(errno)); return false; }
    ifindex_ = (int)::if_nametoindex(cfg_.ifname.c_str());
    if (!ifindex_) { say("error no interface %s", cfg_.ifname.c_str()); return false; }
    // Binding with the interface index limits the socket to that one interface.
    sockaddr_ll sll{};
    sll.sll_family = AF_PACKET;
    sll.sll_protocol = htons(ETH_P_ALL);
    sll.sll_ifindex = ifindex_;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) {
      say("error bind %s: %s", cfg_.ifname.c_str(), std::strerror(errno));
      return false;
    }
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", cfg_.ifname.c_str());
    if (::ioctl(fd_, SIOCGIFHWADDR, &ifr) != 0) { say("error SIOCGIFHWADDR: %s", std::strerror(errno)); return false; }
    std::memcpy(mac_, ifr.ifr_hwaddr.sa_data, 6);
    // The key is new in each run, so a cookie from an earlier run does not match.
    if (::getrandom(cookie_key_, sizeof cookie_key_, 0) != (ssize_t)sizeof cookie_key_) return false;
    if (::getrandom(&magic_, sizeof magic_, 0) != (ssize_t)sizeof magic_) return false;
    // Zero stands for "no magic number" in LCP and must not be offered as one.
    if (!magic_) magic_ = 0x5A5A5A5A;
    // Whatever already has that name is removed first, since mkfifo fails on an existing path.
    if (!cfg_.control.empty()) {
      ::unlink(cfg_.control.c_str());
      if (::mkfifo(cfg_.control.c_str(), 0600) != 0) { say("error mkfifo %s", cfg_.control.c_str()); return false; }
      // read and write, so that the FIFO never reads end-of-file between writers
      ctl_ = ::open(cfg_.control.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (ctl_ < 0) { say("error open %s", cfg_.control.c_str()); return false; }
    }
    return true;
  }

  int run() {
    say("ready if %s mac %s ac-name %s auth %s", cfg_.ifname.c_str(), mac_text(mac_).c_str(), cfg_.ac_name.c_str(),
        cfg_.auth.c_str());
    uint8_t buf[2048];
    while (!g_stop) {
      // Without a FIFO only the first entry is given to poll.
      pollfd p[2] = {{fd_, POLLIN, 0}, {ctl_, POLLIN, 0}};
      // The 50 ms limit lets timers and g_stop be looked at when no frame arrives.
      int n = ::poll(p, ctl_ >= 0 ? 2 : 1, 50);
      // An interrupted poll is normal, as a signal sets g_stop. Any other error ends the program
      // with status 3.
      if (n < 0 && errno != EINTR) return 3;
      if (n > 0 && (p[0].revents & POLLIN)) {
        sockaddr_ll from{};
        socklen_t fl = sizeof from;
        ssize_t r = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
        // 20 bytes are the Ethernet header (14) and the PPPoE header (6), so frame can read both
        // without further checks. A packet socket for all protocols also sees the frames this
        // program sends, and those are skipped.
        if (r >= 20 && from.sll_pkttype != PACKET_OUTGOING) frame(buf, (size_t)r);
      }
      if (n > 0 && ctl_ >= 0 && (p[1].revents & POLLIN)) control();
      // Runs after the input, so an Ack that has just arrived stops the repeat of its request.
      timers();
    }
    say("stopped");
    return 0;
  }

 private:
  // ---- output ----
  void send_eth(const uint8_t* dst, uint16_t type, const Bytes& payload) {
    Bytes f(dst, dst + 6);
    f.insert(f.end(), mac_, mac_ + 6);
    put16(f, type);
    f.insert(f.end(), payload.begin(), payload.end());
    // Ethernet frames have at least 60 bytes before the check sequence. The padding is not part of
    // the PPPoE length, so the receiver can tell it from data.
    if (f.size() < 60) f.resize(60, 0);
    if (::send(fd_, f.data(), f.size(), 0) != (ssize_t)f.size()) say("error send: %s", std::strerror(errno));
  }
  void send_discovery(const uint8_t* dst, uint8_t code, uint16_t session, const Bytes& tags) {
    // 0x11 is version 1 and type 1; frame refuses any other value.
    Bytes p = {0x11, code};
    put16(p, session);
    put16(p, (uint16_t)tags.size());
    p.insert(p.end(), tags.begin(), tags.end());
    send_eth(dst, kDiscovery, p);
  }
  void send_ppp(uint16_t proto, const Bytes& body) {
    Bytes p = {0x11, 0x00};
    put16(p, s_.id);
    // The PPPoE length includes the two bytes of the protocol number: a body of 10 bytes gives 12.
    put16(p, (uint16_t)(body.size() + 2));
    put16(p, proto);
    p.insert(p.end(), body.begin(), body.end());
    send_eth(s_.client, kSession, p);
  }
  // A control packet: code, identifier, length, data.
  void send_ctl(uint16_t proto, uint8_t code, uint8_t id, const Bytes& data, const char* detail = "") {
    Bytes b = {code, id};
    // The length includes the four header bytes, so a packet without data has length 4.
    put16(b, (uint16_t)(data.size() + 4));
    b.insert(b.end(), data.begin(), data.end());
    // The detail goes only to the log line, not into the packet.
    say("tx %s %s id %u session 0x%04x%s", proto_name(proto), code_name(proto, code), id, s_.id, detail);
    send_ppp(proto, b);
  }
  static void tag(Bytes& b, uint16_t type, const Bytes& v) {
    put16(b, type);
    put16(b, (uint16_t)v.size());
    b.insert(b.end(), v.begin(), v.end());
  }
  static void tag(Bytes& b, uint16_t type, const std::string& v) { tag(b, type, Bytes(v.begin(), v.end())); }

  // ---- input ----
  void frame(const uint8_t* f, size_t n) {
    uint16_t type = get16(f + 12);
    if (type != kDiscovery && type != kSession) return;
    const uint8_t* dst = f;
    const uint8_t* src = f + 6;
    const uint8_t* h = f + 14;
    if (h[0] != 0x11) { say("rx bad version/type 0x%02x from %s", h[0], mac_text(src).c_str()); return; }
    uint16_t session = get16(h + 2), len = get16(h + 4);
    // A length beyond the received bytes is refused, and bytes past the length are padding: in a
    // 60-byte frame with length 30, the last 10 are ignored.
    if (20u + len > n) { say("rx bad length %u from %s", len, mac_text(src).c_str()); return; }
    const uint8_t* body = h + 6;
    // Broadcast is let in because a PADI is sent that way; discovery uses to_us to ignore a PADR
    // or PADT that was broadcast.
    bool to_us = std::memcmp(dst, mac_, 6) == 0;
    static const uint8_t kAll[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    if (!to_us && std::memcmp(dst, kAll, 6) != 0) {
      // seen on the wire, sent to another (or to no) concentrator
      say("rx %s code 0x%02x session 0x%04x for %s, not ours", type == kDiscovery ? "discovery" : "session", h[1],
          session, mac_text(dst).c_str());
      return;
    }
    if (type == kDiscovery) {
      discovery(h[1], session, src, to_us, body, len);
      return;
    }
    if (h[1] != 0x00) { say("rx bad session code 0x%02x", h[1]); return; }
    if (len < 2) { say("rx short session frame session 0x%04x", session); return; }
    uint16_t proto = get16(body);
    // A session is recognised by its number and the client's MAC address together. Number 0 means
    // there is none and never matches.
    bool known = s_.id && session == s_.id && std::memcmp(src, s_.client, 6) == 0;
    if (proto == kLCP || proto == kPAP || proto == kCHAP || proto == kIPCP) {
      // Two bytes of protocol number and four of control header are needed before the inner length
      // can be read.
      if (len < 6) { say("rx short %s packet session 0x%04x", proto_name(proto), session); return; }
      const uint8_t* c = body + 2;
      uint16_t clen = get16(c + 2);
      // The control packet has a length of its own, which must fit into the PPPoE payload.
      // Anything after it is padding and does not reach the handlers.
      if (clen < 4 || clen > len - 2) { say("rx bad %s length %u session 0x%04x", proto_name(proto), clen, session); return; }
      say("rx %s %s id %u session 0x%04x", proto_name(proto), code_name(proto, c[0]), c[1], session);
      if (!known) {
        say("session 0x%04x unknown from %s", session, mac_text(src).c_str());
        // a stray Terminate-Request is answered, so that the sender can finish
        if (proto == kLCP && c[0] == 5) {
          // send_ctl takes its destination from s_, so a temporary session with the stranger's
          // number and address stands in for one reply. The real session is put back at once, with
          // its phase and outstanding request unchanged.
          Session keep = s_;
          s_ = Session{};
          s_.id = session;
          std::memcpy(s_.client, src, 6);
          send_ctl(kLCP, 6, c[1], {});
          s_ = keep;
        }
        return;
      }
      Bytes data(c + 4, c + clen);
      if (proto == kLCP) lcp(c[0], c[1], data);
      else if (proto == kCHAP) chap(c[0], c[1], data);
      else if (proto == kPAP) pap(c[0], c[1], data);
      else ipcp(c[0], c[1], data);
      return;
    }
    if (!known) { say("session 0x%04x unknown from %s", session, mac_text(src).c_str()); return; }
    // IP is handled only once IPCP is open. Earlier it is logged but not rejected, since the
    // client may use IP later on the same session.
    if (proto == kIP && s_.phase == Phase::Open) { ip(body + 2, len - 2); return; }
    say("rx protocol 0x%04x session 0x%04x", proto, session);
    if (s_.phase != Phase::None && s_.phase != Phase::Terminating && proto != kIP) {
      // The reject carries the refused protocol number and the start of its packet, at most 62
      // bytes.
      Bytes d = u16_bytes(proto);
      d.insert(d.end(), body + 2, body + std::min<size_t>(len, 64));
      send_ctl(kLCP, 8, ++lcp_id_, d);  // Protocol-Reject
    }
  }

  struct Tags {
    // bad is set for a tag that runs past the end or for one to three bytes left over. An empty
    // vector means the tag was absent or had no value; for the Service-Name, where that matters,
    // service tells the two apart.
    bool service = false, bad = false;
    Bytes service_name, host_uniq, cookie, relay;
  };
  static Tags parse_tags(const uint8_t* p, size_t n) {
    Tags t;
    size_t i = 0;
    while (i + 4 <= n) {
      uint16_t type = get16(p + i), l = get16(p + i + 2);
      if (i + 4 + l > n) { t.bad = true; break; }
      Bytes v(p + i + 4, p + i + 4 + l);
      if (type == kTagEnd) break;
      // Of several Service-Name tags the first counts; of the other tags the last one does.
      if (type == kTagService && !t.service) { t.service = true; t.service_name = v; }
      else if (type == kTagHostUniq) t.host_uniq = v;
      else if (type == kTagCookie) t.cookie = v;
      else if (type == kTagRelay) t.relay = v;
      i += 4 + l;
    }
    if (i < n && i + 4 > n) t.bad = true;
    return t;
  }
  // The cookie is the MD5 of the key and the client's MAC address, so nothing is stored per
  // client: the PADR handler computes it again and compares. A client gets the same cookie
  // throughout a run.
  Bytes cookie_for(const uint8_t* client) const {
    md5_ctx c;
    md5_init(&c);
    md5_update(&c, sizeof cookie_key_, cookie_key_);
    md5_update(&c, 6, client);
    Bytes d(MD5_DIGEST_SIZE);
    md5_digest(&c, d.size(), d.data());
    return d;
  }
  // Host-Uniq and the relay tag go back byte for byte, as the client and a relay use them to match
  // replies to requests.
  void echo_tags(Bytes& b, const Tags& t) {
    if (!t.host_uniq.empty()) tag(b, kTagHostUniq, t.host_uniq);
    if (!t.relay.empty()) tag(b, kTagRelay, t.relay);
  }
  // A client that asks for no particular service, or a concentrator without a configured one,
  // accepts every name.
  bool service_ok(const Tags& t) const {
    return t.service_name.empty() || cfg_.service.empty() ||
           std::string(t.service_name.begin(), t.service_name.end()) == cfg_.service;
  }

  void discovery(uint8_t code, uint16_t session, const uint8_t* src, bool to_us, const uint8_t* body, size_t len) {
    Tags t = parse_tags(body, len);
    std::string from = mac_text(src);
    switch (code) {
      case kPADI: {
        say("rx PADI from %s%s", from.c_str(), t.host_uniq.empty() ? "" : " host-uniq");
        // The Service-Name tag must be present even when it is empty, and no session number exists
        // yet at this stage.
        if (t.bad || !t.service || session != 0) { say("PADI refused: malformed tags, no Service-Name or session"); return; }
        if (cfg_.silent || !service_ok(t)) return;
        Bytes b;
        tag(b, kTagAcName, cfg_.ac_name);
        // The requested name is returned even when empty. In that case the configured service is
        // added as a second tag, so a client that asked for any service learns what is on offer.
        tag(b, kTagService, t.service_name);
        if (!cfg_.service.empty() && t.service_name.empty()) tag(b, kTagService, cfg_.service);
        if (cfg_.cookie) tag(b, kTagCookie, cookie_for(src));
        echo_tags(b, t);
        say("tx PADO to %s", from.c_str());
        send_discovery(src, kPADO, 0, b);
        return;
      }
      case kPADR: {
        if (!to_us) return;
        say("rx PADR from %s%s", from.c_str(), t.host_uniq.empty() ? "" : " host-uniq");
        if (t.bad || !t.service || session != 0) { say("PADR refused: malformed tags, no Service-Name or session"); return; }
        if (cfg_.cookie && t.cookie != cookie_for(src)) { say("PADR refused: bad AC-Cookie"); return; }
        Bytes b;
        tag(b, kTagService, t.service_name);
        echo_tags(b, t);
        // A refusal is a PADS with session 0 and an error tag. s_ is not touched, so a session
        // already running goes on.
        if (cfg_.refuse_session || !service_ok(t)) {
          tag(b, cfg_.refuse_session ? kTagSystemError : kTagServiceError, std::string("no session for you"));
          say("tx PADS session 0x0000 refused");
          send_discovery(src, kPADS, 0, b);
          return;
        }
        // a new session from the same client replaces its old one
        s_ = Session{};
        // Since s_ is the only session, a PADR from a different client takes its place as well.
        // The old one gets no PADT, and its outstanding request is gone.
        s_.id = next_session_;
        next_session_ = (uint16_t)(next_session_ + 1);
        // 0 means "no session" and 0xFFFF is reserved in PPPoE, so after 0xFFFE the numbers start
        // again at 1.
        if (next_session_ == 0 || next_session_ == 0xFFFF) next_session_ = 1;
        std::memcpy(s_.client, src, 6);
        say("tx PADS session 0x%04x to %s", s_.id, from.c_str());
        send_discovery(src, kPADS, s_.id, b);
        // The PADS has gone out by now, so the client knows its session number before the first
        // LCP request reaches it. The authentication protocol must be chosen before that request
        // is built.
        s_.phase = Phase::Lcp;
        s_.auth = (cfg_.auth == "pap" || cfg_.auth == "pap-only") ? kPAP : kCHAP;
        send_lcp_request();
        return;
      }
      case kPADT:
        if (!to_us) return;
        say("rx PADT session 0x%04x from %s", session, from.c_str());
        // Only the client that owns the session can close it this way. Clearing s_ also drops an
        // outstanding request.
        if (s_.id && session == s_.id && std::memcmp(src, s_.client, 6) == 0) {
          say("session 0x%04x closed by the client", s_.id);
          s_ = Session{};
        } else {
          say("session 0x%04x unknown from %s", session, from.c_str());
        }
        return;
      default:
        say("rx discovery code 0x%02x from %s", code, from.c_str());
    }
  }

  // ---- LCP ----
  struct Session {
    // 0 means that no session exists; this is what the other methods test.
    uint16_t id = 0;
    uint8_t client[6] = {};
    Phase phase = Phase::None;
    uint16_t auth = kCHAP;
    // our_acked: the client accepted our request. their_acked: we accepted the client's. LCP opens
    // when both are set, in either order.
    bool our_acked = false, their_acked = false;
    // Cleared when the client rejects the option, which is then left out of later requests.
    bool send_mru = true, send_magic = true;
    // An Ethernet payload of 1500 less 6 bytes of PPPoE header and 2 of protocol number.
    uint16_t mru = 1492;
    // Counts only proposals for an authentication protocol that cannot be accepted.
    int naks = 0;
    // outstanding request of ours to retransmit: protocol, code, id, data
    uint16_t rt_proto = 0;
    uint8_t rt_code = 0, rt_id = 0;
    Bytes rt_data;
    int rt_count = 0;
    Clock::time_point rt_at;
    // CHAP
    uint8_t chap_id = 0;
    // Kept until the response arrives, since the expected digest is computed from it.
    Bytes challenge;
    bool auth_done = false;
    // IPCP
    bool ip_our_acked = false, ip_their_acked = false, ip_send_addr = true;
  };

  // There is one slot, so arming a request replaces the one before: an LCP request sent in a
  // renegotiation ends the repeats of a pending IPCP request. The sending itself is the caller's
  // task and counts as the first try.
  void arm(uint16_t proto, uint8_t code, uint8_t id, const Bytes& data) {
    s_.rt_proto = proto;
    s_.rt_code = code;
    s_.rt_id = id;
    s_.rt_data = data;
    s_.rt_count = 1;
    s_.rt_at = Clock::now() + std::chrono::milliseconds(cfg_.restart_ms);
  }
  // Only the protocol is cleared. The old identifier and data stay, so handlers must look at
  // rt_proto before they compare them.
  void disarm() { s_.rt_proto = 0; }

  // Built anew for each request from what the client has accepted so far. The authentication
  // option is in every request; for CHAP it has a third byte naming the algorithm.
  std::vector<Opt> lcp_options() const {
    std::vector<Opt> o;
    if (s_.send_mru) o.push_back({1, u16_bytes(s_.mru)});
    Bytes auth = u16_bytes(s_.auth);
    if (s_.auth == kCHAP) auth.push_back(5);  // MD5
    o.push_back({3, auth});
    if (s_.send_magic) o.push_back({5, u32_bytes(magic_)});
    return o;
  }
  void send_lcp_request() {
    Bytes d;
    put_opts(d, lcp_options());
    // A new identifier each time makes answers to an earlier request recognisable as old.
    uint8_t id = ++lcp_id_;
    char detail[48];
    std::snprintf(detail, sizeof detail, " auth %s", s_.auth == kCHAP ? "chap" : "pap");
    send_ctl(kLCP, 1, id, d, detail);
    s_.our_acked = false;
    // The exact option bytes are kept, because an Ack must return them unchanged.
    arm(kLCP, 1, id, d);
  }
  // Starts the end of a session without finishing it. s_ stays until the client's Terminate-Ack
  // leads to padt, or until timers gives up and sends the PADT itself.
  void terminate(const char* why) {
    say("lcp terminate session 0x%04x: %s", s_.id, why);
    s_.phase = Phase::Terminating;
    uint8_t id = ++lcp_id_;
    Bytes d(why, why + std::strlen(why));
    send_ctl(kLCP, 5, id, d);
    arm(kLCP, 5, id, d);
  }
  void padt(const char* why) {
    Bytes b;
    tag(b, 0x0203, std::string(why));  // Generic-Error carries the reason
    say("tx PADT session 0x%04x", s_.id);
    send_discovery(s_.client, kPADT, s_.id, b);
    // Cleared last, because the frame above still needs the client's address and the session
    // number.
    s_ = Session{};
  }
  // Forgets the results of authentication and IPCP, so that both run again after LCP reopens.
  void reset_network() {
    s_.auth_done = false;
    s_.ip_our_acked = s_.ip_their_acked = false;
    s_.ip_send_addr = true;
  }

  void lcp(uint8_t code, uint8_t id, const Bytes& data) {
    switch (code) {
      case 1: {  // Configure-Request from the client
        std::vector<Opt> opts;
        if (!parse_opts(data.data(), data.size(), &opts)) { say("lcp bad options, discarded"); return; }
        if (s_.phase == Phase::Terminating) return;
        if (s_.phase != Phase::Lcp) {  // renegotiation: the layers above go down
          say("lcp renegotiation session 0x%04x", s_.id);
          s_.phase = Phase::Lcp;
          reset_network();
          // Our own request goes out before the client's is answered, as LCP has to be agreed anew
          // in both directions.
          send_lcp_request();
        }
        // A packet gets one kind of answer. Rejected options go first; the client then asks again
        // without them, and only that request can draw a Nak or an Ack.
        std::vector<Opt> rej, nak;
        for (auto& o : opts) {
          if (o.type == 1 && o.data.size() == 2) {
            uint16_t mru = get16(o.data.data());
            // An MRU outside 576 to 1492 is answered with 1492. A client asking for 1500, for
            // example, gets a Nak and is expected to ask again with 1492.
            if (mru > 1492 || mru < 576) nak.push_back({1, u16_bytes(1492)});
          } else if (o.type == 5 && o.data.size() == 4) {
            uint32_t m = get32(o.data.data());
            // The same magic number on both sides hints at a looped line, and zero is not allowed.
            // The proposal is an XOR with a nonzero constant and so differs from magic_.
            if (m == 0 || m == magic_) nak.push_back({5, u32_bytes(magic_ ^ 0x13572468u)});
          } else {
            rej.push_back(o);  // ACCM, compression, asking us to authenticate ...
          }
        }
        Bytes d;
        if (!rej.empty()) { put_opts(d, rej); send_ctl(kLCP, 4, id, d); return; }
        if (!nak.empty()) { put_opts(d, nak); send_ctl(kLCP, 3, id, d); return; }
        // An Ack must repeat the options exactly, so the received bytes are sent back rather than
        // built again.
        send_ctl(kLCP, 2, id, data);
        s_.their_acked = true;
        lcp_check_open();
        return;
      }
      case 2:  // Configure-Ack of ours
        // Only the answer to the outstanding LCP request counts. A late or repeated Ack finds the
        // slot empty or another identifier and is ignored.
        if (s_.phase != Phase::Lcp || s_.rt_proto != kLCP || s_.rt_code != 1 || id != s_.rt_id) return;
        if (data != s_.rt_data) { say("lcp Configure-Ack does not match the request"); return; }
        disarm();
        s_.our_acked = true;
        lcp_check_open();
        return;
      case 3:    // Configure-Nak
      case 4: {  // Configure-Reject
        if (s_.phase != Phase::Lcp || s_.rt_proto != kLCP || s_.rt_code != 1 || id != s_.rt_id) return;
        std::vector<Opt> opts;
        if (!parse_opts(data.data(), data.size(), &opts)) { say("lcp bad options, discarded"); return; }
        for (auto& o : opts) {
          // A rejected authentication option ends the session, since the client may not go on
          // without authenticating.
          if (o.type == 3 && code == 4) { terminate("authentication refused by the client"); return; }
          if (o.type == 3 && o.data.size() >= 2) {
            uint16_t want = get16(o.data.data());
            // With "chap-then-pap" a Nak naming PAP sets s_.auth to PAP, and the next request
            // offers that. There is no way back: a later wish for CHAP is not accepted and counts
            // as a failure.
            bool switch_ok = (cfg_.auth == "chap-then-pap" && want == kPAP) || (cfg_.auth == "pap" && want == kCHAP);
            say("lcp client asks for auth %s", want == kCHAP ? "chap" : want == kPAP ? "pap" : "other");
            if (switch_ok) s_.auth = want;
            else if (++s_.naks >= kMaxFailure) { terminate("no common authentication"); return; }
          } else if (o.type == 1) {
            // A proposed MRU is taken only between 576 and 1492; otherwise the former value is
            // asked for again.
            if (code == 4) s_.send_mru = false;
            else if (o.data.size() == 2 && get16(o.data.data()) >= 576 && get16(o.data.data()) <= 1492)
              s_.mru = get16(o.data.data());
          } else if (o.type == 5) {
            if (code == 4) s_.send_magic = false;
            else ::getrandom(&magic_, sizeof magic_, 0);
          }
        }
        // One new request answers the whole packet, after all its options have been looked at.
        send_lcp_request();
        return;
      }
      case 5:  // Terminate-Request
        send_ctl(kLCP, 6, id, {});
        say("lcp closed by the client session 0x%04x", s_.id);
        disarm();
        // s_ is kept although the link is closed, so that the PADT the client sends next still
        // finds its session.
        s_.phase = Phase::Terminating;
        return;
      case 6:  // Terminate-Ack
        // The Ack completes our own Terminate-Request, and the PADT then closes the PPPoE session
        // below it.
        if (s_.phase == Phase::Terminating) { disarm(); padt("terminated"); }
        return;
      case 9:  // Echo-Request
        if (!echo_reply_) { say("lcp echo not answered"); return; }
        // Echoes are answered only while LCP is open.
        if (s_.phase == Phase::None || s_.phase == Phase::Lcp || s_.phase == Phase::Terminating) return;
        {
          // The first four data bytes are the sender's magic number. The reply puts ours there, or
          // zero when the client rejected the option, and returns the rest unchanged.
          Bytes d = u32_bytes(s_.send_magic ? magic_ : 0);
          if (data.size() > 4) d.insert(d.end(), data.begin() + 4, data.end());
          send_ctl(kLCP, 10, id, d);
        }
        return;
      case 7:
      case 8:
      case 10:
      case 11:
        return;  // logged on receipt
      default: {
        // The reject carries the whole unknown packet, so its header is put together again from
        // code, identifier and length.
        Bytes d = {code, id};
        put16(d, (uint16_t)(data.size() + 4));
        d.insert(d.end(), data.begin(), data.end());
        send_ctl(kLCP, 7, ++lcp_id_, d);  // Code-Reject
      }
    }
  }
  void lcp_check_open() {
    // Called after each of the two Acks. The phase test lets it act only once for each
    // negotiation.
    if (s_.phase != Phase::Lcp || !s_.our_acked || !s_.their_acked) return;
    say("lcp opened session 0x%04x auth %s", s_.id, s_.auth == kCHAP ? "chap" : "pap");
    s_.phase = Phase::Auth;
    // With PAP the client speaks first, so there is nothing to send here and no request is
    // outstanding.
    if (s_.auth == kCHAP) send_challenge();
  }

  // ---- authentication ----
  void send_challenge() {
    s_.chap_id = ++chap_id_;
    s_.challenge.assign(16, 0);
    if (::getrandom(s_.challenge.data(), 16, 0) != 16) s_.challenge.assign(16, 0x42);
    // The data is a length byte of 16, the challenge itself, and then the name of the concentrator
    // up to the end of the packet.
    Bytes d = {16};
    d.insert(d.end(), s_.challenge.begin(), s_.challenge.end());
    d.insert(d.end(), cfg_.ac_name.begin(), cfg_.ac_name.end());
    send_ctl(kCHAP, 1, s_.chap_id, d);
    arm(kCHAP, 1, s_.chap_id, d);
  }
  // Callers send their Success or Failure first; this then starts either IPCP or the termination.
  // Both arm a new request.
  void auth_result(bool ok, const char* how, const std::string& user) {
    say("auth %s %s user %s", ok ? "ok" : "fail", how, user.c_str());
    if (!ok) { terminate("authentication failed"); return; }
    s_.auth_done = true;
    s_.phase = Phase::Network;
    send_ipcp_request();
  }
  void chap(uint8_t code, uint8_t id, const Bytes& data) {
    if (code != 2) return;
    // The later phases are allowed because a client that missed the result repeats its response
    // after this side has moved on.
    if (s_.auth != kCHAP || (s_.phase != Phase::Auth && s_.phase != Phase::Network && s_.phase != Phase::Open)) return;
    if (id != s_.chap_id) { say("chap response to an old challenge"); return; }
    // Answered without auth_result, which would start IPCP over again.
    if (s_.auth_done) { send_ctl(kCHAP, 3, id, Bytes{'O', 'K'}); return; }  // its Success was lost
    // One length byte and 16 digest bytes must be there before the name, which may be empty.
    if (data.empty() || data[0] != 16 || data.size() < 17u) { say("chap bad response"); auth_result(false, "chap", ""); return; }
    std::string name(data.begin() + 17, data.end());
    md5_ctx c;
    md5_init(&c);
    // The expected digest is the MD5 of the identifier, the secret and the challenge, in this
    // order.
    md5_update(&c, 1, &id);
    md5_update(&c, cfg_.secret.size(), reinterpret_cast<const uint8_t*>(cfg_.secret.data()));
    md5_update(&c, s_.challenge.size(), s_.challenge.data());
    uint8_t want[MD5_DIGEST_SIZE];
    md5_digest(&c, sizeof want, want);
    // Stops the repeats of the challenge. It has to come before auth_result, which arms the next
    // request; afterwards it would cancel that one.
    disarm();
    bool ok = name == cfg_.user && std::memcmp(want, data.data() + 1, 16) == 0;
    std::string msg = ok ? "Access granted" : "Access denied";
    send_ctl(kCHAP, ok ? 3 : 4, id, Bytes(msg.begin(), msg.end()));
    auth_result(ok, "chap", name);
  }
  void pap(uint8_t code, uint8_t id, const Bytes& data) {
    if (code != 1) return;
    if (s_.auth != kPAP || (s_.phase != Phase::Auth && s_.phase != Phase::Network && s_.phase != Phase::Open)) return;
    auto reply = [&](bool ok) {
      std::string msg = ok ? "Login ok" : "Login incorrect";
      Bytes d = {(uint8_t)msg.size()};
      d.insert(d.end(), msg.begin(), msg.end());
      send_ctl(kPAP, ok ? 2 : 3, id, d);
    };
    if (s_.auth_done) { reply(true); return; }  // its Ack was lost
    // The order of the tests matters: the second ensures that the password's length byte exists,
    // and the third reads it. For 03 62 6F 62 02 68 69 the size is 7; 1 + 3 = 4 is below it, and 2
    // + 3 + 2 = 7 just fits.
    if (data.empty() || 1u + data[0] >= data.size() || 2u + data[0] + data[1 + data[0]] > data.size()) {
      say("pap bad request");
      auth_result(false, "pap", "");
      return;
    }
    std::string user(data.begin() + 1, data.begin() + 1 + data[0]);
    size_t pl = data[1 + data[0]];
    std::string pass(data.begin() + 2 + data[0], data.begin() + 2 + data[0] + pl);
    bool ok = user == cfg_.user && pass == cfg_.secret;
    reply(ok);
    auth_result(ok, "pap", user);
  }

  // ---- IPCP ----
  void send_ipcp_request() {
    Bytes d;
    // If the client has rejected the address option the request is empty. It is still sent,
    // because IPCP opens only after an Ack of our side.
    if (s_.ip_send_addr) put_opts(d, {{3, u32_bytes(cfg_.local)}});
    uint8_t id = ++ipcp_id_;
    send_ctl(kIPCP, 1, id, d);
    s_.ip_our_acked = false;
    arm(kIPCP, 1, id, d);
  }
  void ipcp(uint8_t code, uint8_t id, const Bytes& data) {
    // A client that starts IPCP too early gets no answer and has to send its request again.
    if (!s_.auth_done || (s_.phase != Phase::Network && s_.phase != Phase::Open)) {
      say("ipcp before authentication, discarded");
      return;
    }
    std::vector<Opt> opts;
    // Only codes 1 to 4 carry options; the data of other codes is not parsed.
    if (code <= 4 && !parse_opts(data.data(), data.size(), &opts)) { say("ipcp bad options, discarded"); return; }
    switch (code) {
      case 1: {
        // Once open, a new request from the client restarts both directions: its flag is cleared
        // here and ours in send_ipcp_request.
        if (s_.phase == Phase::Open) {
          say("ipcp renegotiation session 0x%04x", s_.id);
          s_.phase = Phase::Network;
          s_.ip_their_acked = false;
          send_ipcp_request();
        }
        std::vector<Opt> rej, nak;
        bool has_addr = false;
        std::string detail;
        for (auto& o : opts) {
          uint32_t v = o.data.size() == 4 ? get32(o.data.data()) : 0;
          if (o.type == 3 && o.data.size() == 4) {
            has_addr = true;
            detail += " addr " + ip_text(v);
            // The client gets the configured address and no other. It may ask for zero, receives
            // this one in a Nak, asks again with it and gets the Ack.
            if (v != cfg_.peer) nak.push_back({3, u32_bytes(cfg_.peer)});
          } else if ((o.type == 129 || o.type == 131) && o.data.size() == 4 && (o.type == 129 ? cfg_.dns1 : cfg_.dns2)) {
            uint32_t want = o.type == 129 ? cfg_.dns1 : cfg_.dns2;
            detail += std::string(o.type == 129 ? " dns1 " : " dns2 ") + ip_text(v);
            if (v != want) nak.push_back({o.type, u32_bytes(want)});
          } else {
            rej.push_back(o);  // compression, NBNS, addresses we do not serve
          }
        }
        // Only when nothing is rejected, because a Reject would go out in place of the Nak and the
        // proposal would be lost.
        if (!has_addr && rej.empty()) nak.push_back({3, u32_bytes(cfg_.peer)});  // the client must take one
        if (!detail.empty()) say("ipcp client asks%s", detail.c_str());
        Bytes d;
        if (!rej.empty()) { put_opts(d, rej); send_ctl(kIPCP, 4, id, d); return; }
        if (!nak.empty()) { put_opts(d, nak); send_ctl(kIPCP, 3, id, d); return; }
        send_ctl(kIPCP, 2, id, data);
        s_.ip_their_acked = true;
        ipcp_check_open();
        return;
      }
      case 2:
        // As in LCP, the identifier and the bytes must be those of the outstanding request.
        if (s_.rt_proto != kIPCP || id != s_.rt_id || data != s_.rt_data) return;
        disarm();
        s_.ip_our_acked = true;
        ipcp_check_open();
        return;
      case 3:
      case 4:
        if (s_.rt_proto != kIPCP || id != s_.rt_id) return;
        for (auto& o : opts)
          if (o.type == 3 && code == 4) s_.ip_send_addr = false;  // a Nak of our own address is not taken
        // After a Nak the same address is asked for again under a new identifier; after a Reject
        // the request goes out without it.
        send_ipcp_request();
        return;
      case 5:
        send_ctl(kIPCP, 6, id, {});
        // Only IPCP goes down; LCP and the authentication stay valid, and IP packets are no longer
        // handled.
        s_.phase = Phase::Network;
        s_.ip_our_acked = s_.ip_their_acked = false;
        return;
      default:
        return;
    }
  }
  void ipcp_check_open() {
    // Both directions must be agreed, in whichever order the Acks came.
    if (s_.phase != Phase::Network || !s_.ip_our_acked || !s_.ip_their_acked) return;
    s_.phase = Phase::Open;
    say("ipcp opened session 0x%04x local %s peer %s dns1 %s dns2 %s", s_.id, ip_text(cfg_.local).c_str(),
        ip_text(cfg_.peer).c_str(), ip_text(cfg_.dns1).c_str(), ip_text(cfg_.dns2).c_str());
  }

  // ---- IP over the session ----
  void ip(const uint8_t* p, size_t n) {
    if (n < 20 || (p[0] >> 4) != 4) { say("rx IP malformed"); return; }
    // The low half of the first byte counts words of four bytes, so 0x45 means a header of 20. The
    // total length may be less than n but not more.
    size_t hl = (size_t)(p[0] & 15) * 4, total = get16(p + 2);
    if (hl < 20 || total < hl || total > n) { say("rx IP malformed"); return; }
    uint32_t src = get32(p + 12), dst = get32(p + 16);
    // Only an echo request to our own address, with its 8-byte ICMP header complete, is answered;
    // other packets are just logged.
    if (p[9] == 1 && dst == cfg_.local && total >= hl + 8 && p[hl] == 8) {
      say("rx ICMP echo-request from %s to %s", ip_text(src).c_str(), ip_text(dst).c_str());
      // The reply starts as a copy, so the identifier, sequence number and payload return
      // unchanged. The addresses are swapped by reading from p, because r is being overwritten.
      Bytes r(p, p + total);
      std::memcpy(&r[12], p + 16, 4);
      std::memcpy(&r[16], p + 12, 4);
      r[8] = 64;
      // Zeroed before the sum, as ip_checksum expects; the ICMP checksum below is treated the same
      // way.
      r[10] = r[11] = 0;
      uint16_t hs = ip_checksum(r.data(), hl);
      r[10] = (uint8_t)(hs >> 8);
      r[11] = (uint8_t)hs;
      // Type 0 is the reply. The ICMP checksum covers the type and so is computed after this
      // change, over the message without the IP header.
      r[hl] = 0;
      r[hl + 2] = r[hl + 3] = 0;
      uint16_t cs = ip_checksum(r.data() + hl, total - hl);
      r[hl + 2] = (uint8_t)(cs >> 8);
      r[hl + 3] = (uint8_t)cs;
      say("tx ICMP echo-reply to %s", ip_text(src).c_str());
      send_ppp(kIP, r);
      return;
    }
    say("rx IP proto %u from %s to %s length %zu", p[9], ip_text(src).c_str(), ip_text(dst).c_str(), total);
  }

  // ---- time and controls ----
  void timers() {
    if (!s_.rt_proto || Clock::now() < s_.rt_at) return;
    // rt_count starts at 1 in arm, so this is reached one interval after the tenth sending. The
    // session is then closed whichever protocol was stuck.
    if (s_.rt_count >= kMaxConfigure) {
      say("%s timeout session 0x%04x", proto_name(s_.rt_proto), s_.id);
      disarm();
      padt("timeout");
      return;
    }
    ++s_.rt_count;
    s_.rt_at = Clock::now() + std::chrono::milliseconds(cfg_.restart_ms);
    // Repeated with the same identifier and data, so an answer to any of the copies still matches.
    Bytes b = {s_.rt_code, s_.rt_id};
    put16(b, (uint16_t)(s_.rt_data.size() + 4));
    b.insert(b.end(), s_.rt_data.begin(), s_.rt_data.end());
    say("tx %s %s id %u session 0x%04x again", proto_name(s_.rt_proto), code_name(s_.rt_proto, s_.rt_code), s_.rt_id,
        s_.id);
    send_ppp(s_.rt_proto, b);
  }

  void control() {
    char buf[256];
    ssize_t r = ::read(ctl_, buf, sizeof buf);
    if (r <= 0) return;
    // A read may end in the middle of a line. "pa" followed by "dt" and a newline becomes one
    // "padt", since the rest waits in pending_.
    pending_.append(buf, (size_t)r);
    size_t nl;
    while ((nl = pending_.find('\n')) != std::string::npos) {
      std::string cmd = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      command(cmd);
    }
  }
  // Commands must match exactly, without extra spaces. Those that work without a session are
  // tested first; after them, any other word without a session gives "no session", even an unknown
  // one.
  void command(const std::string& cmd) {
    say("control %s", cmd.c_str());
    if (cmd == "state") {
      say("state %s session 0x%04x client %s auth %s echo %s", phase_name(s_.phase), s_.id,
          s_.id ? mac_text(s_.client).c_str() : "none", s_.auth == kCHAP ? "chap" : "pap", echo_reply_ ? "on" : "off");
    } else if (cmd == "echo off") {
      echo_reply_ = false;
    } else if (cmd == "echo on") {
      echo_reply_ = true;
    } else if (!s_.id) {
      say("control %s: no session", cmd.c_str());
    } else if (cmd == "padt") {
      disarm();
      padt("closed by the concentrator");
    } else if (cmd == "terminate") {
      // Drops whatever was pending; terminate then arms its own request, so the order cannot be
      // turned round.
      disarm();
      terminate("closed by the concentrator");
    } else if (cmd == "echo-request") {
      Bytes d = u32_bytes(s_.send_magic ? magic_ : 0);
      // Not armed: the request is sent once, and the reply is only logged when it arrives.
      send_ctl(kLCP, 9, ++lcp_id_, d);
    } else {
      say("control %s: unknown", cmd.c_str());
    }
  }

  Config cfg_;
  int fd_ = -1, ctl_ = -1, ifindex_ = 0;
  uint8_t mac_[6] = {};
  uint8_t cookie_key_[16] = {};
  // One number serves all sessions until a client's Nak makes lcp draw a new one.
  uint32_t magic_ = 0;
  uint16_t next_session_ = 1;
  // These run on across sessions and wrap after 255, so a new session does not begin with the
  // identifiers of the last.
  uint8_t lcp_id_ = 0, chap_id_ = 0, ipcp_id_ = 0;
  bool echo_reply_ = true;
  Session s_;
  std::string pending_;
};

// Does nothing but set the flag; run notices it on its next turn and ends normally.
void on_term(int) { g_stop = 1; }

int usage(const char* why) {
  std::fprintf(stderr, "peer_pppoe_ac: %s\n", why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Config c;
  std::string secret_file;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i on to the argument it takes, so the loop does not read the value as an option.
    auto value = [&](const char** out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    bool ok = true;
    // Options without a value come before the call of value, which would otherwise swallow the
    // next option. An unknown option at the very end is therefore reported as missing its value.
    if (a == "--cookie") c.cookie = true;
    else if (a == "--silent") c.silent = true;
    else if (a == "--refuse-session") c.refuse_session = true;
    else if (a == "--no-echo-reply") c.echo_reply = false;
    else if (!value(&v)) return usage(("missing value for " + a).c_str());
    else if (a == "--if") c.ifname = v;
    else if (a == "--ac-name") c.ac_name = v;
    else if (a == "--service") c.service = v;
    else if (a == "--user") c.user = v;
    else if (a == "--secret-file") secret_file = v;
    else if (a == "--auth") c.auth = v;
    else if (a == "--control") c.control = v;
    else if (a == "--local") ok = parse_ip(v, &c.local);
    else if (a == "--peer") ok = parse_ip(v, &c.peer);
    else if (a == "--dns1") ok = parse_ip(v, &c.dns1);
    else if (a == "--dns2") ok = parse_ip(v, &c.dns2);
    else if (a == "--first-session") {
      // Base 0 accepts hex with 0x as well as decimal. Text that is no number gives 0, which is
      // refused along with the reserved 0xFFFF.
      unsigned long s = std::strtoul(v, nullptr, 0);
      ok = s > 0 && s < 0xFFFF;
      c.first_session = (uint16_t)s;
    } else if (a == "--restart-ms") {
      c.restart_ms = std::atoi(v);
      ok = c.restart_ms > 0;
    } else return usage(("unknown option " + a).c_str());
    if (!ok) return usage(("bad value for " + a).c_str());
  }
  if (c.ifname.empty()) return usage("--if is needed");
  if (c.auth != "chap" && c.auth != "chap-then-pap" && c.auth != "pap" && c.auth != "pap-only")
    return usage("--auth is one of chap, chap-then-pap, pap, pap-only");
  if (!secret_file.empty()) {
    std::ifstream in(secret_file);
    if (!in) return usage("cannot read the secret file");
    // Only the first line counts, without its newline. The environment variable is looked at only
    // when no file is named.
    std::getline(in, c.secret);
  } else if (const char* e = std::getenv("PPPOE_AC_SECRET")) {
    c.secret = e;
  }
  if (c.user.empty() || c.secret.empty()) return usage("--user and a secret (--secret-file or PPPOE_AC_SECRET) are needed");
  // PAP carries both lengths in a single byte.
  if (c.user.size() > 255 || c.secret.size() > 255) return usage("user or secret too long");
  struct sigaction sa{};
  sa.sa_handler = on_term;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Concentrator ac(c);
  // Exit status 1 means the setup failed, 2 a wrong command line, and 0 or 3 comes from run.
  if (!ac.open()) return 1;
  return ac.run();
}
