// The 802.1X supplicant of the LAN port: the PAE state machine of the 2001
// edition run by the task "tDot1xSupp" from its queue of events and received
// EAP packets, the one-second timers, EAP processing with the MD5-Challenge
// method, the check of EAPOL-Key frames, and the start-up and shell entries.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "bsp/board_startup.h"
#include "dot1x.h"
#include "dot1x_crypto.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "target/boot.h"
#include "target/shell.h"
#include "vx_io.h"

namespace {

// Authenticates the port from one task that handles one queue message at a time, while the
// driver's receive and the one-second watchdog only post to that queue. A received packet is first
// reduced to flags such as reqId, reqAuth, eapSuccess and eapFail; the state update then picks at
// most one transition from them. Entering a state sends its frames, sets its timers and posts
// another event, so evaluation goes on until no flag or timer asks for a change. The logon, the
// method table and the attached EAPOL slot must be in place before the supplicant is created.
constexpr int kQueueDepth = 20;
// queue message types
constexpr int kMsgEvent = 0;
constexpr int kMsgEap = 1;
constexpr int kMsgKey = 2;

constexpr size_t kFrameCopyMax = 1504;  // an EAPOL frame's header and body
// One queue message: its type and the received copy (empty for events),
// carried in the message itself, so that nothing is left allocated when the
// queue goes with a restart.
struct SuppMsg {
  int32_t type;
  // Number of valid bytes in the array below; the queue carries just these, not the whole array.
  uint16_t length;
  uint8_t bytes[kFrameCopyMax];
};

struct Logon {
  char identity[256];
  size_t identity_length;
  char password[256];
  size_t password_length;
};
Logon g_logon{};

QKernelMutex g_methods_mx;
Dot1xMethod g_methods[4];
int g_method_count = 0;

// Owns the running supplicant; set by usrDot1xSuppInit and cleared by usrDot1xSuppStop or a
// restart.
DOT1X_SUPP_app* g_supp = nullptr;

// A restart forgets the supplicant: its task, queue and watchdog are gone.
const bool g_reset_hooked = (sim::add_reset_hook([] {
                               if (!g_supp) return;
                               delete[] g_supp->pending;
                               delete g_supp;
                               g_supp = nullptr;
                             }),
                             true);

uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// Sends the 6 header bytes plus the payload, so an event costs 6 bytes and not the full structure.
// NO_WAIT is required because the watchdog and the driver call this and must not block: a full
// queue gives an error and the message is lost.
int post(DOT1X_SUPP_app* s, int type, const uint8_t* frame = nullptr, size_t length = 0) {
  static thread_local SuppMsg m;  // too big for an interrupt or driver context's stack
  m.type = type;
  m.length = (uint16_t)length;
  if (length) std::memcpy(m.bytes, frame, length);
  return msgQSend(s->queue, reinterpret_cast<const char*>(&m), (unsigned)(offsetof(SuppMsg, bytes) + length), NO_WAIT,
                  MSG_PRI_NORMAL);
}

void event_notify(DOT1X_SUPP_app* s) {
  if (post(s, kMsgEvent) != OK)
    vx::printf("dot1xSuppEventNotify: msgQSend for supp %08x failed\n", (unsigned)(uintptr_t)s);
}

// The one-second watchdog, at interrupt level: it only counts and posts.
void timer_update(intptr_t arg) {
  auto* s = reinterpret_cast<DOT1X_SUPP_app*>(arg);
  bool due = false;
  for (std::atomic<int>* t : {&s->authWhile, &s->heldWhile, &s->startWhen}) {
    int v = t->load();
    // A timer at 0 has expired and one at -1 is idle; neither is counted further. The event is
    // posted on the step from 1 to 0, and the 0 stays until the state machine acts on it.
    if (v > 0) {
      t->store(v - 1);
      if (v - 1 == 0) due = true;
    }
  }
  if (due && post(s, kMsgEvent) != OK) {
    vx::printf("dot1xSuppEventNotify: msgQSend for supp %08x failed\n", (unsigned)(uintptr_t)s);
    return;  // the watchdog stops
  }
  // A VxWorks watchdog fires once, so each run has to arm the next one; the clock rate in ticks
  // makes that one second.
  wdStart(s->watchdog, sysClkRateGet(), timer_update, arg);
}

// The authenticator's address serves just the null check in dot1xEapolSend_app, which addresses
// each frame to the PAE group.
int tx(DOT1X_SUPP_app* s, int type, const uint8_t* body, int length) {
  return dot1xEapolSend_app(s->slot, s->authenticator, type, length, body);
}

int tx_logoff(DOT1X_SUPP_app* s) { return tx(s, EAPOL_LOGOFF, nullptr, 0); }

// Answers with the identifier of the last Request, so that the authenticator can match the two.
// The length counts 5 fixed bytes plus the name: 4 characters give 9 (bytes 0, 9), the longest
// name of 255 gives 260 (bytes 1, 4).
int tx_identity(DOT1X_SUPP_app* s) {
  size_t n = std::strlen(s->identity);
  uint8_t p[5 + 256];
  p[0] = EAP_RESPONSE;
  p[1] = (uint8_t)s->receivedId;
  p[2] = (uint8_t)((n + 5) >> 8);
  p[3] = (uint8_t)(n + 5);
  p[4] = EAP_TYPE_IDENTITY;
  std::memcpy(p + 5, s->identity, n);
  return tx(s, EAPOL_EAP_PACKET, p, (int)(n + 5));
}

int tx_pending(DOT1X_SUPP_app* s) {
  if (!s->pending) {
    vx::printf("dot1xSuppTxRspAuth: no authentication protocol response\n");
    return -1;
  }
  // The packet's own length field says how much to send. The response is freed whether or not the
  // send worked, so it goes out at most once; a repeated Request has the method build a new one.
  int r = tx(s, EAPOL_EAP_PACKET, s->pending, get16(s->pending + 2));
  delete[] s->pending;
  s->pending = nullptr;
  return r;
}

void unauthorized(DOT1X_SUPP_app* s) { s->suppStatus = 0; }

// Called from dot1xSuppStateUpdate_app alone, on the supplicant's task. Entering the current state
// again is a normal step and repeats its actions: this is how CONNECTING sends its next Start.
void enter(DOT1X_SUPP_app* s, int state) {
  s->state = state;
  switch (state) {
    case DOT1X_LOGOFF:
      tx_logoff(s);
      s->logoffSent = 1;
      unauthorized(s);
      break;
    case DOT1X_DISCONNECTED:
      s->eapSuccess = s->eapFail = 0;
      s->startCount = 0;
      s->logoffSent = 0;
      // Must be cleared here, or the event posted below would lead straight back to this state.
      s->initialize = 0;
      s->previousId = 256;
      unauthorized(s);
      s->authPeriod = 30;
      s->heldPeriod = 60;
      s->startPeriod = 30;
      s->maxStart = 3;
      break;
    case DOT1X_CONNECTING:
      s->startWhen = s->startPeriod;
      s->startCount++;
      s->reqId = 0;
      if (dot1xSuppTxStart_app(s) != 0) vx::printf("TxStart Error\n");
      break;
    case DOT1X_ACQUIRED:
      s->authWhile = s->authPeriod;
      s->startCount = 0;
      // Both requests are consumed on entry; a reqId left set would make the next evaluation enter
      // ACQUIRED again and send the identity without end.
      s->reqId = s->reqAuth = 0;
      // The logon is copied afresh for each exchange, so a changed one takes effect at the next
      // identity request. The copy has to come before tx_identity, which reads the supplicant's
      // own field, as the MD5 handler does with the password.
      std::memcpy(s->identity, g_logon.identity, sizeof s->identity);
      std::memcpy(s->password, g_logon.password, sizeof s->password);
      tx_identity(s);
      break;
    case DOT1X_AUTHENTICATING:
      s->authWhile = s->authPeriod;
      s->reqAuth = 0;
      tx_pending(s);
      s->previousId = s->receivedId;
      break;
    case DOT1X_HELD:
      s->heldWhile = s->heldPeriod;
      s->eapSuccess = s->eapFail = 0;
      unauthorized(s);
      break;
    case DOT1X_AUTHENTICATED:
      s->eapSuccess = s->eapFail = 0;
      s->suppStatus = 1;
      // With the last response already sent there is nothing left to transmit, and the idle
      // variant is recorded at once. Otherwise the response goes out first and the state stays
      // AUTHENTICATED.
      if (!s->pending) {
        s->state = DOT1X_AUTHENTICATED_IDLE;
      } else {
        tx_pending(s);
        s->previousId = s->receivedId;
      }
      vx::printf("Supp Authenticated:%d\n", DOT1X_AUTHENTICATED);
      break;
    default:
      break;
  }
  // Flags that are still set, such as a reqId that came together with a reqAuth, get their turn
  // through this event.
  event_notify(s);
}

void drain(DOT1X_SUPP_app* s) {
  static SuppMsg m;
  while (msgQReceive(s->queue, reinterpret_cast<char*>(&m), sizeof m, NO_WAIT) > 0) {
  }
}

// Also takes a half-built supplicant, hence the test of each part. Order matters: the watchdog and
// the EAPOL binding both post to the queue, so they go before it, and the unbind waits for a
// receive still in progress. The slot itself stays with the EAPOL layer.
void teardown(DOT1X_SUPP_app* s) {
  if (s->watchdog) {
    wdCancel(s->watchdog);
    wdDelete(s->watchdog);
  }
  if (s->slot) dot1xEapolUnbind_app(s->slot);
  if (s->queue) {
    drain(s);
    msgQDelete(s->queue);
  }
  delete[] s->pending;
  delete s;
}

// The EAPOL layer's receive, in the driver's context: copy and post.
void eapol_receive(void* cookie, const uint8_t* f, size_t n) {
  auto* s = static_cast<DOT1X_SUPP_app*>(cookie);
  vx::printf("EAPOL packet has been received\n");
  // The fixed offsets hold because the EAPOL layer hands over at least 18 bytes with the VLAN tag
  // removed. The sender's address is kept for each frame, also for the types dropped below.
  std::memcpy(s->authenticator, f + 6, 6);
  int type = f[15];
  if (type != EAPOL_EAP_PACKET && type != EAPOL_KEY) return;
  // a Key frame keeps its EAPOL header; an EAP packet starts at its code
  size_t from = type == EAPOL_KEY ? 14 : 18;
  if (n < from || n - from > kFrameCopyMax) {
    vx::printf("dot1xSuppEapolRcv: failed to copy packet\n");
    return;
  }
  if (post(s, type == EAPOL_KEY ? kMsgKey : kMsgEap, f + from, n - from) != OK)
    vx::printf("dot1xSuppEapolRcv: msgQSend for supp %08x failed\n", (unsigned)(uintptr_t)s);
}

void eapol_error(void* cookie, int error) {
  (void)cookie;
  vx::printf("dot1xSuppEapolError: frame refused (%d)\n", error);
}

void task_loop(intptr_t arg, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
               intptr_t) {
  auto* s = reinterpret_cast<DOT1X_SUPP_app*>(arg);
  wdStart(s->watchdog, sysClkRateGet(), timer_update, arg);
  static SuppMsg m;  // the one supplicant task's receive buffer
  for (;;) {
    int got = msgQReceive(s->queue, reinterpret_cast<char*>(&m), sizeof m, WAIT_FOREVER);
    // The cast keeps the comparison signed: an ERROR of -1 compared with the unsigned offset would
    // count as a huge length and pass. A failed receive ends the task.
    if (got < (int)offsetof(SuppMsg, bytes)) {
      vx::printf("dot1xSuppTaskLoop: msgQReceive failed for pSupp = %08x", (unsigned)(uintptr_t)s);
      return;
    }
    int ok = 0;
    if (m.type == kMsgEvent) ok = 0;
    else if (m.type == kMsgEap) ok = dot1xSuppEapProcess_app(s, m.bytes, m.length);
    else if (m.type == kMsgKey) ok = dot1xSuppKeyProcess_app(s, m.bytes, m.length);
    else {
      vx::printf("dot1xSuppTaskLoop: unhandled message type\n");
      ok = -1;
    }
    // A refused packet does not evaluate the state machine; an event does so each time.
    if (ok == 0) dot1xSuppStateUpdate_app(s);
  }
}

// The pointer leads into the table and outlives the lock. A supplicant keeps it as its method, so
// a later registration changes the entry it uses.
const Dot1xMethod* method_of_type(int type) {
  std::lock_guard<QKernelMutex> lk(g_methods_mx);
  for (int i = 0; i < g_method_count; ++i)
    if (g_methods[i].type == type) return &g_methods[i];
  return nullptr;
}

// Gives the type a Nak proposes, MD5 if the table is empty.
int first_method_type() {
  std::lock_guard<QKernelMutex> lk(g_methods_mx);
  return g_method_count ? g_methods[0].type : EAP_TYPE_MD5;
}

}  // namespace

