// The PBX's conference messages: the conference starts, changes, ends, its
// members one by one and the transfer answer. Each tells the applications
// and the call-changing ones move the call state machine. The stored
// conference groups are one of the initial items.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

int q_cm_msg_large_conf_start(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_conf_end(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_conf_status(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_conf_member(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_conf_trans(QCm* cm, const uint8_t* body, int length);

// The conference block (ids 19 and 22): +4 the value, four member numbers
// of 23 bytes from 44 packed bytes, four status bytes.
void q_cm_ind_ca_conf_start(QCm* cm, uint8_t value, const uint8_t* members44, const uint8_t* status4);
void q_cm_ind_ca_conf_status(QCm* cm, uint8_t master, const uint8_t* members44, const uint8_t* status4);
void q_cm_ind_ca_conf_end(QCm* cm, uint8_t end_mode, const uint8_t* number11);
void q_cm_ind_ca_conf_trans(QCm* cm, uint8_t response);

// The members the conference-member messages stored (for the tests).
const uint8_t* q_cm_conf_members();

void q_cm_conf_handlers_install();
