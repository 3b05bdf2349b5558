// What the companion asks besides files: dial a number as the applications'
// call start does, send a short message through the PBX (its result comes
// back when the PBX answers), read and change the call-forward numbers and
// the dial mode. Also the short-message frames the telephone sends on its own.
#include "cm/xol-cm-pclink/xol_cm_pclink_misc.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_sms.h"
#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_phone_db0.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_sms.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_call.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-debug/q_assert.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"

namespace {
// the last short message typed on the PC
uint8_t smsNumBuf[4];
// One byte longer than the longest text, so a full-length message still ends in a zero.
char smsMsgBuf[Q_CM_SMS_TEXT_MAX + 1];

constexpr int kSettingsNumberChars = 12;

#define MIREL_TRACE(level, ...) dbg_mirelPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// The forward-type and dial-mode bytes of the station record, by family.
uint8_t* dial_mode_byte(QCm* cm) {
  // Returns the address inside the station record, so the settings code both reads and changes the
  // mode through it.
  return q_cm_db0_record(cm) + (get_protocol_type() == Q_CM_PROTOCOL_IAP ? (int)DB0_DIAL_MODE : (int)DB0KP_DIAL_MODE);
}

bool idle(const QCm* cm) { return cm->state == Q_CM_STATE_IDLE; }
}  // namespace

int mirel_dial_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip) {
  if (f[11] != 0x11) return 1;
  // Sent before the call is started, so it only confirms the request; the outcome of the dialling
  // goes to the trace alone.
  mirel_msg_send(ip, mirel_reply_start(MIREL_DIAL_REPLY_LENGTH, 0x05, 0x21));
  // the number: text from d[0], ending at its NUL or at the frame's end
  char number[Q_CM_CALL_START_MAX + 1];
  // A frame shorter than its header leaves no room, and the number comes out empty.
  int room = n - 12;
  if (room < 0) room = 0;
  int i = 0;
  for (; i < room && i <= Q_CM_CALL_START_MAX && f[12 + i]; ++i) {
    // Stops with i at the maximum, which leaves the last array element for the terminating zero.
    if (i == Q_CM_CALL_START_MAX) break;
    number[i] = (char)f[12 + i];
  }
  number[i] = 0;
  int r = q_cm_req_ca_call_start(cm, number, 2);
  MIREL_TRACE(3, "[Mirel] dial of %d digits: %d", i, r);
  return 1;
}

// Returns 1 when the message went out, 500 for a missing argument and 112 when the send failed. A
// 1 says nothing about the PBX's answer, which q_cm_mirel_sms_answered handles.
int q_cm_mirel_sms_send(QCm* cm, const uint8_t* number4, const char* text) {
  if (!cm || !number4 || !text) {
    q_assert_failed("cm && number && text", __FILE__, __LINE__);
    return 500;
  }
  uint8_t p[Q_CM_SMS_WIDE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x18);
  p[6] = 2;
  // The number is a fixed field of four bytes without a terminator, and the text starts right
  // behind it at byte 22.
  std::memcpy(p + 18, number4, 4);
  q_cm_pad_text(p + 22, Q_CM_SMS_TEXT_MAX, text, Q_CM_SMS_TEXT_MAX);
  if (IAP_netpacket_send(cm->sock_fd, p, sizeof p, cm->server_ip, IAP_SIGNAL_PORT) < 0) {
    q_assert_failed("IAP_netpacket_send", __FILE__, __LINE__);
    return 112;
  }
  return 1;
}

int mirel_sms_msg(QCm* cm, const uint8_t* f, int, uint32_t) {
  if (f[11] != 0x01) return 1;
  const uint8_t* d = f + 12;
  std::memcpy(smsNumBuf, d + 6, 4);
  std::memset(smsMsgBuf, 0, sizeof smsMsgBuf);
  // The buffer was cleared first, so the text is terminated wherever the loop stops.
  for (int i = 0; i < Q_CM_SMS_TEXT_MAX && d[10 + i]; ++i) smsMsgBuf[i] = (char)d[10 + i];
  // Set before the send, so that the PBX's answer finds the mark however soon it is handled.
  q_cm_mirel_session().pc_msg = 1;
  int r = q_cm_mirel_sms_send(cm, smsNumBuf, smsMsgBuf);
  if (r != 1) MIREL_TRACE(4, "[Mirel] short message not sent (%d)", r);
  return 1;
}

