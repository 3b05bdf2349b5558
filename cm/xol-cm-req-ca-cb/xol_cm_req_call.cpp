// The call-start request (see xol_cm_req_call.h).
#include "cm/xol-cm-req-ca-cb/xol_cm_req_call.h"

#include <cstring>

#include "cm/xol-cm-send-wide-msg/xol_cm_send_call.h"
#include "cm/xol-cm-state/xol_cm_state.h"
#include "common/common-debug/q_assert.h"

// Accepts up to 99 characters; 100 without an end give 500. The own-call flag is set and the state
// machine run before the digits are sent, whose result is returned.
int q_cm_req_ca_call_start(QCm* cm, const char* number, uint8_t source) {
  if (!cm || !number || strnlen(number, Q_CM_CALL_START_MAX) >= (size_t)Q_CM_CALL_START_MAX) {
    q_assert_failed("cm && str && q_strlen((qchar*)str) < 100", __FILE__, __LINE__);
    return 500;
  }
  cm->own_call_flag = 1;
  JwCmStateMachine(cm);
  return q_cm_send_digit_str(cm, number, source);
}
