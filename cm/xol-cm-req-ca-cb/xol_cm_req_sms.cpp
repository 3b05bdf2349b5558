// The applications' text-message and short-message requests: each read
// through its decoder and handed to its handler (xol_cm_sms.h).
#include "cm/xol-cm-req-ca-cb/xol_cm_req_sms.h"

#include <cstring>

#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_sms.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"

namespace {
// A text of the applications, at most `room` bytes, always ended.
struct Text {
  char t[96];
  Text(const char* at, int room) {
    // Keeps the last of the 96 bytes for the ending zero: a longer limit is cut to 95 characters.
    if (room > (int)sizeof t - 1) room = (int)sizeof t - 1;
    size_t n = strnlen(at, (size_t)room);
    std::memcpy(t, at, n);
    t[n] = 0;
  }
};
}  // namespace

namespace {
int t_text_msg(QCm* cm, const uint8_t*, int) { return q_cm_req_ca_text_msg(cm); }
int t_text_send(QCm* cm, const uint8_t* m, int n) {
  QCmReqWord w;
  if (!q_cm_decode_req_word(m, (size_t)n, &w)) return Q_CM_ERR_LENGTH;
  // The value is passed on only after a successful decode, so a short request cannot pass for a
  // sent 0.
  return q_cm_req_ca_text_send(cm, w.value);
}
int t_text_stop(QCm* cm, const uint8_t*, int) { return q_cm_req_ca_text_stop(cm); }
int t_sms_send(QCm* cm, const uint8_t* m, int n) {
  QCmReqSms s;
  if (!q_cm_decode_req_sms(m, (size_t)n, &s)) return Q_CM_ERR_LENGTH;
  // Both texts are temporaries that end with this statement; the pointers are good during the call
  // only. The telephone number is cut to 8 characters.
  return q_cm_req_ca_sms_send(cm, Text(s.rx.tel, 8).t, Text(s.rx.text, Q_CM_SMS_TEXT_MAX).t);
}
int t_sms_open(QCm* cm, const uint8_t* m, int n) {
  QCmReqSms s;
  if (!q_cm_decode_req_sms(m, (size_t)n, &s)) return Q_CM_ERR_LENGTH;
  // Opening needs the message number alone; the other decoded fields are ignored.
  return q_cm_req_ca_sms_open(cm, s.rx.number);
}
int t_sms_clear(QCm*, const uint8_t*, int) { return Q_CM_OK; }  // nothing goes to the PBX
int t_sms_cancel(QCm* cm, const uint8_t* m, int n) {
  QCmReqSms s;
  if (!q_cm_decode_req_sms(m, (size_t)n, &s)) return Q_CM_ERR_LENGTH;
  // Cancelling names the message by its number and the telephone number together.
  return q_cm_req_ca_sms_cancel(cm, s.rx.number, Text(s.rx.tel, 8).t);
}
int t_sms_allreq(QCm* cm, const uint8_t* m, int n) {
  QCmReqSmsBox b;
  if (!q_cm_decode_req_sms_box(m, (size_t)n, &b)) return Q_CM_ERR_LENGTH;
  // The decoded box lives on this function's stack, so its address is good until the call returns.
  return q_cm_req_ca_sms_allreq(cm, &b);
}
}  // namespace

// Called by q_cm_req_install. SMS_CLEAR gets a handler although it does nothing, because an empty
// entry would drop the request instead of answering Q_CM_OK.
void q_cm_req_sms_install() {
  QCmReqHandler* t = _cm_req_func;
  t[Q_KV_CM_REQ_TEXT_MSG] = t_text_msg;
  t[Q_KV_CM_REQ_TEXT_SEND] = t_text_send;
  t[Q_KV_CM_REQ_TEXT_STOP] = t_text_stop;
  t[Q_KV_CM_REQ_SMS_SEND] = t_sms_send;
  t[Q_KV_CM_REQ_SMS_OPEN] = t_sms_open;
  t[Q_KV_CM_REQ_SMS_CLEAR] = t_sms_clear;
  t[Q_KV_CM_REQ_SMS_CANCEL] = t_sms_cancel;
  t[Q_KV_CM_REQ_SMS_ALLREQ] = t_sms_allreq;
}
