// The indication reader's dispatch by id (see xol_app_cm_ind.h).
#include "app/xol-app-main/xol_app_cm_ind.h"

#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-debug/q_assert.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

namespace {
constexpr uint32_t kIndIds = 63;   // ids 0 to 62
QAppIndHandler g_handler[kIndIds];
uint32_t g_count = 0;
}  // namespace

void q_app_cm_ind_set_handler(uint32_t id, QAppIndHandler handler) {
  if (id < kIndIds) g_handler[id] = handler;
}

uint32_t q_app_cm_ind_count() { return __atomic_load_n(&g_count, __ATOMIC_RELAXED); }

int q_app_cm_ind_command(_QApp* app, const uint8_t* msg, int length) {
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  if (!msg) {
    q_assert_failed("msg", __FILE__, __LINE__);
    return 0;
  }
  __atomic_add_fetch(&g_count, 1, __ATOMIC_RELAXED);
  uint32_t id = 0;
  if (length < 4 || !q_cm_decode_id(msg, (size_t)length, &id)) {
    dbg_cmPrint(__FILE__, __LINE__, 4, "[APP] indication of %d bytes has no id", length);
    return 0;
  }
  QAppIndHandler h = id < kIndIds ? g_handler[id] : nullptr;
  if (!h) {
    dbg_cmPrint(__FILE__, __LINE__, 2, "[APP] indication %u: no handler", (unsigned)id);
    return 0;
  }
  h(app, msg, length);
  return 1;
}

int q_app_cm_read_key(int fd, uint32_t* state, uint32_t* code) {
  uint8_t rec[Q_CM_IF_MSG_MAX];
  int n = q_vxworks_pipe_receive(fd, rec, sizeof rec);
  if (n < 1) return -1;
  QCmIndKeyEvent key;
  if (!q_cm_decode_ind_key_event(rec, (size_t)n, &key)) return 0;
  if (state) *state = key.state;
  if (code) *code = key.code;
  return 1;
}