int usrDot1xSuppLogonSet(const char* identity, const char* password) {
  if (!identity || !password) return -1;
  size_t ni = std::strlen(identity), np = std::strlen(password);
  // Checked before the old logon is wiped, so a refused call leaves that one in force. At most 255
  // characters in zeroed 256-byte fields also guarantees the terminator.
  if (ni > DOT1X_LOGON_MAX || np > DOT1X_LOGON_MAX) return -1;
  std::memset(&g_logon, 0, sizeof g_logon);
  std::memcpy(g_logon.identity, identity, ni);
  g_logon.identity_length = ni;
  std::memcpy(g_logon.password, password, np);
  g_logon.password_length = np;
  return 0;
}

// Replaces the whole table rather than adding to it; a count of 0 empties it, and then the pointer
// may be null.
int dot1xSuppLibInit(int count, const Dot1xMethod* methods) {
  if (count < 0 || count > (int)(sizeof g_methods / sizeof g_methods[0]) || (count && !methods)) return -1;
  std::lock_guard<QKernelMutex> lk(g_methods_mx);
  for (int i = 0; i < count; ++i) g_methods[i] = methods[i];
  g_method_count = count;
  return 0;
}

int usrDot1xSuppLibInit() {
  static const Dot1xMethod table[] = {{dot1xSuppMD5Handler, EAP_TYPE_MD5}};
  return dot1xSuppLibInit(1, table);
}

