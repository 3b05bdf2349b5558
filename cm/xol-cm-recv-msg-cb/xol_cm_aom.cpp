// The add-on module's set-up messages, the log-out ordered by the PBX and
// the PBX's error response. The set-up steps themselves run off the tick
// (the registration module); the module's answers come through the normal
// dispatch, which during the set-up lets through only the module's address.
#include "cm/xol-cm-recv-msg-cb/xol_cm_aom.h"

#include <cstring>

#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_msg_body.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_sock.h"
#include "pform/application/main/appmain.h"
#include "vx_io.h"
#include "vx_net.h"

namespace {
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

// The set-up messages: the header with port v_port, dtask 7; LARGE class.
int send_to_module(QCm* cm, uint8_t* p, int length) {
  // Callers fill the message from byte 10 on, and the header goes in front of it here, just before
  // sending.
  iap_header_from_template(p, _header, (uint16_t)length, cm->v_port, IAP_DTASK_REGIST);
  // Goes to the module's own address and not to the PBX, though on the PBX's port number.
  int r = q_sock_dgram_send(cm->sock_fd, p, length, q_cm_aom_address(), cm->server_port);
  if (r < 1) q_assert_failed("send to the add-on module", __FILE__, __LINE__);
  return r;
}

void report(uint32_t result) { cm_send_to_menusetup_message(0, result); }

// The module's answers count only from the module's own address and only
// while its set-up runs.
bool from_module(const QCm* cm) {
  // Once the set-up has ended, a late or repeated answer is dropped without a trace.
  if (!cm->aom_setup) return false;
  // Both sides are in host byte order, which is why q_cm_aom_address converts its result.
  if (current_rx_ip == q_cm_aom_address()) return true;
  vx::printf("add-on module set-up: an answer not from the module's address is ignored\n");
  return false;
}
}  // namespace

uint32_t q_cm_aom_address() {
  const char* t = sys_getenv("AOM_FIXED_IP");
  uint32_t a = t ? vx::inet_addr(t) : 0xFFFFFFFFu;
  if (a == 0xFFFFFFFFu || a == 0) a = vx::inet_addr(Q_CM_AOM_FIXED_IP);
  return ntohl(a);
}

// First step of the set-up. The module's answer, 0xAB, leads to the settings being sent; a failed
// send returns 125.
int q_cm_send_aom_alive_req(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  iapPrint_sendfunction("q_cm_send_aom_alive_req");
  uint8_t p[Q_CM_AOM_ALIVE_REQ_SIZE] = {0};
  p[10] = IAP_MID_LARGE;
  p[11] = 0xAA;
  p[12] = 1;
  return send_to_module(cm, p, sizeof p) < 1 ? 125 : Q_CM_OK;
}

// The texts are copied at their full fixed widths: five fields of 16 bytes from byte 14 to 93,
// then 8 bytes of password at 94. Bytes left unfilled go out as zero.
int q_cm_send_aom_setup_req(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  iapPrint_sendfunction("q_cm_send_aom_setup_req");
  uint8_t p[Q_CM_AOM_INFO_SET_SIZE] = {0};
  p[10] = IAP_MID_LARGE;
  p[11] = 0xAC;
  const QCmAomInfo& a = cm->aom_info;
  p[12] = a.addr_mode;
  p[13] = a.mode2;
  std::memcpy(p + 14, a.ip, 16);
  std::memcpy(p + 30, a.netmask, 16);
  std::memcpy(p + 46, a.gateway, 16);
  std::memcpy(p + 62, a.server, 16);
  std::memcpy(p + 78, a.user_id, 16);
  std::memcpy(p + 94, a.password, 8);
  // Under the other protocol bytes 102 to 109 stay zero.
  if (iap()) std::memcpy(p + 102, a.port, 8);
  int r = send_to_module(cm, p, sizeof p);
  std::memset(p, 0, sizeof p);  // the copy held the module's password
  return r < 1 ? 126 : Q_CM_OK;
}

// The module is up, so its settings follow at once. An answer that from_module turns down still
// returns Q_CM_OK, so the dispatch sees no error.
int q_cm_msg_aom_alive_res(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_aom_alive_res");
  Q_CM_REFUSE_ARGS(cm, body, length);
  if (!from_module(cm)) return Q_CM_OK;
  IAP_TRACE(1, "IP Aom Alive !!!!. Send AOM Information ~~");
  // Both fields are set before the send, so they record the answer even when sending the settings
  // fails.
  cm->aom_answered = 1;
  cm->aom_step = 0;
  int r = q_cm_send_aom_setup_req(cm);
  // A failed send of the settings comes back as 126.
  return r >= 10 ? r : Q_CM_OK;
}

