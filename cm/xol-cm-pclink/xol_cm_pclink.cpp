// The PC link's frame entry: the login that opens a session bound to the
// companion's address, the keep-alive, the check that every other frame
// comes from that address with that session's bytes, the one reply buffer,
// the error reply, the indications that drive the busy state, and the
// watchdog's request to end a silent busy session.
#include "cm/xol-cm-pclink/xol_cm_pclink.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_misc.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_pbook.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_call_msg.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_info.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_login_hold.h"
#include "common/common-qlib/core/q_sock.h"
#include "vx_random.h"
#include "vxworks.h"

namespace {
QCmMirelSession g_session;

// g_mirel_header: 7E 80 "PZ", the length, four filler bytes, the ids
const uint8_t g_mirel_header[MIREL_HEADER_SIZE] = {0x7E, 0x80, 'P', 'Z', 0, 0, 0, 0, 0, 0, 0, 0};
uint8_t g_mirel_send_data[MIREL_FRAME_MAX];
// the received frame, cleared before each one: a field beyond the received
// length reads as zero
uint8_t g_mirel_recv_data[MIREL_FRAME_MAX];

constexpr int kLoginReplyLength = 24;
constexpr int kKeepAliveReplyLength = 16;
constexpr int kErrorLength = 16;
constexpr int kCredentialChars = 8;
constexpr uint32_t kAliveWrap = 0x0FFFFFFF;
// Failed logins, held back per sender address (q_login_hold.h).
QLoginHold g_login_hold;
// the data of a login: the number in d[0..7], the password in d[16..23]
constexpr int kLoginDataLength = 24;

// the watchdog's request to the CM task
constexpr uint32_t kWatchdogClose = 0x4D434C53;  // "MCLS"

#define MIREL_TRACE(level, ...) dbg_mirelPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

void put16(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}
uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }

// The value as the login compares it: at most 8 characters, ending at a
// NUL, padded with zeros.
void credential(uint8_t out[kCredentialChars], const uint8_t* text, int room) {
  std::memset(out, 0, kCredentialChars);
  for (int i = 0; i < kCredentialChars && i < room && text[i]; ++i) out[i] = text[i];
}

// Compares in a time that does not depend on where the values differ.
bool same_credential(const uint8_t a[kCredentialChars], const uint8_t b[kCredentialChars]) {
  uint8_t diff = 0;
  for (int i = 0; i < kCredentialChars; ++i) diff |= (uint8_t)(a[i] ^ b[i]);
  return diff == 0;
}

// The registration password the telephone presents to the PBX: the
// PHONE_START field in KP; the IAP PHONE_START carries none, so there the
// configured one.
void own_password(const QCm* cm, uint8_t out[kCredentialChars]) {
  if (get_protocol_type() == Q_CM_PROTOCOL_KP)
    credential(out, cm->phone_start + q_cm_phone_start_at(36), 8);
  else
    credential(out, reinterpret_cast<const uint8_t*>(cm->phone_pass), (int)sizeof cm->phone_pass);
}

void mirel_login(QCm* cm, const uint8_t* f, int length, uint32_t ip) {
  if (length < MIREL_HEADER_SIZE + kLoginDataLength) {
    MIREL_TRACE(3, "[Mirel] login of %d bytes, shorter than its fields, dropped", length);
    return;
  }
  const uint8_t* d = f + MIREL_HEADER_SIZE;
  uint8_t session[4];
  uint8_t drawn[4];
  bool random_ok = vx::random_bytes(drawn, sizeof drawn) == 0;
  for (int i = 0; i < 4; ++i) session[i] = (uint8_t)(drawn[i] % 100);
  bool held = g_login_hold.held(ip);
  bool ok = false;
  if (!held && random_ok) {
    uint8_t number[kCredentialChars], own_number[kCredentialChars];
    uint8_t pass[kCredentialChars], own_pass[kCredentialChars];
    credential(number, d, 8);
    credential(own_number, reinterpret_cast<const uint8_t*>(cm->alias), (int)sizeof cm->alias);
    credential(pass, d + 16, 8);
    own_password(cm, own_pass);
    // both compared whole, whichever differs; an unknown own number (not
    // registered) opens nothing
    bool number_ok = same_credential(number, own_number);
    bool pass_ok = same_credential(pass, own_pass);
    ok = number_ok & pass_ok & (own_number[0] != 0);
    std::memset(pass, 0, sizeof pass);
    std::memset(own_pass, 0, sizeof own_pass);
  }
  uint8_t* r = mirel_reply_start(kLoginReplyLength, 0x00, 0x01);
  uint8_t* rd = r + MIREL_HEADER_SIZE;
  rd[0] = ok ? 0 : 1;
  std::memcpy(rd + 1, session, 4);
  rd[5] = 10;
  rd[6] = 0;
  rd[7] = 9;
  rd[11] = cm->phone_setup.language == 1 ? 1 : 0;
  if (ok) {
    MIREL_TRACE(3, "[Mirel Log in OK !!]");
    std::memcpy(g_session.session, session, 4);
    g_session.pc_msg = 0;
    g_session.login_ok = 1;
    g_session.login_ip = ip;
    g_login_hold.succeeded(ip);
  } else {
    MIREL_TRACE(3, held ? "[Mirel Log in Not OK !!] (held back after failed logins)" : "[Mirel Log in Not OK !!]");
    if (!held) g_login_hold.failed(ip);
  }
  mirel_msg_send(ip, r);
}