// Only a valid MD5 Request yields a response, so the other events and codes may be passed a null
// response pointer. For a Request it must be a real address, as it is written without a further
// test.
int dot1xSuppMD5Handler(DOT1X_SUPP_app* s, int event, const uint8_t* eap, size_t length, uint8_t** response) {
  if (response) *response = nullptr;
  if (event == DOT1X_METHOD_STOP) {
    vx::printf("Now Supplicant Stopping\n");
    return 0;
  }
  if (event == DOT1X_METHOD_IDENTITY_AGAIN) {
    vx::printf("Receive Request/Identity Again.\n");
    return 0;
  }
  if (!s || !eap || length < 4) return -1;
  int code = eap[0];
  if (code == EAP_SUCCESS) {
    vx::printf("[EAP-MD5] Authentication Success\n");
    return 0;
  }
  if (code == EAP_FAILURE) {
    vx::printf("[EAP-MD5] Authentication FAILURE\n");
    return 0;
  }
  if (code != EAP_REQUEST) {
    vx::printf("[EAP-MD5] Unavailable code\n");
    return -1;
  }
  if (length < 5 || eap[4] != EAP_TYPE_MD5) {
    vx::printf("dot1xSuppMD5Handler: None MD5 EAP type %d\n", length < 5 ? 0 : eap[4]);
    return -1;
  }
  const uint8_t* data = eap + 5;
  size_t data_length = length - 5;
  if (!data_length) {
    vx::printf("Invalid Challenge MD5 request!!!\n");
    return -1;
  }
  size_t value_size = data[0];
  // One byte of the data is the size itself. An EAP length of 22 leaves 17 data bytes, so a
  // challenge of 16 fits and a claimed 17 is refused. Bytes after the challenge are ignored.
  if (value_size == 0 || value_size > data_length - 1) {
    vx::printf("Invalid MD5 Challenge..!!!\n");
    return -1;
  }
  // 4 header bytes, type, value size and 16 digest bytes make 22. The caller takes ownership and
  // must release it with delete[].
  uint8_t* r = new (std::nothrow) uint8_t[22];
  if (!r) {
    vx::printf("malloc failed in procReqMD5!!\n");
    return -1;
  }
  // Response: code, identifier, length 22, type MD5, value-size 16, then
  // MD5(identifier, password, challenge)
  r[0] = EAP_RESPONSE;
  r[1] = eap[1];
  r[2] = 0;
  r[3] = 22;
  r[4] = EAP_TYPE_MD5;
  r[5] = 16;
  const uint8_t* pieces[3] = {eap + 1, reinterpret_cast<const uint8_t*>(s->password), data + 1};
  size_t lengths[3] = {1, std::strlen(s->password), value_size};
  md5_vector(3, pieces, lengths, r + 6);
  *response = r;
  return 0;
}

