// The icon, own-name and hotel-screen indications. A missing
// handle is reported and nothing is sent.
#include "cm/xol-cm-ind-ca/xol_cm_ind_icon.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "common/common-debug/q_assert.h"

namespace {
// Turns icon changes and two plain events into records on the applications' pipe. The named icon
// calls fix the icon and pass the state to q_cm_ind_ca_set_icon, which encodes into a stack buffer
// and hands it to q_cm_ind_ca_send; the alias and hotel calls encode an id alone. Nothing is
// remembered between calls, so the order of calls does not matter here and repeating a state sends
// it again.
bool have(QCm* cm) {
  if (cm) return true;
  q_assert_failed("cm", __FILE__, __LINE__);
  return false;
}
}  // namespace

int q_cm_ind_ca_set_icon(QCm* cm, uint32_t icon, uint32_t state) {
  if (!have(cm)) return 500;
  uint8_t r[Q_CM_IF_MSG_MAX];
  return q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_icon({icon, state}, r, sizeof r));
}

int q_cm_ind_ca_icon_exec_secr(QCm* cm, uint32_t s) { return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_EXEC_SEC, s); }
int q_cm_ind_ca_icon_forward(QCm* cm, uint32_t s) { return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_FORWARD, s); }
int q_cm_ind_ca_icon_lock(QCm* cm, uint32_t s) { return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_LOCK, s); }
int q_cm_ind_ca_icon_answer(QCm* cm, uint32_t s) { return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_ANSER, s); }
int q_cm_ind_ca_icon_dnd(QCm* cm, uint32_t s) { return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_DND, s); }
int q_cm_ind_ca_icon_headset(QCm* cm, uint32_t s) { return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_HEADSET, s); }
int q_cm_ind_ca_icon_group_listen(QCm* cm, uint32_t s) {
  return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_GROUP_LISTEN, s);
}
int q_cm_ind_ca_icon_mute(QCm* cm, uint32_t s) { return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_MUTE, s); }
int q_cm_ind_ca_icon_alarm(QCm* cm, uint32_t s) { return q_cm_ind_ca_set_icon(cm, Q_CM_ICON_ALARM, s); }
// The caller picks the icon here, and the arguments come as state then icon, the reverse of
// q_cm_ind_ca_set_icon; both are uint32_t, so a swap would compile unnoticed. The send result is
// dropped.
void q_cm_ind_ca_icon_message(QCm* cm, uint32_t state, uint32_t icon) { q_cm_ind_ca_set_icon(cm, icon, state); }

void q_cm_ind_ca_change_alias(QCm* cm) {
  if (!have(cm)) return;
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_bare(Q_KV_CM_IND_CHANGE_ALIAS, r, sizeof r));
}

void q_cm_ind_ca_hotel_screen(QCm* cm) {
  if (!have(cm)) return;
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_bare(Q_KV_CM_IND_HOTEL_SCREEN, r, sizeof r));
}
