// The interfaces "APPCM" and "KBDCM", which serve the applications as the
// directory of the pipes between them and the call manager, and the reader of
// the request pipe. Requests are handled one at a time, to completion, in the
// order they were written; their records: cm/xol-cm-base/xol_cm_if_msg.h.
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"

#include <cstring>

#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "common/common-debug/q_assert.h"
#include "common/common-if/q_if.h"
#include "vx_io.h"

QCmReqHandler _cm_req_func[Q_KV_CM_REQ_COUNT];

namespace {
// The four command tables hold only their terminating entry.
const tagQIfCmd _request_cmd[] = {{nullptr, nullptr}};
const tagQIfCmd _indicate_cmd[] = {{nullptr, nullptr}};
const tagQIfCmd _key_ca_cmd[] = {{nullptr, nullptr}};
const tagQIfCmd _key_cb_cmd[] = {{nullptr, nullptr}};

// Ids 0, 22, 23 and 24 are known and have no handler.
bool known_without_handler(uint32_t id) { return q_cm_req_kind(id) == QCmIfKind::none; }
}  // namespace

int q_cm_if_init(QCm* cm) {
  if (!(cm->req_ca_fd > 0)) q_assert_failed("cm->req_ca_fd > 0", __FILE__, __LINE__);
  if (!(cm->ind_ca_fd > 0)) q_assert_failed("cm->ind_ca_fd > 0", __FILE__, __LINE__);
  if (!(cm->key_ca_fd > 0)) q_assert_failed("cm->key_ca_fd >0", __FILE__, __LINE__);
  tagQIf* app = q_if_create("APPCM", 0, _request_cmd, nullptr, _indicate_cmd, nullptr);
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return -1;
  }
  q_if_set_transfer_h2l(app, q_if_transfer_pipe, cm->req_ca_fd);
  q_if_set_transfer_l2h(app, q_if_transfer_pipe, cm->ind_ca_fd);
  tagQIf* kbd = q_if_create("KBDCM", 0, _key_ca_cmd, nullptr, _key_cb_cmd, nullptr);
  if (!kbd) {
    q_assert_failed("kbd", __FILE__, __LINE__);
    return -1;
  }
  q_if_set_transfer_h2l(kbd, q_if_transfer_pipe, cm->key_ca_fd);
  return 0;
}

int _q_cm_req_recv_command(int fd, int, int, void* arg) {
  QCm* cm = static_cast<QCm*>(arg);
  if (!cm) {
    q_assert_failed("cm", __FILE__, __LINE__);
    return 0;
  }
  uint8_t msg[Q_CM_IF_MSG_MAX];
  std::memset(msg, 0, sizeof msg);
  int n = q_vxworks_pipe_receive(fd, msg, sizeof msg);
  if (n <= 0) return 0;
  uint32_t id = 0;
  q_cm_decode_id(msg, (size_t)n, &id);
  if (n < 4 || id >= (uint32_t)Q_KV_CM_REQ_COUNT) {
    dbg_cmPrint(__FILE__, __LINE__, 4, "Error, _q_cm_req_recv_command(), command is invalid ! ");
    dbg_cmPrint(__FILE__, __LINE__, 4, "CM <---- APP  : ????, msg.key.cmd = %d ", (int)id);
    return 0;
  }
  dbg_cmPrint(__FILE__, __LINE__, 3, "CM <---- APP : %d ", (int)id);
  if (known_without_handler(id)) {
    q_assert_failed("0", __FILE__, __LINE__);
    return 0;
  }
  int shortest = q_cm_req_length(id);
  if (n < shortest) {
    vx::printf("request %d refused: %d bytes, it needs %d\n", (int)id, n, shortest);
    return 0;
  }
  if (QCmReqHandler h = _cm_req_func[id]) {
    // one request is one event of the CM task: the handle lock is held
    q_cm_lock(cm);
    h(cm, msg, n);
    q_cm_unlock(cm);
  }
  return 1;
}
