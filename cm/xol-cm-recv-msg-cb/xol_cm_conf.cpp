// Conference messages from the PBX. The member table keeps its numbers from
// one conference to the next; a member index beyond the table stores nothing.
#include "cm/xol-cm-recv-msg-cb/xol_cm_conf.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_msg_body.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "common/common-debug/q_assert.h"

namespace {
// The handlers at the end of the file follow one path: refuse a bad call, send the applications a
// message, then, where the call itself changed, set sys_status and run the state machine. The four
// q_cm_ind_ca_conf_ functions build those messages and can be called on their own.
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Four rows of 11 packed bytes, 22 digits each. The rows lie end to end, so the address of the
// first byte serves as the 44-byte member block that block() reads.
uint8_t m_conf_member[4][11];
uint8_t m_conf_master = 0;
uint8_t m_conf_status[4] = {0, 0, 0, 0};

// Start and status messages differ only in id and in what the value byte means, so both are built
// here. Member m is read at 11 * m, so member 2 comes from bytes 22-32.
void block(QCm* cm, uint32_t id, uint8_t value, const uint8_t* members, const uint8_t* status) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return;
  }
  // Both pointers are checked before either is read; when both are null the report names the
  // member.
  if (!members || !status) {
    q_assert_failed(members ? "status" : "member", __FILE__, __LINE__);
    return;
  }
  QCmIndConfBlock b;
  b.id = id;
  b.value = value;
  // 22 digits and the ending NUL fill the 23 bytes of an entry.
  for (int m = 0; m < Q_CM_CONF_MEMBERS; ++m) q_cm_bcd_to_string(b.member[m], members + 11 * m, 22);
  std::memcpy(b.status, status, sizeof b.status);
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_conf_block(b, r, sizeof r));
}

// The status goes into the handle first, because JwCmStateMachine is given the handle alone. Its
// result is dropped, so a conference handler answers OK whatever the machine returns.
void run_machine(QCm* cm, uint32_t sys_status) {
  cm->sys_status = sys_status;
  JwCmStateMachine(cm);
}
}  // namespace

void q_cm_ind_ca_conf_start(QCm* cm, uint8_t value, const uint8_t* m, const uint8_t* s) {
  block(cm, Q_KV_CM_IND_CONF_START, value, m, s);
}
void q_cm_ind_ca_conf_status(QCm* cm, uint8_t master, const uint8_t* m, const uint8_t* s) {
  block(cm, Q_KV_CM_IND_CONF_STATUS, master, m, s);
}

// A null pointer ends the call, but a mode above 1 is only reported and then sent on as it is.
void q_cm_ind_ca_conf_end(QCm* cm, uint8_t end_mode, const uint8_t* number11) {
  if (!cm || !number11) {
    q_assert_failed(cm ? "conn_tel_bcd_ptr" : "cm", __FILE__, __LINE__);
    return;
  }
  if (end_mode > 1) q_assert_failed("(end_mode == 0) || (end_mode == 1)", __FILE__, __LINE__);
  QCmIndConfEnd e;
  e.mode = end_mode;
  q_cm_bcd_to_string(e.number, number11, 22);
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_conf_end(e, r, sizeof r));
}

void q_cm_ind_ca_conf_trans(QCm* cm, uint8_t response) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return;
  }
  if (response > 1) q_assert_failed("(response == 0) || (response == 1)", __FILE__, __LINE__);
  uint8_t r[Q_CM_IF_MSG_MAX];
  q_cm_ind_ca_send(cm, r, (int)q_cm_encode_ind_byte({Q_KV_CM_IND_CONF_TRANS, response}, r, sizeof r));
}

const uint8_t* q_cm_conf_members() { return &m_conf_member[0][0]; }

// The members fill bytes 4-47 and the status bytes 48-51, hence the minimum of 52. The value sent
// is fixed at 1; the status message sends body byte 2 in that place.
int q_cm_msg_large_conf_start(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_conf_start");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 52);
  q_cm_ind_ca_conf_start(cm, 1, body + 4, body + 48);
  run_machine(cm, Q_CM_SYS_CONFERENCE);
  return Q_CM_OK;
}

int q_cm_msg_large_conf_status(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_conf_status");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 52);
  q_cm_ind_ca_conf_status(cm, body[2], body + 4, body + 48);
  run_machine(cm, Q_CM_SYS_CONFERENCE);
  return Q_CM_OK;
}

// The number fills bytes 3-13, hence the minimum of 14.
int q_cm_msg_large_conf_end(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_conf_end");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 14);
  IAP_TRACE(1, "RECV CONF END = %d", body[2]);
  q_cm_ind_ca_conf_end(cm, body[2], body + 3);
  // Mode 0 alone moves the call to the conference's end; with another mode the applications are
  // told and sys_status stays.
  if (body[2] == 0) run_machine(cm, Q_CM_SYS_CONF_END);
  return Q_CM_OK;
}

// Members arrive one per message, and the applications hear of them when the last has come. Index
// 1 stores row 1 silently, index 3 stores row 3 and sends the table, 0xFF sends it without
// storing.
int q_cm_msg_large_conf_member(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_conf_member");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 14);
  uint8_t index = body[2];
  IAP_TRACE(1, "RECV CONF MEMBER = %d", index);
  if (index < 4) std::memcpy(m_conf_member[index], body + 3, 11);
  // This comes after the copy so that the fourth member is part of the table sent.
  if (index == 3 || index == 0xFF) q_cm_ind_ca_conf_status(cm, m_conf_master, &m_conf_member[0][0], m_conf_status);
  return Q_CM_OK;
}

int q_cm_msg_large_conf_trans(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_conf_trans");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_UNREGISTERED(cm, 1000);
  Q_CM_REFUSE_SHORT(length, 3);
  IAP_TRACE(1, "RECV CONF TRANS = %d", body[2]);
  // Refused here with 251, before anything is sent; the sender below would merely report the value
  // and pass it on.
  if (body[2] > 1) {
    q_assert_failed("(response == 0) || (response == 1)", __FILE__, __LINE__);
    return 251;
  }
  q_cm_ind_ca_conf_trans(cm, body[2]);
  return Q_CM_OK;
}

void q_cm_conf_handlers_install() {
  QCmMsgHandler* l = _cm_recv_large_func;
  l[0x16] = q_cm_msg_large_conf_start;
  l[0x17] = q_cm_msg_large_conf_end;
  l[0x1A] = q_cm_msg_large_conf_status;
  l[0x1B] = q_cm_msg_large_conf_member;
  l[0x1C] = q_cm_msg_large_conf_trans;
}
