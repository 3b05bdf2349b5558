// Indications to the graphical applications: each builder fills one record
// (a 32-bit id, then its payload, in the processor's order) and writes it
// with one send on the indication pipe. Builders never wait for an answer.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

enum : uint32_t {
  Q_KV_CM_IND_REGIST_COUNT = 35,
  Q_KV_CM_IND_IP_DUP = 37,
  Q_KV_CM_IND_UPGRADE = 45,
  Q_KV_CM_IND_ANIMATION = 49,
};

// Sends `length` bytes of `record` (id first); 1 when sent, else 516.
int q_cm_ind_ca_send(QCm* cm, const uint8_t* record, int length);
int q_cm_ind_ca_regist_count(QCm* cm, uint32_t peer, int32_t code);
int q_cm_ind_ca_anim_change(QCm* cm, uint32_t animation);
int q_cm_ind_ca_upgrade(QCm* cm, uint32_t kind, const char* text);
// The network layer's address-conflict callback.
int q_cm_ind_ca_ipdup(const char* mac, const char* ip, void* unused);