int mirel_settings_msg(QCm* cm, const uint8_t* f, int, uint32_t ip) {
  const uint8_t* d = f + 12;
  if (f[11] == 0x01) {
    uint8_t* r = mirel_reply_start(MIREL_SETTINGS_LENGTH, 0x07, 0x02);
    uint8_t* rd = r + 12;
    // The forward type is kept in cm->forward for the IAP family and in the station record for the
    // other; the write branch below follows the same split.
    rd[1] = get_protocol_type() == Q_CM_PROTOCOL_IAP ? (uint8_t)cm->forward.type
                                                      : q_cm_db0_record(cm)[DB0KP_FWD_TYPE];
    for (int i = 0; i < 5; ++i) {
      const char* slot = cm->forward.dest[MIREL_FORWARD_SLOTS[i]];
      // Needed because every reply shares one buffer, and a short number would otherwise be
      // followed by bytes of an earlier reply. The five fields start at 2, 14, 26, 38 and 50; a
      // number of 12 characters fills its field without a zero.
      std::memset(rd + 2 + 12 * i, 0, kSettingsNumberChars);
      for (int k = 0; k < kSettingsNumberChars && slot[k]; ++k) rd[2 + 12 * i + k] = (uint8_t)slot[k];
    }
    rd[74] = *dial_mode_byte(cm);
    return mirel_msg_send(ip, r);
  }
  if (f[11] != 0x03) return 1;
  // The byte is read as signed, so 0xFF becomes -1.
  cm->forward.type = (int32_t)(int8_t)d[1];
  if (get_protocol_type() != Q_CM_PROTOCOL_IAP) q_cm_db0_record(cm)[DB0KP_FWD_TYPE] = d[1];
  for (int i = 0; i < 5; ++i) {
    char* slot = cm->forward.dest[MIREL_FORWARD_SLOTS[i]];
    // Clears the whole slot, so a shorter number leaves no digits of the old one behind.
    std::memset(slot, 0, sizeof cm->forward.dest[0]);
    for (int k = 0; k < kSettingsNumberChars && d[2 + 12 * i + k]; ++k) slot[k] = (char)d[2 + 12 * i + k];
  }
  *dial_mode_byte(cm) = d[74];
  // The dial mode is held in the station record and in the phone setup, and both must change
  // together.
  cm->phone_setup.dial_mode = d[74];
  vx::printf("\n [Received dial mode] msgIppSettingSend->DIAL_MODE :%i \n", (int)d[74]);
  if (idle(cm)) mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_OPEN);
  // The request is given only cm, so the type and numbers have to be in cm->forward by now.
  q_cm_req_ca_set_forward(cm);
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
  return 1;
}

int q_cm_mirel_sms_answered(QCm* cm) {
  QCmMirelSession& s = q_cm_mirel_session();
  // Read before the mark is cleared below; the return value tells the caller whether the answer
  // belongs to a message from the companion.
  int was_pc = s.pc_msg == 1;
  uint8_t fr[MIREL_SMS_RESULT_LENGTH] = {0};
  fr[10] = 0x06;
  fr[11] = 0x02;
  // The condition groups as (cm && idle(cm)): 0 for an idle telephone, 1 for any other state or a
  // null cm.
  fr[12] = cm && idle(cm) ? 0 : 1;
  mirel_notify_send(cm, fr, sizeof fr);
  s.pc_msg = 0;
  return was_pc;
}

void q_cm_mirel_sms_received(QCm* cm, const uint8_t* number4, const uint8_t* text80) {
  if (!cm || !number4 || !text80) return;
  uint8_t fr[MIREL_SMS_RECV_LENGTH] = {0};
  fr[10] = 0x06;
  fr[11] = 0x03;
  uint8_t* d = fr + 12;
  std::memcpy(d + 6, number4, 4);
  std::memcpy(d + 10, text80, Q_CM_SMS_TEXT_MAX);
  // The time sent is the telephone's own clock at this moment, not one taken from the message.
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  // Years count from 2000, so a tm_year of 124 is sent as 24; the month below is shifted to 1 to
  // 12.
  d[90] = (uint8_t)(t.tm_year + 1900 - 2000);
  d[91] = (uint8_t)(t.tm_mon + 1);
  d[92] = (uint8_t)t.tm_mday;
  d[93] = (uint8_t)t.tm_wday;
  d[94] = (uint8_t)t.tm_hour;
  d[95] = (uint8_t)t.tm_min;
  d[96] = (uint8_t)t.tm_sec;
  mirel_notify_send(cm, fr, sizeof fr);
}
