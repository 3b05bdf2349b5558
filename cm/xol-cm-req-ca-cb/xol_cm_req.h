// The applications' requests other than the registration's: conference
// groups and conference calls, soft and program keys, the settings,
// forwarding and volumes carried to the PBX in the station record, the
// executive status, the applications' busy state and window, time-outs,
// spot news and the PC-link answers. Each request is a record of the
// processor's order: a 32-bit id, then its payload.
#pragma once
#include <cstdint>

#include "cm/xol-cm-task/xol_cm.h"

enum : uint32_t {
  Q_KV_CM_REQ_KEY = 0,
  Q_KV_CM_REQ_CALL_START = 1,
  Q_KV_CM_REQ_PROGRAM_MSG = 2,
  Q_KV_CM_REQ_PROGRAM_MSG_SELECT = 3,
  Q_KV_CM_REQ_TEXT_MSG = 4,
  Q_KV_CM_REQ_TEXT_SEND = 5,
  Q_KV_CM_REQ_TEXT_STOP = 6,
  Q_KV_CM_REQ_SMS_SEND = 7,
  Q_KV_CM_REQ_SMS_OPEN = 8,
  Q_KV_CM_REQ_SMS_CLEAR = 9,
  Q_KV_CM_REQ_SMS_CANCEL = 10,
  Q_KV_CM_REQ_SMS_ALLREQ = 11,
  Q_KV_CM_REQ_CONF_GROUP = 12,
  Q_KV_CM_REQ_CONF_SET = 13,
  Q_KV_CM_REQ_CONF_DELETE = 14,
  Q_KV_CM_REQ_CONF_ADD = 15,
  Q_KV_CM_REQ_CONF_TRANS = 16,
  Q_KV_CM_REQ_CONF_STATE = 17,
  Q_KV_CM_REQ_CONF_MUTE = 18,
  Q_KV_CM_REQ_SOFT_KEY = 19,
  Q_KV_CM_REQ_PROG_KEY = 20,
  Q_KV_CM_REQ_PHONE_SETUP = 21,
  Q_KV_CM_REQ_APPSETUP = 22,
  Q_KV_CM_REQ_LOCKPHONE = 23,
  Q_KV_CM_REQ_RESPONSE = 24,
  Q_KV_CM_REQ_SET_FORWARD = 25,
  Q_KV_CM_REQ_RING_TYPE = 26,
  Q_KV_CM_REQ_PC_LINK = 27,
  Q_KV_CM_REQ_SPOT_CHOICE = 28,
  Q_KV_CM_REQ_EXEC_STATUS = 30,
  Q_KV_CM_REQ_VOL_SET = 31,
  Q_KV_CM_REQ_IPDUP = 32,
  Q_KV_CM_REQ_PROG_BUSY = 33,
  Q_KV_CM_REQ_TIMEOUT = 34,
  Q_KV_CM_REQ_VOL_OPEN = 35,
  Q_KV_CM_REQ_WARNING_OPEN = 36,
  Q_KV_CM_REQ_WARNING_CLOSE = 37,
  Q_KV_CM_REQ_MIREL_OK = 38,
  Q_KV_CM_REQ_MIREL_ERR = 39,
  Q_KV_CM_REQ_SPOT_DISP_INFO = 40,
};

// The length a request of this id must have at least (its id and payload);
// 4 for the ids without payload. The short-message box carries three whole
// pointers (8 bytes each on this host).
int q_cm_req_min_length(uint32_t id);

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
int q_cm_req_ca_conf_group(QCm* cm, const uint8_t* groups);
int q_cm_req_ca_conf_set(QCm* cm, const uint8_t* msg);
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
