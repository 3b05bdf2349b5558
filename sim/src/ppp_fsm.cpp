// The option negotiation automaton of PPP, transition by transition as the
// state table of RFC 1661 section 4.1 gives them (restart option off: an
// Open in Stopped stays there until the peer speaks).
#include "ppp_fsm.h"

namespace ppp {

using S = FsmState;

// All changes of state_ go through here, so the restart timer stops on entry to each of the five
// states that wait for no answer. The other five leave it as it is: callers arm it with scr, str
// or zrc, before or after the change.
void Fsm::set(FsmState s) {
  state_ = s;
  if (s == S::Initial || s == S::Starting || s == S::Closed || s == S::Stopped || s == S::Opened) timer_ = false;
}

// The count includes the first transmission: irc(true) loads 10, this call leaves 9, and poll
// repeats until the tenth request has brought it to 0. The new identifier makes on_ack and
// on_nak_rej drop answers to earlier requests.
void Fsm::scr(uint64_t now) {
  if (restart_count_ > 0) --restart_count_;
  owner_->send(kConfReq, ++req_id_, owner_->request_options());
  start_timer(now);
}

void Fsm::str(uint64_t now) {
  if (restart_count_ > 0) --restart_count_;
  owner_->send(kTermReq, ++term_id_, {});
  start_timer(now);
}

// With the count at zero the next timeout takes the TO- branch of poll, so the automaton waits one
// restart period and sends no Terminate-Request.
void Fsm::zrc(uint64_t now) {
  restart_count_ = 0;
  start_timer(now);
}

void Fsm::up(uint64_t now) {
  if (state_ == S::Initial) set(S::Closed);
  else if (state_ == S::Starting) {
    irc(true);
    nak_count_ = 0;
    scr(now);
    set(S::ReqSent);
  }
}

void Fsm::down() {
  switch (state_) {
    case S::Closed: set(S::Initial); break;
    case S::Stopped: set(S::Starting); owner_->layer_started(); break;
    case S::Closing: set(S::Initial); break;
    case S::Stopping: case S::ReqSent: case S::AckRcvd: case S::AckSent: set(S::Starting); break;
    case S::Opened: set(S::Starting); owner_->layer_down(); break;
    default: break;
  }
}

void Fsm::open(uint64_t now) {
  switch (state_) {
    case S::Initial: set(S::Starting); owner_->layer_started(); break;
    case S::Closed:
      // The count has to be loaded before scr, which takes one off it.
      irc(true);
      nak_count_ = 0;
      scr(now);
      set(S::ReqSent);
      break;
    case S::Closing: set(S::Stopping); break;
    default: break;
  }
}

void Fsm::close(uint64_t now) {
  switch (state_) {
    case S::Starting: set(S::Initial); owner_->layer_finished(); break;
    case S::Stopped: set(S::Closed); break;
    case S::Stopping: set(S::Closing); break;
    case S::ReqSent: case S::AckRcvd: case S::AckSent:
      // irc(false) loads 2 and str leaves 1. If the peer stays silent, a second Terminate-Request
      // goes out after 3 s, and after 6 s poll reports the layer finished.
      irc(false);
      str(now);
      set(S::Closing);
      break;
    case S::Opened:
      set(S::Closing);
      // The state has already changed, so a callback that asks for state() no longer sees Opened.
      owner_->layer_down();
      irc(false);
      str(now);
      break;
    default: break;
  }
}

void Fsm::poll(uint64_t now) {
  if (!timer_ || now < deadline_) return;
  timer_ = false;
  if (restart_count_ > 0) {  // TO+
    switch (state_) {
      case S::Closing: case S::Stopping: str(now); break;
      // The new request has a new identifier, so the Ack received for the old one no longer counts
      // and AckRcvd falls back to ReqSent. In AckSent our Ack of the peer's request still holds,
      // so that state stays.
      case S::ReqSent: case S::AckRcvd: scr(now); set(S::ReqSent); break;
      case S::AckSent: scr(now); break;
      default: break;
    }
    return;
  }
  switch (state_) {  // TO-
    case S::Closing: set(S::Closed); owner_->layer_finished(); break;
    case S::Stopping: case S::ReqSent: case S::AckRcvd: case S::AckSent:
      set(S::Stopped);
      owner_->layer_finished();
      break;
    default: break;
  }
}

void Fsm::receive(const Control& p, uint64_t now) {
  if (state_ == S::Initial || state_ == S::Starting) return;  // the lower layer is not up
  switch (p.code) {
    case kConfReq: on_request(p, now); break;
    case kConfAck: on_ack(p, now); break;
    case kConfNak: case kConfRej: on_nak_rej(p, now); break;
    case kTermReq: on_term_req(p, now); break;
    case kTermAck: on_term_ack(now); break;
    // The data starts with the refused packet, so its first byte is the refused code. Refusal of a
    // code above 7, such as an echo, leaves the layer up.
    case kCodeRej:
      // a refused code the automaton cannot do without ends the layer
      if (!p.data.empty() && p.data[0] >= kConfReq && p.data[0] <= kCodeRej) rxj_minus(now);
      else if (state_ == S::AckRcvd) set(S::ReqSent);
      break;
    default:
      if (!owner_->other_code(p)) {
        Bytes raw = encode_control(p.code, p.id, p.data);
        code_reject(raw);
      }
      break;
  }
}

void Fsm::code_reject(const Bytes& raw) { owner_->send(kCodeRej, ++reject_id_, raw); }

void Fsm::on_request(const Control& p, uint64_t now) {
  if (state_ == S::Closed) { owner_->send(kTermAck, p.id, {}); return; }
  if (state_ == S::Closing || state_ == S::Stopping) return;
  // A request in Opened means the peer negotiates afresh: the layer above goes down and our own
  // new request goes out before the peer's is answered below.
  if (state_ == S::Opened) {
    set(S::ReqSent);
    owner_->layer_down();
    scr(now);
  } else if (state_ == S::Stopped) {
    irc(true);
    nak_count_ = 0;
    scr(now);
    set(S::ReqSent);
  }
  Bytes reply;
  // Five Naks may go out in one negotiation; at the sixth request nak_count_ is 5 and the owner is
  // told to reject instead. An Ack resets the count.
  uint8_t verdict = owner_->check_request(p.data, nak_count_ >= kMaxFailure, &reply);
  if (verdict == kConfAck) {
    owner_->send(kConfAck, p.id, p.data);
    nak_count_ = 0;
    if (state_ == S::AckRcvd) {
      set(S::Opened);
      owner_->layer_up();
    } else {
      set(S::AckSent);
    }
    return;
  }
  if (verdict == kConfNak) ++nak_count_;
  owner_->send(verdict, p.id, reply);
  if (state_ == S::AckSent) set(S::ReqSent);
}

void Fsm::on_ack(const Control& p, uint64_t now) {
  if (p.id != req_id_) return;  // not an answer to our last request
  if (state_ == S::Closed || state_ == S::Stopped) { owner_->send(kTermAck, p.id, {}); return; }
  switch (state_) {
    case S::ReqSent:
      owner_->acked(p.data);
      irc(true);
      set(S::AckRcvd);  // the restart timer runs on until our own Ack goes out
      break;
    // A second Ack for the same request is unexpected, so negotiation restarts with a new
    // identifier.
    case S::AckRcvd: scr(now); set(S::ReqSent); break;
    case S::AckSent:
      owner_->acked(p.data);
      irc(true);
      set(S::Opened);
      owner_->layer_up();
      break;
    case S::Opened: set(S::ReqSent); owner_->layer_down(); scr(now); break;
    default: break;
  }
}

void Fsm::on_nak_rej(const Control& p, uint64_t now) {
  if (p.id != req_id_) return;
  if (state_ == S::Closed || state_ == S::Stopped) { owner_->send(kTermAck, p.id, {}); return; }
  if (state_ == S::Closing || state_ == S::Stopping) return;
  // The owner has to take in the answer before scr runs, because scr asks it for the options of
  // the next request.
  bool usable = p.code == kConfNak ? owner_->nakked(p.data) : owner_->rejected(p.data);
  if (!usable) return;
  switch (state_) {
    case S::ReqSent: irc(true); scr(now); break;
    case S::AckRcvd: scr(now); set(S::ReqSent); break;
    case S::AckSent: irc(true); scr(now); break;
    case S::Opened: set(S::ReqSent); owner_->layer_down(); scr(now); break;
    default: break;
  }
}

void Fsm::on_term_req(const Control& p, uint64_t now) {
  switch (state_) {
    case S::ReqSent: case S::AckRcvd: case S::AckSent:
      owner_->send(kTermAck, p.id, {});
      set(S::ReqSent);
      break;
    // The peer ends the layer: zrc gives it one restart period after our Terminate-Ack, then poll
    // moves to Stopped and reports the layer finished.
    case S::Opened:
      set(S::Stopping);
      owner_->layer_down();
      zrc(now);
      owner_->send(kTermAck, p.id, {});
      break;
    default: owner_->send(kTermAck, p.id, {}); break;
  }
}

void Fsm::on_term_ack(uint64_t now) {
  switch (state_) {
    case S::Closing: set(S::Closed); owner_->layer_finished(); break;
    case S::Stopping: set(S::Stopped); owner_->layer_finished(); break;
    case S::AckRcvd: set(S::ReqSent); break;
    case S::Opened: set(S::ReqSent); owner_->layer_down(); scr(now); break;
    default: break;
  }
}

void Fsm::rxj_minus(uint64_t now) {
  switch (state_) {
    case S::Closed: case S::Closing: set(S::Closed); owner_->layer_finished(); break;
    case S::Stopped: case S::Stopping: case S::ReqSent: case S::AckRcvd: case S::AckSent:
      set(S::Stopped);
      owner_->layer_finished();
      break;
    case S::Opened:
      set(S::Stopping);
      owner_->layer_down();
      irc(false);
      str(now);
      break;
    default: break;
  }
}

}  // namespace ppp