int dot1xSuppTxStart_app(DOT1X_SUPP_app* s) {
  vx::printf("inside TxStart_app\n");
  // Counts attempts, before the outcome of the send is known. The shell's Start also passes here,
  // without touching startCount or the retry timer.
  s->startsSent++;
  return tx(s, EAPOL_START, nullptr, 0);
}

int dot1xSuppEapProcess_app(DOT1X_SUPP_app* s, const uint8_t* eap, size_t length) {
  if (length < 4) return -1;
  size_t eap_length = get16(eap + 2);
  if (eap_length < 4 || eap_length > length) return -1;  // frame shorter than its EAP length
  // From here on the packet's own length rules, so trailing bytes are ignored: 40 received bytes
  // with an EAP length of 22 are handled as 22.
  length = eap_length;
  int code = eap[0];
  switch (code) {
    case EAP_REQUEST: {
      if (length < 5) return -1;
      s->receivedId = eap[1];
      int type = eap[4];
      if (type == EAP_TYPE_IDENTITY) {
        // Just noted here; the answer is sent when the state machine enters ACQUIRED.
        s->reqId = 1;
        if (s->method) s->method->handler(s, DOT1X_METHOD_IDENTITY_AGAIN, eap, length, nullptr);
        return 0;
      }
      uint8_t* response = nullptr;
      // A method that has once produced a response is kept, and later Requests go to it whatever
      // their type. The table lookup, and with it the Nak, applies only until then.
      const Dot1xMethod* m = s->method ? s->method : method_of_type(type);
      if (m) {
        if (m->handler(s, DOT1X_METHOD_PACKET, eap, length, &response) != 0 || !response) return -1;
        s->method = m;
      } else {
        response = new (std::nothrow) uint8_t[6];
        if (!response) return -1;
        // Nak proposing the first registered method
        const uint8_t nak[6] = {EAP_RESPONSE, eap[1], 0, 6, EAP_TYPE_NAK, (uint8_t)first_method_type()};
        std::memcpy(response, nak, 6);
      }
      // An earlier response that was not sent yet is superseded by the newer one.
      delete[] s->pending;
      s->pending = response;
      s->reqAuth = 1;
      return 0;
    }
    case EAP_SUCCESS:
      s->eapSuccess = 1;
      if (!s->method) {
        vx::printf("dot1xSuppEapProcess: EAP-Success received for pSupp=0x%08x, no handler registered\n",
                   (unsigned)(uintptr_t)s);
      } else {
        s->method->handler(s, DOT1X_METHOD_PACKET, eap, length, nullptr);
      }
      // acted on at once: the authenticator has opened the port already
      return 0;
    case EAP_FAILURE:
      s->eapFail = 1;
      if (s->method) s->method->handler(s, DOT1X_METHOD_PACKET, eap, length, nullptr);
      return 0;
    case EAP_RESPONSE:
      if (s->state != DOT1X_AUTHENTICATED && s->state != DOT1X_AUTHENTICATED_IDLE) return -1;
      if (!s->method) {
        vx::printf("dot1xSuppEapProcess: EAP-Response received with no EAP specific handler registered\n");
        return -1;
      }
      return s->method->handler(s, DOT1X_METHOD_PACKET, eap, length, nullptr) == 0 ? 0 : -1;
    default:
      vx::printf("dot1xSuppEapProcess: unhandled EAP type %d\n", code);
      return -1;
  }
}

