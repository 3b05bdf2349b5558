// The indication builders of registration progress, the address conflict,
// the upgrade dialog and the network animation.
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"

#include <cstring>

#include "common/common-debug/q_assert.h"

namespace {
void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }  // the processor's own order
void put_text(uint8_t* at, const char* text, size_t size) {
  std::strncpy(reinterpret_cast<char*>(at), text ? text : "", size - 1);
  at[size - 1] = 0;
}
}  // namespace

int q_cm_ind_ca_send(QCm* cm, const uint8_t* record, int length) {
  if (!cm) return 500;
  int i = q_vxworks_pipe_send(cm->ind_ca_fd, record, length);
  if (i <= 0) {
    q_assert_failed("i > 0", __FILE__, __LINE__);
    return 516;
  }
  return 1;
}

int q_cm_ind_ca_regist_count(QCm* cm, uint32_t peer, int32_t code) {
  uint8_t r[12] = {0};
  put32(r, Q_KV_CM_IND_REGIST_COUNT);
  put32(r + 4, (uint32_t)code);
  put32(r + 8, peer);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}

int q_cm_ind_ca_anim_change(QCm* cm, uint32_t animation) {
  uint8_t r[8];
  put32(r, Q_KV_CM_IND_ANIMATION);
  put32(r + 4, animation);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}

int q_cm_ind_ca_upgrade(QCm* cm, uint32_t kind, const char* text) {
  uint8_t r[108] = {0};
  put32(r, Q_KV_CM_IND_UPGRADE);
  put32(r + 4, kind);
  put_text(r + 8, text, 100);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}

int q_cm_ind_ca_ipdup(const char* mac, const char* ip, void*) {
  uint8_t r[44] = {0};
  put32(r, Q_KV_CM_IND_IP_DUP);
  put_text(r + 4, mac, 20);
  put_text(r + 24, ip, 20);
  return q_cm_ind_ca_send(q_cm_get_handle(), r, sizeof r);
}