bool from_session(const uint8_t* f, uint32_t ip) {
  return g_session.login_ok && ip == g_session.login_ip &&
         std::memcmp(f + MIREL_OFF_SESSION, g_session.session, 4) == 0;
}

void mirel_keep_alive(const uint8_t* f, uint32_t ip) {
  bool ok = from_session(f, ip);
  uint8_t* r = mirel_reply_start(kKeepAliveReplyLength, 0x00, 0x11);
  r[MIREL_HEADER_SIZE] = ok ? 0 : 1;
  r[MIREL_HEADER_SIZE + 1] = 10;
  MIREL_TRACE(3, ok ? "[Keep alive msg send OK !!]" : "[Keep alive msg send not OK !!]");
  mirel_msg_send(ip, r);
  // only the logged-in companion keeps a busy session alive
  if (ok) g_session.alive_count = g_session.alive_count >= kAliveWrap ? 0 : g_session.alive_count + 1;
}
}  // namespace

QCmMirelSession& q_cm_mirel_session() { return g_session; }

uint32_t q_cm_mirel_login_failures(uint32_t ip) { return g_login_hold.failures(ip); }

void q_cm_mirel_reset() {
  g_session = QCmMirelSession{};
  g_login_hold.reset();
}

uint8_t* mirel_reply_start(int length, uint8_t main_id, uint8_t sub_id) {
  std::memset(g_mirel_send_data, 0, sizeof g_mirel_send_data);
  std::memcpy(g_mirel_send_data, g_mirel_header, MIREL_HEADER_SIZE);
  put16(g_mirel_send_data + MIREL_OFF_LENGTH, (uint32_t)length);
  g_mirel_send_data[MIREL_OFF_MAIN] = main_id;
  g_mirel_send_data[MIREL_OFF_SUB] = sub_id;
  return g_mirel_send_data;
}

void mirel_msg_send_print(const uint8_t* f) {
  MIREL_TRACE(3, "[Req. to Mirel : mainID = %02x subid = %02x]", f[MIREL_OFF_MAIN], f[MIREL_OFF_SUB]);
}

void mirel_msg_recv_print(const uint8_t* f) {
  MIREL_TRACE(3, "[Rcv. from Mirel :  mainID = %02x subid = %02x]", f[MIREL_OFF_MAIN], f[MIREL_OFF_SUB]);
}

int mirel_msg_send(uint32_t address, const uint8_t* f) {
  QCm* cm = q_cm_get_handle();
  int length = get16(f + MIREL_OFF_LENGTH);
  if (length > MIREL_FRAME_MAX) length = MIREL_FRAME_MAX;
  mirel_msg_send_print(f);
  if (cm && cm->sock_fd > 0) {
    uint16_t port = cm->server_port ? cm->server_port : IAP_SIGNAL_PORT;
    q_sock_dgram_send(cm->sock_fd, f, length, address, port);
  }
  return 1;
}

int mirel_error_msg_send(uint32_t address, uint8_t code) {
  uint8_t* r = mirel_reply_start(kErrorLength, 0x0E, 0x0E);
  r[MIREL_HEADER_SIZE] = code;
  return mirel_msg_send(address, r);
}

int mirel_notify_send(QCm* cm, uint8_t* f, int length) {
  if (!cm || !f || !g_session.login_ok) return 0;
  std::memcpy(f, g_mirel_header, 6);
  put16(f + MIREL_OFF_LENGTH, (uint32_t)length);
  std::memcpy(f + MIREL_OFF_SESSION, g_session.session, 4);
  mirel_msg_send_print(f);
  q_sock_dgram_send(cm->sock_fd, f, length, g_session.login_ip, IAP_SIGNAL_PORT);
  return 1;
}

int mirel_msg_send_to_ui(QCm* cm, uint32_t id) {
  if (!cm || cm->ind_ca_fd <= 0) {
    q_assert_failed("cm && cm->ind_ca_fd > 0", __FILE__, __LINE__);
    return 500;
  }
  if (id == Q_KV_CM_IND_MIREL_OPEN) {
    g_session.running = 1;
    q_cm_send_prog_busy(cm, 1);
  } else if (id == Q_KV_CM_IND_MIREL_CLOSE || id == Q_KV_CM_IND_MIREL_BG_UPDATE) {
    g_session.running = 0;
    q_cm_send_prog_busy(cm, 0);
  }
  uint8_t r[Q_CM_IF_MSG_MAX];
  return q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_bare(id, r, sizeof r));
}

