// The indication reader's dispatch by id (see xol_app_cm_ind.h).
#include "app/xol-app-main/xol_app_cm_ind.h"

#include "cm/xol-cm-task/xol_cm_debug.h"
#include "cm/xol-cm-task/xol_cm_if_msg.h"
#include "common/common-debug/q_assert.h"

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
