// Dialling (see xol_cm_digit.h): the digit buffer, its display, en-bloc
// start and end, speed dial and redial.
#include "cm/xol-cm-task/xol_cm_digit.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-task/xol_cm_app.h"
#include "common/common-debug/q_assert.h"

char gJwCmDigitBuf[gJwCmMaxBuf];

namespace {
constexpr int kPipeRefused = 17;

void put32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }  // the processor's own order

bool no_handle(const QCm* cm) {
  if (cm) return false;
  q_assert_failed("cm", __FILE__, __LINE__);
  return true;
}

// One indication record; 1 sent, 17 refused (with the assertion report).
int send_record(QCm* cm, const uint8_t* r, int n) {
  if (q_vxworks_pipe_send(cm->ind_ca_fd, r, n) <= 0) {
    q_assert_failed("i > 0", __FILE__, __LINE__);
    return kPipeRefused;
  }
  return 1;
}
}  // namespace

int q_cm_digit_count() { return (int)strnlen(gJwCmDigitBuf, sizeof gJwCmDigitBuf); }

int JwCmDisplayDigit(QCm* cm, uint32_t flag) {
  if (no_handle(cm)) return 500;
  uint8_t r[Q_CM_IND_BIG_LCD_SIZE] = {0};
  put32(r, Q_KV_CM_IND_BIG_LCD);
  char text[Q_CM_DIAL_DISPLAY_SIZE] = {0};
  q_cm_app().divide_dialnum(text, gJwCmDigitBuf);
  text[sizeof text - 1] = 0;
  std::memcpy(r + 4, text, sizeof text);
  put32(r + 72, flag);
  return send_record(cm, r, sizeof r);
}

int JwCmSaveDigit(QCm* cm, uint32_t key) {
  if (no_handle(cm)) return 500;
  int n = q_cm_digit_count();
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

int JwCmClearDigit(QCm* cm) {
  if (no_handle(cm)) return 500;
  std::memset(gJwCmDigitBuf, 0, sizeof gJwCmDigitBuf);
  return 1;
}
