// Dialling (see xol_cm_digit.h): the digit buffer, its display, en-bloc
// start and end, speed dial and redial.
#include "cm/xol-cm-task/xol_cm_digit.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_call.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_call.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-cm-task/xol_cm_task.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-debug/q_assert.h"


namespace {
// Keeps the digits keyed in en-bloc dialling and turns them into calls or into records for the
// applications. Keys enter through JwCmEnblocDialStart and JwCmSaveDigit, each change is shown
// through JwCmDisplayDigit, and the number leaves through q_cm_dial_digit_buffer or JwCmSpeedDial.
// All of them share the one global buffer, so they need the handle lock held.
constexpr int kPipeRefused = 17;

bool no_handle(const QCm* cm) {
  if (cm) return false;
  q_assert_failed("cm", __FILE__, __LINE__);
  return true;
}

// One indication record; 1 sent, 17 refused (with the assertion report).
int send_record(QCm* cm, const uint8_t* r, size_t n) {
  // A length of 0 from the encoder counts as a refusal, and nothing is written to the pipe.
  if (n == 0 || q_vxworks_pipe_send(cm->ind_ca_fd, r, (int)n) <= 0) {
    q_assert_failed("i > 0", __FILE__, __LINE__);
    return kPipeRefused;
  }
  return 1;
}
}  // namespace


int JwCmDisplayDigit(QCm* cm, uint32_t flag) {
  if (no_handle(cm)) return 500;
  static_assert(sizeof(QCmIndBigLcd::digits) == Q_CM_DIAL_DISPLAY_SIZE, "the display form fills the field");
  QCmIndBigLcd b;
  q_cm_app().divide_dialnum(b.digits, gJwCmDigitBuf);
  // Ends the text inside the field, whatever the display form wrote there.
  b.digits[sizeof b.digits - 1] = 0;
  b.done = flag;
  uint8_t r[Q_CM_IF_MSG_MAX];
  return send_record(cm, r, q_cm_encode_ind_big_lcd(b, r, sizeof r));
}

int JwCmSaveDigit(QCm* cm, uint32_t key) {
  if (no_handle(cm)) return 500;
  int n = q_cm_digit_count();
  // The thirty-second character goes to index 31 and its NUL to index 32, well inside the 64
  // bytes; the next key gets 504.
  if (n >= Q_CM_DIGIT_MAX) return 504;
  gJwCmDigitBuf[n] = (char)(key & 0xFF);
  gJwCmDigitBuf[n + 1] = 0;
  return JwCmDisplayDigit(cm, 0);
}

int JwCmRemoveLastDigit(QCm* cm) {
  if (no_handle(cm)) return 500;
  int n = q_cm_digit_count();
  if (n == 0) return 505;
  gJwCmDigitBuf[n - 1] = 0;
  return JwCmDisplayDigit(cm, 0);
}


namespace {
constexpr uint8_t kDialSource = Q_CM_DIAL_SOURCE_KEYS;
constexpr uint32_t kSpeedDialDirect = 1000;

// The value of the leading decimal digits (an empty or non-numeric text is
// 0), counted only as far as the limit matters.
uint32_t leading_number(const char* t) {
  uint32_t v = 0;
  for (; *t >= '0' && *t <= '9'; ++t) {
    v = v * 10 + (uint32_t)(*t - '0');
    // Stopping here keeps a long number from overflowing: "1234" runs 1, 12, 123, 1234 and returns
    // 1000, while "0100" gives 100.
    if (v >= kSpeedDialDirect) return kSpeedDialDirect;
  }
  return v;
}
}  // namespace

int q_cm_dial_digit_buffer(QCm* cm) {
  if (no_handle(cm)) return 500;
  if (q_cm_digit_count() == 0) return 1;
  char text[gJwCmMaxBuf] = {0};
  // The last byte stays 0 from the initialiser, so the text is terminated.
  std::memcpy(text, gJwCmDigitBuf, sizeof text - 1);
  int r = q_cm_req_ca_call_start(cm, text, kDialSource);
  // Emptied even when the request failed; the caller gets the request's result but the digits are
  // gone.
  JwCmClearDigit(cm);
  return r;
}

int JwCmSpeedDial(QCm* cm) {
  if (no_handle(cm)) return 500;
  if (gJwCmDigitBuf[0] == '#' || gJwCmDigitBuf[0] == '*' || leading_number(gJwCmDigitBuf) >= kSpeedDialDirect) {
    char text[gJwCmMaxBuf] = {0};
    std::memcpy(text, gJwCmDigitBuf, sizeof text - 1);
    // The number was copied first, so the buffer can be emptied and shown as finished before the
    // call starts.
    JwCmClearDigit(cm);
    JwCmDisplayDigit(cm, 1);
    q_cm_req_ca_call_start(cm, text, kDialSource);
    // The state machine uses this flag to move from ENBLOC_DIAL to OVERLAP_DIAL and clears it.
    cm->own_call_flag = 1;
    return 1;
  }
  QCmIndSpeedDial d;
  std::memcpy(d.digits, gJwCmDigitBuf, sizeof d.digits - 1);
  uint8_t r[Q_CM_IF_MSG_MAX];
  return send_record(cm, r, q_cm_encode_ind_speed_dial(d, r, sizeof r));
}

int JwCmLastNumberReDial(QCm* cm) {
  if (no_handle(cm)) return 500;
  uint8_t r[Q_CM_IF_MSG_MAX];
  return send_record(cm, r, q_cm_encode_ind_bare(Q_KV_CM_IND_REDIAL, r, sizeof r));
}

int JwCmEnblocDialStart(QCm* cm, uint32_t key) {
  if (no_handle(cm)) return 500;
  // The hook flag decides the voice path: handset down means loudspeaker and mode 0, handset
  // lifted means mode 1.
  if (cm->hook == Q_CM_STATE_HOOK_ON) {
    cm->speaker = Q_CM_STATE_SPEAKER_ON;
    pm_led_on(Q_CM_LED_SPEAKER);
    cm->enbloc_vmode = 0;
  } else {
    cm->enbloc_vmode = 1;
  }
  q_cm_ind_ca_enbloc_start(cm, 1);
  if (q_cm_is_dial_key(key)) {
    JwCmSaveDigit(cm, key);
  } else {
    if (key == Q_KEY_OFF_HOOK) q_cm_send_enbloc_handset_mode(cm, 1);
    JwCmDisplayDigit(cm, 0);
  }
  q_cm_send_prog_busy(cm, 1);
  return 1;
}

int JwCmEnblocDialEnd(QCm* cm, uint32_t key) {
  if (no_handle(cm)) return 500;
  cm->speaker = Q_CM_STATE_SPEAKER_OFF;
  pm_led_off(Q_CM_LED_SPEAKER);
  // Another state is left alone, so ending the dialling does not cut short a call that has already
  // moved on.
  if (cm->state == Q_CM_STATE_ENBLOC_DIAL) q_cm_set_state(cm, Q_CM_STATE_IDLE);
  // Emptied before the display call, which therefore shows an empty number.
  JwCmClearDigit(cm);
  JwCmDisplayDigit(cm, 1);
  q_cm_ind_ca_idle_screen(cm);
  q_cm_ind_ca_enbloc_start(cm, 0);
  if (key == Q_KEY_ON_HOOK) q_cm_send_enbloc_handset_mode(cm, 2);
  q_cm_send_prog_busy(cm, 0);
  return 1;
}

uint32_t get_cm_enbloc_vmode() {
  QCm* cm = q_cm_get_handle();
  return cm ? cm->enbloc_vmode : 0;
}