int q_cm_msg_aom_setup_ok(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_aom_setup_ok");
  Q_CM_REFUSE_ARGS(cm, body, length);
  // The length is tested before body[2] is read. A value other than 1 leaves the set-up running
  // and reports nothing.
  if (!from_module(cm) || length < 3 || body[2] != 1) return Q_CM_OK;
  IAP_TRACE(1, "IP Aom Setup OK !!!");
  // Stopped before the menu hears of the success, so the set-up is no longer running when the
  // result 0 is reported.
  _q_cm_aom_setup_stop(cm);
  report(0);
  return Q_CM_OK;
}

// Unlike the module's messages this one goes to the PBX, through send_fd. Its message class
// depends on the protocol in use.
int q_cm_send_logout_resp(QCm* cm) {
  if (!cm) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_LOGOUT_RESP_SIZE] = {0};
  iap_header_from_template(p, _header, sizeof p, cm->v_port, IAP_DTASK_REGIST);
  vx::printf("header->port:%x, cm->v_port:%x\n", (unsigned)(p[2] << 8 | p[3]), (unsigned)cm->v_port);
  p[10] = iap() ? IAP_MID_WIDE_27 : IAP_MID_WIDE_29;
  p[11] = 0x31;
  p[12] = 0xFF;
  uint32_t to = cm->server_ip;
  // Under IAP the address in cm_ip takes precedence, unless it is 0 or all ones, which count as
  // not set; then server_ip is used.
  if (iap() && cm->cm_ip != 0 && cm->cm_ip != 0xFFFFFFFFu) to = cm->cm_ip;
  if (IAP_netpacket_send(cm->send_fd, p, sizeof p, to, cm->server_port) < 1) {
    q_assert_failed("send logout response", __FILE__, __LINE__);
    return 124;
  }
  return Q_CM_OK;
}

// Ends the registration when the PBX orders it, answers the PBX and tells the applications.
int q_cm_msg_large_logout_req(QCm* cm, const uint8_t* body, int length) {
  vx::printf("q_cm_msg_large_logout_req \n");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 4);
  const char* mode = sys_getenv("HOTDESK_MODE");
  // Just the exact text 0 turns the function off; without the key it is on. The request is then
  // accepted but not answered.
  if (mode && !std::strcmp(mode, "0")) {
    vx::printf("Hotdesk function disabled...skip logout request !!\n");
    return Q_CM_OK;
  }
  if (body[2] == 0) return 10;
  cm->hotdesk_status_flag = 1;
  vx::printf("%s[%d] cm->hotdesk_status_flag=%d\n", __func__, __LINE__, (int)cm->hotdesk_status_flag);
  // Registration stops before the answer goes out. The result of that answer is not looked at, so
  // the applications learn of the log-out even when sending it failed.
  q_cm_regist_stop(cm);
  q_cm_send_logout_resp(cm);
  q_cm_ind_ca_logout_req(cm);
  return Q_CM_OK;
}

// The third body byte names the refused request and the fourth the reason. Pairs not handled below
// are traced and otherwise ignored, and the result is still Q_CM_OK.
int q_cm_msg_large_error_resp(QCm* cm, const uint8_t* body, int length) {
  iapPrint_recvfunction("q_cm_msg_large_error_resp");
  Q_CM_REFUSE_ARGS(cm, body, length);
  Q_CM_REFUSE_SHORT(length, 4);
  uint8_t sid = body[2], error = body[3];
  IAP_TRACE(1, "ERROR = %d", error);
  if (sid == 0x06) {
    if (error == 3) JwCmErrorDialog(cm, 177);
    else if (error == 4) JwCmErrorDialog(cm, 176);
  } else if (sid == 0x18 && error == 5) {
    // A refused short message is passed on as a send result with every byte set to 0xFF, in the
    // number and in the address alike.
    const uint8_t none[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    q_cm_ind_ca_sms_send(cm, 0xFFFFFFFFu, none);
  }
  return Q_CM_OK;
}

// Slots are indexed by the message's second id byte. 0xAB answers the 0xAA request and 0xAD the
// 0xAC request sent above.
void q_cm_aom_handlers_install() {
  QCmMsgHandler* l = _cm_recv_large_func;
  l[0x3E] = q_cm_msg_large_error_resp;
  l[0x6F] = q_cm_msg_large_logout_req;
  l[0xAB] = q_cm_msg_aom_alive_res;
  l[0xAD] = q_cm_msg_aom_setup_ok;
}