void dot1xSuppStateUpdate_app(DOT1X_SUPP_app* s) {
  // The tests run in order of priority and the first match ends the call: reset or port down,
  // logoff, failure, success, then the rules of the current state. If failure and success are both
  // set, HELD wins and clears both.
  if (s->initialize || !s->portEnabled) {
    enter(s, DOT1X_DISCONNECTED);
    return;
  }
  if (s->userLogoff && !s->logoffSent) { enter(s, DOT1X_LOGOFF); return; }
  bool logged_off = s->userLogoff != 0;
  if (s->eapFail && !logged_off) { enter(s, DOT1X_HELD); return; }
  if (s->eapSuccess && !logged_off) { enter(s, DOT1X_AUTHENTICATED); return; }
  switch (s->state.load()) {
    case DOT1X_LOGOFF:
      if (!s->userLogoff) enter(s, DOT1X_DISCONNECTED);
      break;
    case DOT1X_DISCONNECTED:
      enter(s, DOT1X_CONNECTING);
      break;
    case DOT1X_CONNECTING:
      // Tested before the timer, so a request that arrives in the last second still wins.
      if (s->reqId) enter(s, DOT1X_ACQUIRED);
      else if (s->startWhen == 0 && s->startCount >= s->maxStart) {
        // Back to idle, so that the expiry is not seen again. With a period of 30 and a maximum of
        // 3, Starts go out at 0, 30 and 60 seconds; at 90 the count is 3 and the port counts as
        // authenticated, since no authenticator has answered.
        s->startWhen = -1;
        enter(s, DOT1X_AUTHENTICATED);
      } else if (s->startWhen == 0) enter(s, DOT1X_CONNECTING);
      break;
    case DOT1X_ACQUIRED:
    case DOT1X_AUTHENTICATING:
      // Each new challenge enters AUTHENTICATING again and restarts the 30-second limit. If that
      // runs out with no request, the exchange begins anew with a Start.
      if (s->reqAuth) enter(s, DOT1X_AUTHENTICATING);
      else if (s->reqId) enter(s, DOT1X_ACQUIRED);
      else if (s->authWhile == 0) { s->authWhile = -1; enter(s, DOT1X_CONNECTING); }
      break;
    case DOT1X_HELD:
      // An identity request ends the hold early; otherwise it lasts the full 60 seconds.
      if (s->reqId) enter(s, DOT1X_ACQUIRED);
      else if (s->heldWhile == 0) { s->heldWhile = -1; enter(s, DOT1X_CONNECTING); }
      break;
    case DOT1X_AUTHENTICATED:
      if (s->reqId) enter(s, DOT1X_ACQUIRED);
      else if (s->reqAuth) { s->reqAuth = 0; enter(s, DOT1X_AUTHENTICATED); }
      break;
    case DOT1X_AUTHENTICATED_IDLE:
      // Reauthentication starts here. suppStatus stays authorized meanwhile, because only LOGOFF,
      // DISCONNECTED and HELD clear it.
      if (s->reqId) enter(s, DOT1X_ACQUIRED);
      break;
    default:
      break;
  }
}

