// The handlers of the call-progress messages, in the CM task. They change
// the handle, tell the applications (call log, status, icons) and run the
// call state machine on the PBX's call status; the caller's number also goes
// to a PC-link companion that has logged in.
#include "cm/xol-cm-recv-msg-cb/xol_cm_call_msg.h"

#include <cstdio>
#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_icon.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_msg_body.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "common/common-qlib/core/q_bytes.h"
#include "pform/application/main/log_service.h"
#include "vx_io.h"

namespace {
#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// The party's name: body bytes 14-29, up to the first NUL.
void party_name(const QCmBody& b, char* name) {
  int i = 0;
  for (; i < 16 && b[14 + i]; ++i) name[i] = (char)b[14 + i];
  name[i] = 0;
  vx::printf("call_name:%s\n", name);
}
}  // namespace

void q_cm_pclink_caller_frame(uint8_t* f, const uint8_t* session, const uint8_t* number) {
  std::memset(f, 0, Q_CM_PCLINK_CALLER_SIZE);
  f[0] = 0x7E;
  f[1] = 0x80;
  f[2] = 'P';
  f[3] = 'Z';
  f[4] = 0;
  f[5] = Q_CM_PCLINK_CALLER_SIZE;
  std::memcpy(f + 6, session, 4);
  f[10] = 4;     // main id: the call
  f[11] = 0x11;  // sub id: the caller's number
  std::memcpy(f + 12, number, 8);
}

int q_cm_msg_large_call_resp(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 3);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  uint8_t response = body[2];
  q_cm_ind_ca_call_resp(cm, response);
  // the PBX's answer to a placed call: set up (0, 9) or refused (1-8)
  if (response == 0 || response == 9) cm->sys_status = Q_CM_SYS_SETUP;
  else if (response <= 8) cm->sys_status = 7;
  uint32_t r = JwCmStateMachine(cm);
  return r >= 10 ? (int)r : Q_CM_OK;
}

int q_cm_msg_large_call_status(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 3);
  uint8_t s = body[2];
  QCmTaskVars& v = q_cm_task_vars();
  if (s == Q_CM_SYS_IDLE) {
    // a paging announcement ends with the call unless its volume was shown
    if (cm->broadcast_volume_shown == 0) cm->broadcast_status = 0;
    v.flash_clean_start = 0;
  } else if (s == Q_CM_SYS_ANSWERED) {
    v.flash_clean_start = 1;
  }
  cm->sys_status = s;
  if (s == Q_CM_SYS_IDLE) q_cm_ind_ca_duration(cm, 0, 0, 0, 0);
  JwCmStateMachine(cm);
  int r = q_cm_ind_ca_status(cm, s);
  return r >= 10 ? r : Q_CM_OK;
}

int q_cm_msg_large_idle_status(QCm* cm, const uint8_t* body, int length) {
  if (body && length > 0) {
    uint8_t data[Q_CM_IDC_IDLE_STATUS_SIZE];
    QCmBody{body, length}.copy(data, 2, sizeof data);
    q_cm_cache_store(Q_CM_IDC_IDLE_STATUS, data, sizeof data);
  }
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 8);
  if (body[3]) {
    q_cm_ind_ca_icon_dnd(cm, 1);
    cm->phone_setup.dnd = 1;
    CM_TRACE(2, "DND icon on");
  } else {
    q_cm_ind_ca_icon_dnd(cm, 0);
    cm->phone_setup.dnd = 0;
    CM_TRACE(2, "DND icon off");
  }
  cm->phone_setup.server_msg_count = body[6];
  q_cm_ind_ca_icon_message(cm, body[6] ? 1 : 0, Q_CM_ICON_MESSAGE_WAITING);
  CM_TRACE(2, body[6] ? "INNER MSG icon on" : "INNER MSG icon off");
  q_cm_ind_ca_icon_alarm(cm, body[7] ? 1 : 0);
  CM_TRACE(2, body[7] ? "alarm icon on" : "alarm icon off");
  return Q_CM_OK;
}

int q_cm_msg_large_call_number(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  QCmBody b{body, length};
  uint8_t id_bytes[4], number[8];
  b.copy(id_bytes, 2, 4);
  b.copy(number, 6, 8);
  uint32_t call_id = q_be32(id_bytes);
  if (call_id == Q_CM_NO_CALL_ID) return Q_CM_OK;  // four ASCII zero digits: no call
  char name[17];
  party_name(b, name);
  q_cm_ind_ca_call_number(cm, call_id, number, name, b[30]);
  CM_TRACE(2, "CALL NUMBER = %x ID = %x", b[1], call_id);
  // the companion on the PC learns the caller's number once it has logged in
  q_cm_pclink_door().caller(cm, number);
  return Q_CM_OK;
}

int q_cm_msg_large_dial_number(QCm* cm, const uint8_t* body, int length) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  QCmBody b{body, length};
  uint8_t id_bytes[4], number[8];
  b.copy(id_bytes, 2, 4);
  b.copy(number, 6, 8);
  uint32_t call_id = q_be32(id_bytes);
  char name[17];
  party_name(b, name);
  q_cm_ind_ca_dial_number(cm, call_id, number, name);
  char digits[17];
  q_cm_bcd_to_string(digits, number, 16);
  save_rtp_start_info(digits, 1);
  return Q_CM_OK;
}

namespace {
int disconnect(QCm* cm, const uint8_t* body, int length, uint32_t missed) {
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 6);
  Q_CM_REFUSE_UNREGISTERED(cm, Q_CM_ERR_UNREGISTERED);
  uint32_t call_id = q_be32(body + 2);
  CM_TRACE(2, "ID = %d", (int)call_id);
  q_cm_ind_ca_call_disconnect(cm, call_id, missed);
  return Q_CM_OK;
}
}  // namespace

int q_cm_msg_large_call_disconnect(QCm* cm, const uint8_t* body, int length) {
  return disconnect(cm, body, length, 0);
}

int q_cm_msg_large_missed_call(QCm* cm, const uint8_t* body, int length) { return disconnect(cm, body, length, 1); }
