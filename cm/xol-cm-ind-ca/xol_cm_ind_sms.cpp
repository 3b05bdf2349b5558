// The text-message and short-message indications. Every text from the PBX
// is copied within its own field and measured there; nothing is read past
// the bytes the caller names.
#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-task/xol_cm_conv.h"
#include "common/common-debug/q_assert.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }  // the processor's own order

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

// The number of 4 packed bytes as text (at most 8 digits) at `at`.
void number(uint8_t* at, const uint8_t* tel4) { q_cm_bcd_to_string(reinterpret_cast<char*>(at), tel4, 8); }

// An 80-byte text with its trailing blanks cut, then a NUL.
void text80(uint8_t* at, const uint8_t* text) {
  int n = q_cm_get_rear_space(text, Q_CM_SMS_TEXT_MAX);
  if (n < 0) n = 0;
  if (n > Q_CM_SMS_TEXT_MAX) n = Q_CM_SMS_TEXT_MAX;
  std::memcpy(at, text, (size_t)n);
  at[n] = 0;
}

struct Sms {
  uint8_t r[Q_CM_IND_SMS_SIZE];
  explicit Sms(uint32_t id) {
    std::memset(r, 0, sizeof r);
    put32(r, id);
  }
  void send(QCm* cm) { q_cm_ind_ca_send(cm, r, sizeof r); }
};
}  // namespace

void q_cm_ind_ca_text_recv(QCm* cm, const uint8_t* number4, const uint8_t* text16) {
  if (!have(cm, number4 && text16 ? number4 : nullptr, "num && message")) return;
  uint8_t r[32] = {0};
  put32(r, Q_KV_CM_IND_TEXT_RECV);
  number(r + 4, number4);
  r[12] = 0;
  std::memcpy(r + 13, text16, 16);
  r[29] = 0;
  q_cm_ind_ca_send(cm, r, sizeof r);
}

void q_cm_ind_ca_text_start(QCm* cm, uint8_t mode) {
  if (!have(cm, cm, "cm")) return;
  uint8_t r[8] = {0};
  put32(r, Q_KV_CM_IND_TEXT_START);
  if (mode != 0 && mode != 1) q_assert_failed("(mode == 0) || (mode == 1)", __FILE__, __LINE__);
  r[4] = mode;
  q_cm_ind_ca_send(cm, r, sizeof r);
}

void q_cm_ind_ca_sms_recv(QCm* cm, uint32_t n, const uint8_t* tel4, const uint8_t* text) {
  if (!have(cm, tel4 && text ? tel4 : nullptr, "num && message")) return;
  Sms s(Q_KV_CM_IND_SMS_RECV);
  s.r[Q_CM_IND_SMS_STATE] = 1;
  put32(s.r + Q_CM_IND_SMS_NUMBER, n);
  number(s.r + Q_CM_IND_SMS_TEL, tel4);
  put32(s.r + Q_CM_IND_SMS_TIME, q_os_time());
  text80(s.r + Q_CM_IND_SMS_MESSAGE, text);
  s.send(cm);
}

void q_cm_ind_ca_sms_send(QCm* cm, uint32_t n, const uint8_t* tel4) {
  if (!have(cm, tel4, "opp_tel")) return;
  Sms s(Q_KV_CM_IND_SMS_SEND);
  put32(s.r + Q_CM_IND_SMS_NUMBER, n);
  number(s.r + Q_CM_IND_SMS_TEL, tel4);
  s.send(cm);
}

void q_cm_ind_ca_sms_open(QCm* cm, uint32_t n) {
  if (!have(cm, cm, "cm")) return;
  Sms s(Q_KV_CM_IND_SMS_OPEN);
  put32(s.r + Q_CM_IND_SMS_NUMBER, n);
  s.send(cm);
}

void q_cm_ind_ca_sms_clear(QCm* cm, uint32_t n, uint8_t id) {
  if (!have(cm, cm, "cm")) return;
  Sms s(Q_KV_CM_IND_SMS_CLEAR);
  put32(s.r + Q_CM_IND_SMS_NUMBER, n);
  s.r[Q_CM_IND_SMS_ID] = id;
  s.send(cm);
}

void q_cm_ind_ca_sms_cancel(QCm* cm, uint32_t n, const uint8_t* tel4) {
  if (!have(cm, tel4, "opp_tel")) return;
  Sms s(Q_KV_CM_IND_SMS_CANCEL);
  put32(s.r + Q_CM_IND_SMS_NUMBER, n);
  number(s.r + Q_CM_IND_SMS_TEL, tel4);
  s.send(cm);
}

void q_cm_ind_ca_sms_text(QCm* cm, uint8_t index, const uint8_t* text) {
  if (!have(cm, text, "message")) return;
  uint8_t r[88] = {0};
  put32(r, Q_KV_CM_IND_SMS_TEXT);
  r[4] = index;
  text80(r + 5, text);
  q_cm_ind_ca_send(cm, r, sizeof r);
}

void q_cm_ind_ca_sms_allreq(QCm* cm, uint8_t box) {
  if (!have(cm, cm, "cm")) return;
  uint8_t r[8] = {0};
  put32(r, Q_KV_CM_IND_SMS_ALLREQ);
  r[4] = box;
  q_cm_ind_ca_send(cm, r, sizeof r);
}

void q_cm_ind_ca_sms_sent(QCm* cm, uint8_t id, uint32_t n, const uint8_t* tel4, const uint8_t* text, uint32_t time) {
  if (!have(cm, tel4 && text ? tel4 : nullptr, "num && message")) return;
  Sms s(Q_KV_CM_IND_SMS_SENDED);
  put32(s.r + Q_CM_IND_SMS_NUMBER, n);
  number(s.r + Q_CM_IND_SMS_TEL, tel4);
  put32(s.r + Q_CM_IND_SMS_TIME, time);
  s.r[Q_CM_IND_SMS_ID] = id;
  text80(s.r + Q_CM_IND_SMS_MESSAGE, text);
  s.send(cm);
}

void q_cm_ind_ca_sms_canceled(QCm* cm, uint32_t n, const uint8_t* tel4, uint8_t result) {
  if (!have(cm, tel4, "opp_tel")) return;
  Sms s(Q_KV_CM_IND_SMS_CANCELED);
  s.r[Q_CM_IND_SMS_STATE] = result;
  put32(s.r + Q_CM_IND_SMS_NUMBER, n);
  s.send(cm);
}
