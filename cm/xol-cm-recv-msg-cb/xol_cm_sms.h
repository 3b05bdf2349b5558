// Text messages and short messages between the PBX and the messages
// application: the PBX's messages with their indications, the WIDE messages
// of the telephone (text list, text send and stop, short-message send, open,
// cancel, saved texts and the box upload) and the requests that drive them.
// The text list itself (TEXT_MSG from the PBX) is one of the initial items.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

// The applications' records _QSmsRx and _QSmsKeep, as the requests and the
// box lists carry them: their codecs in cm/xol-cm-base/xol_cm_if_msg.h.
constexpr int Q_CM_TEXT_MSG_MAX = 10;
constexpr int Q_CM_SMS_WIDE_SIZE = 108;

int q_cm_msg_large_text_recv(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_text_start(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_recv(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_send(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_open(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_clear(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_text(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_allreq(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_cancel(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_sent(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_sms_canceled(QCm* cm, const uint8_t* body, int length);

int q_cm_send_text_msg(QCm* cm);
int q_cm_send_text_send(QCm* cm, const uint8_t* number4, uint8_t text_no);
int q_cm_send_text_stop(QCm* cm);
int q_cm_send_sms_send(QCm* cm, const uint8_t* number4, const char* text);
int q_cm_send_sms_open(QCm* cm, uint32_t number);
int q_cm_send_sms_cancel(QCm* cm, uint32_t number, const uint8_t* number4);
int q_cm_send_sms_text(QCm* cm, uint8_t sequence, uint8_t index, const char* text);
int q_cm_send_sms_box(QCm* cm, uint8_t sequence, uint8_t box_count, uint8_t state, uint32_t number,
                      const uint8_t* number4, const char* text, uint32_t time);

int q_cm_req_ca_text_msg(QCm* cm);
int q_cm_req_ca_text_send(QCm* cm, uint32_t text_no);
int q_cm_req_ca_text_stop(QCm* cm);
int q_cm_req_ca_sms_send(QCm* cm, const char* number, const char* text);
int q_cm_req_ca_sms_open(QCm* cm, uint32_t number);
int q_cm_req_ca_sms_cancel(QCm* cm, uint32_t number, const char* tel);
// box: the three lists (received, sent, saved); each list and its records
// are freed here after the upload.
int q_cm_req_ca_sms_allreq(QCm* cm, const QCmReqSmsBox* box);

// Puts the handlers into the LARGE table (the requests: xol_cm_req_sms.h).
void q_cm_sms_install();
