// The applications' requests other than the registration's: conference
// groups and conference calls, soft and program keys, the settings,
// forwarding and volumes carried to the PBX in the station record, the
// executive status, the applications' busy state and window, time-outs,
// spot news and the PC-link answers. Each request is read through its
// decoder (cm/xol-cm-base/xol_cm_if_msg.h).
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

// The WIDE messages of the requests (sizes).
constexpr int Q_CM_CONF_GROUP_SIZE = 312;
constexpr int Q_CM_CONF_DIAL_SIZE = 13;
constexpr int Q_CM_CONF_SET_SIZE = 56;
constexpr int Q_CM_CONF_DELETE_SIZE = 13;
constexpr int Q_CM_CONF_ADD_SIZE = 24;
constexpr int Q_CM_CONF_TRANS_SIZE = 17;
constexpr int Q_CM_SOFT_KEY_SIZE = 13;
constexpr int Q_CM_PROG_KEY_SIZE = 13;
constexpr int Q_CM_PROGRAM_MSG_WIDE_SIZE = 92;

int q_cm_req_ca_program_msg(QCm* cm);
int q_cm_req_ca_program_msg_select(QCm* cm, uint8_t index);
int q_cm_req_ca_conf_group(QCm* cm, const QCmConfGroups* groups);
int q_cm_req_ca_conf_set(QCm* cm, const QCmReqConfSet* set);
int q_cm_req_ca_conf_delete(QCm* cm, uint8_t index);
int q_cm_req_ca_conf_add(QCm* cm, uint8_t index, const char* number);
int q_cm_req_ca_conf_trans(QCm* cm, const char* number);
int q_cm_req_ca_conf_state(QCm* cm, uint32_t on);
int q_cm_req_ca_conf_mute(QCm* cm, uint32_t on);
int q_cm_req_ca_soft_key(QCm* cm, uint8_t unused, uint8_t id);
int q_cm_req_ca_prog_key(QCm* cm, uint8_t unused, uint8_t code);
void q_cm_req_ca_phone_setup(QCm* cm);
void q_cm_req_ca_set_forward(QCm* cm);
int q_cm_req_ca_spot_choice(QCm* cm, const uint8_t* key);
void q_cm_req_ca_exec_status(QCm* cm, uint32_t index, uint32_t state);
void q_cm_req_ca_vol_set(QCm* cm, uint32_t type, uint32_t level, uint32_t close);
int q_cm_req_ca_prog_busy(QCm* cm, uint32_t busy, uint32_t window);
int q_cm_req_ca_timeout(QCm* cm);
void q_cm_req_ca_warning_open(QCm* cm);
void q_cm_req_ca_warning_close(QCm* cm);
void q_cm_req_ca_spot_disp_info(QCm* cm);

// The program messages 16 to 20 to the PBX, and the chosen one in the
// station record (sent whole).
int q_cm_send_program_msg(QCm* cm);
int q_cm_send_program_msg_select(QCm* cm, uint8_t index);

// Puts the handlers of these requests into the request table.
void q_cm_req_install();