int calc_blk_chkSum(const uint8_t* buffer, int size) {
  if (size > 1024) return -1;
  if (!buffer || size <= 0) return 0;
  uint8_t x = 0;
  for (int i = 0; i < size; ++i) x ^= buffer[i];
  return x;
}

int q_cm_mirel_msg_cb(QCm* cm, const uint8_t* frame, int length, uint32_t ip, uint16_t port) {
  if (!cm || !frame || length < 1) {
    q_assert_failed("cm && frame && length > 0", __FILE__, __LINE__);
    return 511;
  }
  if (length < MIREL_HEADER_SIZE) {
    MIREL_TRACE(3, "[Mirel] frame of %d bytes, shorter than the header, dropped", length);
    return 1;
  }
  ++g_session.frames;
  g_session.peer_ip = ip;
  g_session.peer_port = port;
  int n = length > MIREL_FRAME_MAX ? MIREL_FRAME_MAX : length;
  std::memset(g_mirel_recv_data, 0, sizeof g_mirel_recv_data);
  std::memcpy(g_mirel_recv_data, frame, (size_t)n);
  const uint8_t* f = g_mirel_recv_data;
  mirel_msg_recv_print(f);
  int8_t main_id = (int8_t)f[MIREL_OFF_MAIN];
  uint8_t sub_id = f[MIREL_OFF_SUB];
  if (main_id == 0) {
    if (sub_id == 0x00) mirel_login(cm, f, n, ip);
    else if (sub_id == 0x10) mirel_keep_alive(f, ip);
    return 1;
  }
  if (main_id < 0 || main_id > 7) {
    MIREL_TRACE(3, "[Unknown msg received !!]");
    return 1;
  }
  if (!from_session(f, ip)) {
    MIREL_TRACE(3, "[Mirel] frame %02x/%02x outside the session dropped", (unsigned)main_id, sub_id);
    return 1;
  }
  switch (main_id) {
    case 1: return mirel_pbook_msg(cm, f, n, ip);
    case 2: return mirel_image_msg(cm, f, n, ip);
    case 3: return mirel_ring_msg(cm, f, n, ip);
    case 5: return mirel_dial_msg(cm, f, n, ip);
    case 6: return mirel_sms_msg(cm, f, n, ip);
    case 7: return mirel_settings_msg(cm, f, n, ip);
    default: return 1;  // main 4 comes only from the telephone
  }
}

int q_cm_mirel_watchdog_post(QCm* cm) {
  if (!cm || cm->req_pclink_fd <= 0) return 0;
  uint8_t m[4];
  std::memcpy(m, &kWatchdogClose, 4);
  return q_vxworks_pipe_send(cm->req_pclink_fd, m, sizeof m) > 0 ? 1 : 0;
}

int q_cm_mirel_watchdog_recv(int fd, int, int, void* arg) {
  QCm* cm = static_cast<QCm*>(arg);
  uint8_t m[16] = {0};
  int n = q_vxworks_pipe_receive(fd, m, sizeof m);
  uint32_t what = 0;
  if (n >= 4) std::memcpy(&what, m, 4);
  if (!cm || what != kWatchdogClose) return 0;
  q_cm_lock(cm);
  // the session may have ended while the request waited
  if (g_session.running) {
    q_cm_mirel_close_file();
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
  }
  q_cm_unlock(cm);
  return 1;
}

namespace {
int door_frame(QCm* cm, const uint8_t* frame, int length, uint32_t ip, uint16_t port) {
  QCmMirelSession& s = q_cm_mirel_session();
  s.peer_ip = ip;
  s.peer_port = port;
  return q_cm_mirel_msg_cb(cm, frame, length, ip, port);
}
// the companion on the PC learns the caller's number once it has logged in
void door_caller(QCm* cm, const uint8_t* number8) {
  const QCmMirelSession& s = q_cm_mirel_session();
  if (!s.login_ok) return;
  uint8_t f[Q_CM_PCLINK_CALLER_SIZE];
  q_cm_pclink_caller_frame(f, s.session, number8);
  mirel_notify_send(cm, f, sizeof f);
}
void door_sms_answered(QCm* cm) { q_cm_mirel_sms_answered(cm); }
int door_sms_from_pc() { return (int)q_cm_mirel_session().pc_msg; }
}  // namespace

void q_cm_pclink_install() {
  QCmPcLinkDoor d{};
  d.frame = door_frame;
  d.caller = door_caller;
  d.sms_received = q_cm_mirel_sms_received;
  d.sms_answered = door_sms_answered;
  d.sms_from_pc = door_sms_from_pc;
  d.to_applications = mirel_msg_send_to_ui;
  q_cm_pclink_door_register(&d);
}
