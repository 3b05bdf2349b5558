// One PPP-over-Ethernet link of the framework: discovery (PADI, PADO, PADR,
// PADS, PADT), then LCP with its echo, authentication by CHAP-MD5 or PAP,
// and IPCP with the DNS options, until the session ends. It only computes:
// frames go out and reports go up through its Events, time comes in from
// the caller (the simulated clock), so the tests drive it frame by frame.
#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "ppp_fsm.h"
#include "ppp_wire.h"

namespace ppp {

struct LinkConfig {
  uint8_t own_mac[6] = {};
  std::string service_name;
  uint16_t mru = 1492;                     // asked of the peer
  uint16_t mru_min = 576, mru_max = 1492;  // accepted from the peer
  uint16_t auth_preferred = kProtoChap;    // accepted when the peer asks it
  uint16_t auth_alternate = kProtoPap;     // accepted once the peer insists (0: none)
  uint32_t echo_interval_s = 180;          // 0: no echo
  int echo_max_unanswered = 3;
  uint32_t magic_min = 1, magic_max = 0x7FFFFFFF;  // range of our own magic number
  std::string chap_name, chap_secret;
  std::string pap_name, pap_secret;
  bool want_dns = true;
  uint32_t seed = 1;  // magic numbers and Host-Uniq
};

enum class Phase { Idle, Discovery, Requesting, Session, Ended };

struct LinkEvents {
  virtual ~LinkEvents() = default;
  virtual void send_frame(const Bytes& frame) = 0;
  virtual void session_up(uint16_t session, const uint8_t* concentrator) = 0;
  // IPCP is open: the options acknowledged for us and of the peer, and the
  // largest packet the peer takes.
  virtual void network_up(const Bytes& local_options, const Bytes& remote_options, uint16_t mtu) = 0;
  virtual void network_down() = 0;
  virtual void ip_in(const uint8_t* packet, size_t length) = 0;
  // The link is over (cause as PppCloseCause); it stays Ended.
  virtual void ended(int cause) = 0;
};

class Link {
 public:
  static constexpr uint64_t kSecond = 1000000000ull;
  static constexpr uint64_t kDiscoveryFirstNs = 1 * kSecond;  // PADI/PADR wait, doubled after each
  static constexpr uint64_t kDiscoveryMaxNs = 16 * kSecond;
  static constexpr int kPadrTries = 3;  // then discovery starts again
  static constexpr int kPapTries = 10;

  Link(const LinkConfig& config, LinkEvents* events);
  ~Link();

  // Starts discovery at `start` (a later time holds it off).
  void open(uint64_t now, uint64_t start);
  // Ends the link: LCP Terminate-Request and PADT when a session runs.
  void close(uint64_t now, int cause);
  void frame_in(const uint8_t* frame, size_t length, uint64_t now);
  void poll(uint64_t now);
  uint64_t deadline() const;
  // An IP packet to the peer; false unless IPCP is open.
  bool ip_out(const uint8_t* packet, size_t length);

  Phase phase() const { return phase_; }
  uint16_t session() const { return session_; }
  const uint8_t* concentrator() const { return ac_; }
  FsmState lcp_state() const;
  FsmState ipcp_state() const;
  uint16_t auth_protocol() const { return auth_; }
  uint32_t echoes_unanswered() const { return (uint32_t)unanswered_; }

 private:
  friend struct LcpOwner;
  friend struct IpcpOwner;
  void send_padi();
  void send_padr();
  void send_padt();
  void send_ppp(uint16_t protocol, const Bytes& info);
  // A control packet of LCP or IPCP; a Code- or Protocol-Reject cut to the peer's MRU.
  void send_control(uint16_t protocol, uint8_t code, uint8_t id, Bytes data);
  void on_discovery(const PppoeFrame& f, uint64_t now);
  void on_session(const PppoeFrame& f, uint64_t now);
  void on_auth(uint16_t protocol, const Bytes& info, uint64_t now);
  void start_auth(uint64_t now);
  void send_pap(uint64_t now);
  void auth_done(uint64_t now);
  void auth_failed(uint64_t now);
  void finish(int cause, bool send_padt);
  uint32_t new_magic();

  LinkConfig cfg_;
  LinkEvents* ev_;
  std::mt19937 rng_;
  Phase phase_ = Phase::Idle;
  uint64_t timer_ = ~0ull;  // discovery or PAP retry
  uint64_t wait_ns_ = kDiscoveryFirstNs;
  uint64_t padi_wait_ns_ = kDiscoveryFirstNs;  // the PADIs' back-off while a PADR is out
  int tries_ = 0;
  Bytes host_uniq_;
  Bytes cookie_, relay_;
  bool have_relay_ = false, have_cookie_ = false;
  uint8_t ac_[6] = {};
  uint16_t session_ = 0;
  int cause_ = 0;  // PPP_CLOSE_LINK_FAILURE unless decided otherwise

  struct LcpOwner* lcp_owner_;
  struct IpcpOwner* ipcp_owner_;
  Fsm lcp_, ipcp_;
  // LCP values: ours as asked, the peer's as accepted
  bool ask_mru_ = true, ask_magic_ = true;
  uint16_t own_mru_ = 1492;
  uint32_t magic_ = 0;
  uint16_t peer_mru_ = 1492;
  uint16_t auth_ = 0;  // what the peer asked us to authenticate with
  int auth_naks_ = 0;
  bool authenticated_ = false;
  uint64_t echo_at_ = ~0ull;
  int unanswered_ = 0;
  uint8_t echo_id_ = 0;
  // authentication
  uint8_t pap_id_ = 0;
  int pap_tries_ = 0;
  bool chap_answered_ = false;
  uint8_t chap_last_id_ = 0;
  Bytes chap_last_;
  // IPCP values
  uint32_t ip_ = 0, dns1_ = 0, dns2_ = 0, peer_ip_ = 0;
  bool ask_ip_ = true, ask_dns1_ = true, ask_dns2_ = true;
  Bytes local_acked_, remote_acked_;
};

}  // namespace ppp
