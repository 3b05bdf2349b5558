// The indications of text messages and short messages. Short-message
// records (ids 11, 14 to 17, 40, 43) carry the applications' record
// _QSmsRx at offset 4, zero-filled before their fields are set; numbers are
// the text of 4 packed bytes (at most 8 digits), texts at most 80 bytes with
// trailing blanks cut. The records: cm/xol-cm-base/xol_cm_if_msg.h.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

constexpr int Q_CM_SMS_TEXT_MAX = 80;

void q_cm_ind_ca_text_recv(QCm* cm, const uint8_t* number4, const uint8_t* text16);
void q_cm_ind_ca_text_start(QCm* cm, uint8_t mode);
void q_cm_ind_ca_sms_recv(QCm* cm, uint32_t number, const uint8_t* tel4, const uint8_t* text80);
void q_cm_ind_ca_sms_send(QCm* cm, uint32_t number, const uint8_t* tel4);
void q_cm_ind_ca_sms_open(QCm* cm, uint32_t number);
void q_cm_ind_ca_sms_clear(QCm* cm, uint32_t number, uint8_t id);
void q_cm_ind_ca_sms_cancel(QCm* cm, uint32_t number, const uint8_t* tel4);
void q_cm_ind_ca_sms_text(QCm* cm, uint8_t index, const uint8_t* text80);
void q_cm_ind_ca_sms_allreq(QCm* cm, uint8_t box);
void q_cm_ind_ca_sms_sent(QCm* cm, uint8_t id, uint32_t number, const uint8_t* tel4, const uint8_t* text80,
                          uint32_t time);
void q_cm_ind_ca_sms_canceled(QCm* cm, uint32_t number, const uint8_t* tel4, uint8_t result);
