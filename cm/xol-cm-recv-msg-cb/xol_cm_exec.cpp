// WIDE EXEC_STATE and EXEC_DATA, to the call server.
#include "cm/xol-cm-recv-msg-cb/xol_cm_exec.h"

#include <cstring>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_send_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"

// The number goes to bytes 12-15 and the state to byte 16, after the header that q_cm_wide_begin
// lays down. 122 is handed to q_cm_wide_send as the code to return on failure.
int q_cm_send_exec_state(QCm* cm, const uint8_t* n, uint8_t state) {
  if (!cm || !n) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_EXEC_STATE_WIDE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x22);
  std::memcpy(p + 12, n, 4);
  p[16] = state;
  dbg_cmPrint(__FILE__, __LINE__, 2, "SEND EXEC[%x][%x][%x][%x] STATE[%d]", n[0], n[1], n[2], n[3], state);
  return q_cm_wide_send(cm, p, sizeof p, 122);
}

// The number and the 32 text bytes fill the message exactly: 12 + 4 + 32 = 48. The texts go as
// they are, without an ending NUL, so the caller must supply all 32 bytes.
int q_cm_send_exec_data(QCm* cm, const uint8_t* n, const uint8_t* texts) {
  if (!cm || !n || !texts) return Q_CM_ERR_MISSING;
  uint8_t p[Q_CM_EXEC_DATA_WIDE_SIZE];
  q_cm_wide_begin(cm, p, sizeof p, IAP_MID_WIDE_27, 0x23);
  std::memcpy(p + 12, n, 4);
  std::memcpy(p + 16, texts, 32);
  dbg_cmPrint(__FILE__, __LINE__, 2, "SEND EXEC[%x][%x][%x][%x] DATA", n[0], n[1], n[2], n[3]);
  return q_cm_wide_send(cm, p, sizeof p, 123);
}
