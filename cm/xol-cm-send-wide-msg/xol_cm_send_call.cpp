// The senders of DIGIT_STR, EVENT_DATA and HANDSET_MODE: each datagram is
// built on the header template field by field, sent once on the sending
// socket to the call destination and freed.
#include "cm/xol-cm-send-wide-msg/xol_cm_send_call.h"

#include <cstring>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-base/xol_cm_conv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "pform/application/main/appmain.h"

namespace {
#define CALL_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

bool iap() { return get_protocol_type() == Q_CM_PROTOCOL_IAP; }

// A WIDE 0x27 datagram of `length` bytes, filled with `fill`, on the
// template with the assigned port and destination task 2.
uint8_t* wide_27(const QCm* cm, int length, uint8_t sid, uint8_t fill) {
  uint8_t* p = static_cast<uint8_t*>(q_malloc((size_t)length));
  if (!p) return nullptr;
  std::memset(p, fill, (size_t)length);
  iap_header_from_template(p, _header, (uint16_t)length, cm->v_port, IAP_DTASK_CALL);
  p[10] = IAP_MID_WIDE_27;
  p[11] = sid;
  return p;
}

int send(const QCm* cm, const uint8_t* p, int length) {
  return IAP_netpacket_send(cm->send_fd, p, length, q_cm_call_destination(cm), cm->server_port);
}
}  // namespace

uint32_t q_cm_call_destination(const QCm* cm) {
  if (iap() && cm->cm_ip != 0 && cm->cm_ip != 0xFFFFFFFFu) return cm->cm_ip;
  return cm->server_ip;
}

int q_cm_send_digit_str(QCm* cm, const char* digits, uint8_t flag) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  iapPrint_sendfunction("q_cm_send_digit_str");
  uint8_t* p = wide_27(cm, Q_CM_DIGIT_STR_SIZE, IAP_SID_WIDE_DIGIT_STR, 0xFF);
  if (!p) {
    q_assert_failed("packet", __FILE__, __LINE__);
    return 503;
  }
  // at most 32 digits: a longer number is cut, a text with any other
  // character leaves the whole field 0xFF
  char first[Q_CM_DIGIT_STR_DIGITS + 1] = {0};
  if (digits) std::strncpy(first, digits, Q_CM_DIGIT_STR_DIGITS);
  q_cm_string_to_bcd(p + 12, first, Q_CM_DIGIT_STR_DIGITS);
  CALL_TRACE(1, "DIGIT STR = %s", first);
  p[28] = (uint8_t)cm->hook;
  int length = Q_CM_DIGIT_STR_SIZE;
  if (!iap()) {
    length = Q_CM_DIGIT_STR_SIZE_KP;
    p[4] = (uint8_t)(length >> 8);
    p[5] = (uint8_t)length;
    p[29] = flag;
  }
  int sent = send(cm, p, length);
  q_free(p);
  return sent < 1 ? 106 : 1;
}

int q_cm_send_event_data(QCm* cm, uint8_t event, uint8_t data) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  iapPrint_sendfunction("q_cm_send_event_data");
  uint8_t* p = wide_27(cm, Q_CM_EVENT_DATA_SIZE, IAP_SID_WIDE_EVENT_DATA, 0);
  if (!p) {
    q_assert_failed("packet", __FILE__, __LINE__);
    return 503;
  }
  p[12] = event;
  p[13] = data;
  int sent = send(cm, p, Q_CM_EVENT_DATA_SIZE);
  q_free(p);
  // the digit also goes in band when the PBX asked for it (10 '*', 11 '#')
  if (cm->dtmf_send == 1 && event == Q_CM_EVENT_DIGIT && data < 12) cm_send_to_dsp_message(8, data, 101);
  return sent < 1 ? 101 : 1;
}

int q_cm_send_enbloc_handset_mode(QCm* cm, uint8_t mode) {
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 500;
  }
  iapPrint_sendfunction("q_cm_send_enbloc_handset_mode");
  uint8_t* p = wide_27(cm, Q_CM_EVENT_DATA_SIZE, IAP_SID_WIDE_HANDSET_MODE, 0);
  if (!p) {
    q_assert_failed("packet", __FILE__, __LINE__);
    return 503;
  }
  p[12] = mode;
  CALL_TRACE(1, "handset_mode = %d", mode);
  send(cm, p, Q_CM_EVENT_DATA_SIZE);
  q_free(p);
  return 1;
}
