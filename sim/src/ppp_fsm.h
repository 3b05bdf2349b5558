// The option negotiation automaton of PPP (RFC 1661 section 4), shared by
// LCP and IPCP: its ten states, the restart timer and the counters
// Max-Terminate, Max-Configure and Max-Failure. What the options mean and
// what the layer above does on up, down, started and finished belong to the
// protocol that owns the automaton.
#pragma once
#include <cstdint>

#include "ppp_wire.h"

namespace ppp {

enum class FsmState { Initial, Starting, Closed, Stopped, Closing, Stopping, ReqSent, AckRcvd, AckSent, Opened };

class Fsm {
 public:
  struct Owner {
    virtual ~Owner() = default;
    // The options of the next Configure-Request.
    virtual Bytes request_options() = 0;
    // Checks a peer's request: kConfAck (reply empty: the request is echoed),
    // kConfNak or kConfRej with the options to send. With `no_nak` a Nak is
    // to be turned into a Reject (Max-Failure reached).
    virtual uint8_t check_request(const Bytes& options, bool no_nak, Bytes* reply) = 0;
    // The peer acknowledged our last request with these options.
    virtual void acked(const Bytes& options) = 0;
    // The peer asked other values, or refused options, of our last request;
    // false when the answer cannot be used (the packet is dropped).
    virtual bool nakked(const Bytes& options) = 0;
    virtual bool rejected(const Bytes& options) = 0;
    virtual void layer_up() = 0;
    virtual void layer_down() = 0;
    virtual void layer_started() {}
    virtual void layer_finished() = 0;
    virtual void send(uint8_t code, uint8_t id, const Bytes& data) = 0;
    // Codes beyond 1..7 (LCP: Protocol-Reject, Echo, Discard); false makes
    // the automaton send a Code-Reject.
    virtual bool other_code(const Control&) { return false; }
  };

  static constexpr uint64_t kRestartNs = 3000000000ull;  // restart timer, 3 s
  static constexpr int kMaxTerminate = 2;
  static constexpr int kMaxConfigure = 10;
  static constexpr int kMaxFailure = 5;

  explicit Fsm(Owner* owner) : owner_(owner) {}

  void up(uint64_t now);
  void down();
  void open(uint64_t now);
  void close(uint64_t now);
  void receive(const Control& packet, uint64_t now);
  // Runs the restart timer when it is due.
  void poll(uint64_t now);
  // When the restart timer runs out (~0 when it does not run).
  uint64_t deadline() const { return timer_ ? deadline_ : ~0ull; }
  FsmState state() const { return state_; }
  // Sends a Code-Reject of a packet (what is left of it after the header).
  void code_reject(const Bytes& raw_packet);

 private:
  void irc(bool configure) { restart_count_ = configure ? kMaxConfigure : kMaxTerminate; }
  void zrc(uint64_t now);
  void scr(uint64_t now);
  void str(uint64_t now);
  void start_timer(uint64_t now) {
    timer_ = true;
    deadline_ = now + kRestartNs;
  }
  void set(FsmState s);
  void on_request(const Control& p, uint64_t now);
  void on_ack(const Control& p, uint64_t now);
  void on_nak_rej(const Control& p, uint64_t now);
  void on_term_req(const Control& p, uint64_t now);
  void on_term_ack(uint64_t now);
  void rxj_minus(uint64_t now);

  Owner* owner_;
  FsmState state_ = FsmState::Initial;
  int restart_count_ = 0;
  int nak_count_ = 0;
  bool timer_ = false;
  uint64_t deadline_ = 0;
  uint8_t req_id_ = 0;
  uint8_t term_id_ = 0;
  uint8_t reject_id_ = 0;
};

}  // namespace ppp