int dot1xSuppKeyDecipher_app(const DOT1X_SUPP_app* s, const uint8_t* b, size_t key_length, uint8_t* key) {
  // the body: descriptor type 1, key length 2, replay counter 8, key IV 16
  // (from byte 11), key index 1, key signature 16, key (from byte 44)
  constexpr size_t kIvAt = 11, kIvBytes = 16, kKeyAt = 44;
  // The body's own length is not known here: the caller must make sure that 44 + key_length bytes
  // can be read.
  if (!s || !b || !key || key_length > 13) return -1;
  std::memcpy(key, b + kKeyAt, key_length);
  size_t session = std::min(s->sessionKeyLength, sizeof s->sessionKey);
  uint8_t rc4_key[kIvBytes + sizeof s->sessionKey];
  std::memcpy(rc4_key, b + kIvAt, kIvBytes);
  std::memcpy(rc4_key + kIvBytes, s->sessionKey, session);
  WB4_CTX_app c;
  // The IV and session key together may not exceed RC4's 256 bytes, so a session key of up to 240
  // works and 241 gives -1. After a failure the output still holds the enciphered bytes.
  int r = dot1xWb4KeyGen_app(&c, rc4_key, kIvBytes + session);
  if (r == 0) dot1xWb4_app(&c, key_length, key);
  std::memset(rc4_key, 0, sizeof rc4_key);
  return r == 0 ? 0 : -1;
}

