// The PC-link session record and the entry of its frames. The frames' own
// protocol (login, keep-alive, transfers) is handled by the PC-link
// handlers; here a frame is traced on the PC-link channel and counted.
#include "cm/xol-cm-pclink/xol_cm_pclink.h"

#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-task/xol_cm_debug.h"

namespace {
QCmMirelSession g_session;
}

QCmMirelSession& q_cm_mirel_session() { return g_session; }

int q_cm_mirel_msg_cb(QCm* cm, const uint8_t* frame, int length, uint32_t, uint16_t) {
  if (!cm || !frame || length < 1) return 511;
  ++g_session.frames;
  dbg_mirelPrint(__FILE__, __LINE__, 3, "[Mirel] frame of %d bytes", length);
  return 1;
}

void q_cm_mirel_close_file() {}

int mirel_msg_send_to_ui(QCm* cm, uint32_t id) {
  uint8_t r[8];
  std::memcpy(r, &id, 4);
  std::memset(r + 4, 0, 4);
  return q_cm_ind_ca_send(cm, r, sizeof r);
}
