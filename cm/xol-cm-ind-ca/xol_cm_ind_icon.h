// The indications that tell the applications about the telephone's icons,
// a changed own name and the hotel idle screen, each through its encoder
// (cm/xol-cm-base/xol_cm_if_msg.h).
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

// The icons of the SET_ICON indication (+4 the icon, +8 1 on or 0 off).
enum : uint32_t {
  Q_CM_ICON_EXEC_SEC = 0,
  Q_CM_ICON_FORWARD = 1,
  Q_CM_ICON_LOCK = 2,
  Q_CM_ICON_ANSER = 3,
  Q_CM_ICON_DND = 4,
  Q_CM_ICON_HEADSET = 5,
  Q_CM_ICON_GROUP_LISTEN = 6,
  Q_CM_ICON_MUTE = 7,
  Q_CM_ICON_ALARM = 8,
  Q_CM_ICON_MESSAGE = 9,
  Q_CM_ICON_NETWORK = 10,
  Q_CM_ICON_MESSAGE_WAITING = 11,
};

// 1 sent, 516 when the send failed, 500 without a handle.
int q_cm_ind_ca_set_icon(QCm* cm, uint32_t icon, uint32_t state);
int q_cm_ind_ca_icon_exec_secr(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_forward(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_lock(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_answer(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_dnd(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_headset(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_group_listen(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_mute(QCm* cm, uint32_t state);
int q_cm_ind_ca_icon_alarm(QCm* cm, uint32_t state);
void q_cm_ind_ca_icon_message(QCm* cm, uint32_t state, uint32_t icon);

void q_cm_ind_ca_change_alias(QCm* cm);
void q_cm_ind_ca_hotel_screen(QCm* cm);