int dot1xSuppKeyProcess_app(DOT1X_SUPP_app* s, const uint8_t* f, size_t n) {
  // EAPOL header (4), then: descriptor type 1, key length 2, replay counter 8,
  // key IV 16, key index 1, key signature 16, key
  constexpr size_t kBody = 44;
  if (n < 4 + kBody) {
    vx::printf("dot1xSuppKeyValidate: Invalid EAPOL length %u for %d byte key\n", (unsigned)(n < 4 ? 0 : n - 4), 0);
    return -1;
  }
  const uint8_t* b = f + 4;
  size_t body = get16(f + 2);
  // Never trusts the header beyond the bytes received, as the body is read and copied by this
  // length below.
  if (body > n - 4) body = n - 4;
  if (b[0] != 1) {
    vx::printf("dot1xSuppKeyValidate: Non-WB4 key type %d unhandled\n", b[0]);
    return -1;
  }
  size_t key_length = get16(b + 1);
  // Two forms are accepted: 44 bytes without a key, meaning the session key itself is to be used,
  // or 44 plus the key, such as 57 for 13 bytes.
  if (body != kBody && body != kBody + key_length) {
    vx::printf("dot1xSuppKeyValidate: Invalid EAPOL length %u for %u byte key\n", (unsigned)body,
               (unsigned)key_length);
    return -1;
  }
  constexpr size_t kKeyMax = 13;
  if (key_length > kKeyMax) {
    vx::printf("dot1xSuppKeyValidate: Key length is %u is too big for EAPOL_KEY_MAX_SIZE of %u\n",
               (unsigned)key_length, (unsigned)kKeyMax);
    return -1;
  }
  if (body == kBody && s->sessionKeyLength < key_length) {
    vx::printf("dot1xSuppKeyValidate: Use of %u bytes of session key needed but session key is only %u bytes\n",
               (unsigned)key_length, (unsigned)s->sessionKeyLength);
    return -1;
  }
  // The signature covers the EAPOL header and the body with its own field zeroed, so that is done
  // on a copy. The field starts at body byte 28, after 1 + 2 + 8 + 16 + 1 bytes.
  std::vector<uint8_t> zeroed(f, f + 4 + body);
  std::memset(zeroed.data() + 4 + 28, 0, 16);
  uint8_t sig[16];
  dot1xHmacMd5_app(s->sessionKey, s->sessionKeyLength, zeroed.data(), zeroed.size(), sig);
  if (std::memcmp(sig, b + 28, 16) != 0) {
    vx::printf("dot1xSuppKeyValidate: Key signature check failed\n");
    return -1;
  }
  // The top bit marks a unicast key and the lower seven are the slot: 0x82 is unicast, slot 2.
  int index = b[27] & 0x7F;
  if (index >= 4) {
    vx::printf("dot1xSuppValidate: Invalid key index %d.  Only %d key slots in 802.11 driver\n", index, 4);
    return -1;
  }
  uint8_t key[kKeyMax];
  if (body == kBody) {
    std::memcpy(key, s->sessionKey, key_length);
  } else if (dot1xSuppKeyDecipher_app(s, b, key_length, key) != 0) {
    return -1;
  }
  // Only 40-bit and 104-bit WEP keys pass; a length of 0 gets this far and is refused here.
  if (key_length != 5 && key_length != 13) {
    vx::printf("dot1xSuppKeySet: Invalid WEP key length of %u bits\n", (unsigned)key_length * 8);
    return -1;
  }
  bool unicast = (b[27] & 0x80) != 0;
  // The EAPOL layer refuses both requests, having no WEP slots, so even a frame that passes all
  // checks ends in -1 and leaves the state machine alone.
  int r = dot1xEapolIoctl_app(s->slot, unicast ? EAPOL_IOCTL_WEP_DEFAULT_SET : EAPOL_IOCTL_WEP_KEY_SET, key);
  std::memset(key, 0, sizeof key);
  if (r != 0) {
    vx::printf("dot1xSuppKeyProcess: Failed to put WEP Key of length %u in slot %d as a %scast key\n",
               (unsigned)key_length, index, unicast ? "uni" : "broad");
    return -1;
  }
  return 0;
}

DOT1X_SUPP_app* dot1xSuppInit_app(int unit, const char* device) {
  // The empty parentheses matter: they zero the arrays that have no initializer, such as the
  // identity, password and session key.
  auto* s = new (std::nothrow) DOT1X_SUPP_app();
  if (!s || !device) {
    delete s;
    return nullptr;
  }
  std::snprintf(s->device, sizeof s->device, "%s", device);
  s->unit = unit;
  s->watchdog = wdCreate();
  s->queue = msgQCreate(kQueueDepth, (int)sizeof(SuppMsg), MSG_Q_FIFO);
  s->slot = dot1xEapolFindByDevice_app(unit, device);
  // The queue has to exist before the bind, since frames may arrive from then on; they wait there
  // until the task runs.
  if (!s->watchdog || !s->queue || !s->slot || dot1xEapolBind_app(s->slot, eapol_receive, eapol_error, s) != 0) {
    teardown(s);
    return nullptr;
  }
  // Makes the first evaluation enter DISCONNECTED, whose own event then leads to CONNECTING and
  // the first Start.
  s->initialize = 1;
  s->portEnabled = 1;
  std::memcpy(s->authenticator, dot1x_pae_group, 6);
  s->task = taskSpawn("tDot1xSupp", 100, 0, 10000, task_loop, reinterpret_cast<intptr_t>(s));
  if (s->task == ERROR) {
    teardown(s);
    return nullptr;
  }
  // Needed to get going: the task waits for a message, and with all timers idle the watchdog would
  // post none.
  event_notify(s);
  return s;
}

