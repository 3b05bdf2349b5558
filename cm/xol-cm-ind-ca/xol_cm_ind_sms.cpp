// The text-message and short-message indications. Every text from the PBX
// is copied within its own field and measured there; nothing is read past
// the bytes the caller names.
#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "common/common-debug/q_assert.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {
// Builds the message records for the applications from raw PBX fields. Each builder first passes
// its handle and pointers through have, then fills a record, with number unpacking digits and
// text80 trimming texts, and encodes it on the stack for a single send. The builders that need a
// QCmIndSms start it with sms and finish with send_sms; the others encode their own record types.
// No state is kept between calls, and send results are dropped, so a caller cannot tell that a
// record was lost.
bool have(QCm* cm, const void* arg, const char* what) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return false;
  }
  if (!arg) {
    q_assert_failed(what, __FILE__, __LINE__);
    return false;
  }
  return true;
}

// The number of 4 packed bytes as text (at most 8 digits).
void number(char* at, const uint8_t* tel4) { q_cm_bcd_to_string(at, tel4, 8); }

// An 80-byte text with its trailing blanks cut, then a NUL.
void text80(char* at, const uint8_t* text) {
  // The measured length is forced into 0 to 80 before the copy, so whatever the helper returns,
  // neither buffer is overrun. The target needs 81 bytes: a text of 80 non-blank bytes puts its
  // NUL at at[80], while "OK" followed by 78 blanks copies 2 bytes and ends at at[2].
  int n = q_cm_get_rear_space(text, Q_CM_SMS_TEXT_MAX);
  if (n < 0) n = 0;
  if (n > Q_CM_SMS_TEXT_MAX) n = Q_CM_SMS_TEXT_MAX;
  std::memcpy(at, text, (size_t)n);
  at[n] = 0;
}

void send_sms(QCm* cm, const QCmIndSms& s) {
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_sms(s, r, sizeof r));
}
// Sets only the id and the message number; each builder adds the fields its indication uses before
// send_sms.
QCmIndSms sms(uint32_t id, uint32_t n) {
  QCmIndSms s;
  s.id = id;
  s.rx.number = n;
  return s;
}
}  // namespace

void q_cm_ind_ca_text_recv(QCm* cm, const uint8_t* number4, const uint8_t* text16) {
  // The two pointers are folded into one argument that is null when either is missing, so a single
  // check covers both.
  if (!have(cm, number4 && text16 ? number4 : nullptr, "num && message")) return;
  QCmIndTextRecv t;
  number(t.number, number4);
  // Exactly 16 bytes are taken, with no trimming and no stop at a NUL, so the caller must supply
  // all 16.
  std::memcpy(t.text, text16, 16);
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_text_recv(t, r, sizeof r));
}

void q_cm_ind_ca_text_start(QCm* cm, uint8_t mode) {
  // With no other pointer to check, cm fills the second argument too; have tests the handle first,
  // so that second test cannot fail.
  if (!have(cm, cm, "cm")) return;
  // A mode other than 0 or 1 is reported, but the record still goes out with the byte as given.
  if (mode != 0 && mode != 1) q_assert_failed("(mode == 0) || (mode == 1)", __FILE__, __LINE__);
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_byte({Q_KV_CM_IND_TEXT_START, mode}, r, sizeof r));
}

void q_cm_ind_ca_sms_recv(QCm* cm, uint32_t n, const uint8_t* tel4, const uint8_t* text) {
  if (!have(cm, tel4 && text ? tel4 : nullptr, "num && message")) return;
  QCmIndSms s = sms(Q_KV_CM_IND_SMS_RECV, n);
  s.rx.state = 1;
  number(s.rx.tel, tel4);
  // The telephone's own clock stamps a received message, whereas q_cm_ind_ca_sms_sent takes the
  // time from its caller.
  s.rx.time = q_os_time();
  text80(s.rx.text, text);
  send_sms(cm, s);
}

void q_cm_ind_ca_sms_send(QCm* cm, uint32_t n, const uint8_t* tel4) {
  if (!have(cm, tel4, "opp_tel")) return;
  QCmIndSms s = sms(Q_KV_CM_IND_SMS_SEND, n);
  number(s.rx.tel, tel4);
  send_sms(cm, s);
}

void q_cm_ind_ca_sms_open(QCm* cm, uint32_t n) {
  if (!have(cm, cm, "cm")) return;
  send_sms(cm, sms(Q_KV_CM_IND_SMS_OPEN, n));
}

void q_cm_ind_ca_sms_clear(QCm* cm, uint32_t n, uint8_t id) {
  if (!have(cm, cm, "cm")) return;
  QCmIndSms s = sms(Q_KV_CM_IND_SMS_CLEAR, n);
  s.rx.id = id;
  send_sms(cm, s);
}

void q_cm_ind_ca_sms_cancel(QCm* cm, uint32_t n, const uint8_t* tel4) {
  if (!have(cm, tel4, "opp_tel")) return;
  QCmIndSms s = sms(Q_KV_CM_IND_SMS_CANCEL, n);
  number(s.rx.tel, tel4);
  send_sms(cm, s);
}

void q_cm_ind_ca_sms_text(QCm* cm, uint8_t index, const uint8_t* text) {
  if (!have(cm, text, "message")) return;
  // This record holds just an index and a text, so it has its own type and encoder and bypasses
  // send_sms.
  QCmSmsKeep k;
  k.index = index;
  text80(k.text, text);
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_sms_text(k, r, sizeof r));
}

void q_cm_ind_ca_sms_allreq(QCm* cm, uint8_t box) {
  if (!have(cm, cm, "cm")) return;
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_byte({Q_KV_CM_IND_SMS_ALLREQ, box}, r, sizeof r));
}

void q_cm_ind_ca_sms_sent(QCm* cm, uint8_t id, uint32_t n, const uint8_t* tel4, const uint8_t* text, uint32_t time) {
  if (!have(cm, tel4 && text ? tel4 : nullptr, "num && message")) return;
  QCmIndSms s = sms(Q_KV_CM_IND_SMS_SENDED, n);
  number(s.rx.tel, tel4);
  s.rx.time = time;
  s.rx.id = id;
  text80(s.rx.text, text);
  send_sms(cm, s);
}

void q_cm_ind_ca_sms_canceled(QCm* cm, uint32_t n, const uint8_t* tel4, uint8_t result) {
  if (!have(cm, tel4, "opp_tel")) return;
  QCmIndSms s = sms(Q_KV_CM_IND_SMS_CANCELED, n);
  // The result travels in the state field, the one q_cm_ind_ca_sms_recv sets to 1, so its meaning
  // depends on the record's id.
  s.rx.state = result;
  send_sms(cm, s);
}