void dot1xSuppStop_app(DOT1X_SUPP_app* s) {
  if (!s) return;
  if (s->method) s->method->handler(s, DOT1X_METHOD_STOP, nullptr, 0, nullptr);
  else dot1xSuppMD5Handler(s, DOT1X_METHOD_STOP, nullptr, 0, nullptr);
  // The Logoff needs the slot, so it is sent before anything is taken down.
  if (tx_logoff(s) != 0) vx::printf("dot1xSuppStop: dot1xSuppTxLogoff failed\n");
  // The task must be gone before teardown deletes the queue and the record it works on.
  if (s->task && s->task != ERROR && s->task != taskIdSelf()) taskDelete(s->task);
  teardown(s);
}

void dot1xSuppShow(const DOT1X_SUPP_app* s) {
  // Indexed by the state's value. Both authenticated states share one word, and the number printed
  // beside it tells them apart.
  static const char* const names[] = {"LOGOFF", "DISCONNECTED", "CONNECTING", "ACQUIRED", "AUTHENTICATING",
                                      "HELD", "AUTHENTICATED", "AUTHENTICATED"};
  if (!s) {
    vx::printf("802.1x supplicant is not running\n");
    return;
  }
  int st = s->state.load();
  vx::printf("802.1x supplicant on %s%d\n", s->device, s->unit);
  vx::printf("  state        : %s (%d)\n", st >= 0 && st <= 7 ? names[st] : "?", st);
  vx::printf("  status       : %s\n", s->suppStatus ? "authorized" : "unauthorized");
  vx::printf("  identity     : %s\n", g_logon.identity);  // the password is never shown
  vx::printf("  startCount %d  authWhile %d  heldWhile %d  startWhen %d\n", s->startCount, s->authWhile.load(),
             s->heldWhile.load(), s->startWhen.load());
  vx::printf("  authenticator: %02x:%02x:%02x:%02x:%02x:%02x\n", s->authenticator[0], s->authenticator[1],
             s->authenticator[2], s->authenticator[3], s->authenticator[4], s->authenticator[5]);
}

// ---------------------------------------------------------------- start-up

int usrDot1xSuppInit(const char* identity, const char* password) {
  vx::printf("Hello\n");
  vx::printf("Hello\n");
  taskDelay(5);
  if (usrDot1xSuppLogonSet(identity, password) != 0) {
    vx::printf("dot1xSuppLogonSet() Failed..\n");
    return -1;
  }
  if (usrDot1xSuppLibInit() != 0) {
    vx::printf("dot1xSuppLibInit() Failed..\n");
    return -1;
  }
  // Fails while the layer from an earlier start exists. usrDot1xSuppStop leaves it in place, so
  // dot1xEapolShutdown_app must run before another start.
  if (dot1xEapolInit_app(32) != 0) {
    vx::printf("dot1xEapolInit_app() Failed..\n");
    return -1;
  }
  bool nat = DRN48XX_get_network_type() == 1;
  const char* device = nat ? "cpmac" : "esw";
  int unit = nat ? 0 : 3;
  // The last argument makes the port's own MAC the source address instead of the PAE group
  // address.
  if (dot1xEapolAttach_app(unit, device, 1) != 0) {
    vx::printf("dot1xEapolAttach_app() Failed..\n");
    return -1;
  }
  g_supp = dot1xSuppInit_app(unit, device);
  if (!g_supp) return -1;
  sim::shell_add_symbol("usrDot1xSuppStop", &usrDot1xSuppStop);
  sim::shell_add_symbol("usrDot1xSuppShow", &usrDot1xSuppShow);
  sim::shell_add_symbol("usrDot1xSuppStart", &usrDot1xSuppStart);
  return 0;
}

void usrDot1xSuppStop() {
  DOT1X_SUPP_app* s = g_supp;
  // Cleared first, so the other entries find no supplicant while this one is being taken down; a
  // second stop passes null and does nothing.
  g_supp = nullptr;
  dot1xSuppStop_app(s);
}

void usrDot1xSuppShow() { dot1xSuppShow(g_supp); }

void usrDot1xSuppStart() {
  if (g_supp) dot1xSuppTxStart_app(g_supp);
}

// The caller only borrows the pointer; it is dead after usrDot1xSuppStop or a restart.
DOT1X_SUPP_app* usrDot1xSuppGet() { return g_supp; }
