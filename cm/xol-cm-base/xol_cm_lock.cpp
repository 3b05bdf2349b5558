// The handle lock that each task takes around one event, the writer of the
// call state, the task-level variables of the CM_DRN4870W task and its queue
// with the producer call that the platform side posts through. The tasks
// themselves live above (cm/xol-cm-task/).
#include "cm/xol-cm-base/xol_cm_lock.h"

#include <atomic>
#include <cstdio>

#include "pform/application/main/cm_task_msg.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_io.h"

// Posts internal messages to one task's queue without waiting, and keeps what surrounds that
// queue: its id, a count of posts, the task variables and one handle lock. A post fails with -1
// until a queue id has been stored. Each accepted post raises the count, which stands until it is
// cleared. The lock is one for the whole process, so the handle given to lock and unlock plays no
// part.
int cm_sock_fd = 0;

namespace {
std::atomic<intptr_t> g_queue_id{0};
std::atomic<uint32_t> g_send_count{0};
QCmTaskVars g_vars{0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
QCmRestartState g_restart{};
std::atomic<QMutex> g_lock{0};
}  // namespace

QCmTaskVars& q_cm_task_vars() { return g_vars; }
QCmRestartState& q_cm_restart_state() { return g_restart; }
uint32_t q_cm_send_msg_count() { return g_send_count.load(); }

void q_cm_lock(QCm*) {
  QMutex m = g_lock.load();
  if (!m) {
    QMutex fresh = q_vxworks_mutex_create(1);
    // Two tasks may both find no mutex and create one. The exchange lets one in, the loser
    // destroys its own, and the reload below makes both take the same mutex.
    if (!g_lock.compare_exchange_strong(m, fresh)) q_vxworks_mutex_destroy(fresh);
    m = g_lock.load();
  }
  q_vxworks_mutex_lock(m);
}

void q_cm_unlock(QCm*) {
  if (QMutex m = g_lock.load()) q_vxworks_mutex_unlock(m);
}

// The relaxed store gives lock-free readers a whole value, but no order against the handle's other
// fields.
void q_cm_set_state(QCm* cm, uint32_t state) { __atomic_store_n(&cm->state, state, __ATOMIC_RELAXED); }

void q_cm_send_msg_count_clear() { g_send_count.store(0); }

void q_cm_task_state_reset() {
  g_queue_id.store(0);
  g_send_count.store(0);
  g_vars = QCmTaskVars{0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  g_restart = QCmRestartState{};
  g_lock.store(q_vxworks_mutex_create(1));
}

intptr_t get_drn4870W_queue_id() { return g_queue_id.load(); }

int set_drn4870W_queue_id(intptr_t id) {
  if (id == 0) return -1;
  g_queue_id.store(id);
  return 0;
}

int send_msg_to_cm_drn4870W(const uint8_t* msg, int length) {
  if (get_app_hw_reset_flag()) {
    vx::printf("[send_msg_to_cm_drn4870W]Discard message while app_hw_reset() is processing !!\n");
    return -1;
  }
  intptr_t q = get_drn4870W_queue_id();
  if (!q || !msg || length <= 0) return -1;
  // A timeout of 0 makes a full queue fail at once, so the producer never blocks here.
  if (q_vxworks_msgq_send((QMsgq)q, msg, length, 0) != length) {
    char text[96];
    cm_task_msg_fields f;
    bool whole = cm_task_msg_decode(msg, length, &f);
    if (!whole || f.type == CM_TASK_MSG_TICK)
      std::snprintf(text, sizeof text, "[%s]ERROR in q_os_msgq_send(timer)\n", __func__);
    else
      std::snprintf(text, sizeof text, "[%s]ERROR in q_os_msgq_send(key:0x%x)\n", __func__, (unsigned)f.key_code);
    vx::printf("4870W Rxerror, size =%d, msg->size = %d\n", length, whole ? (int)f.length : 0);
    vx::printf("%s", text);
    send_syslog_error(text);
    return -1;
  }
  // fetch_add returns the old count, so the 61st post since the last clear is the first to warn;
  // it is still posted and returns 0.
  if (g_send_count.fetch_add(1) + 1 > Q_CM_SEND_COUNT_WARN) {
    send_syslog_error("[send_msg_to_cm_drn4870W] Count over of interrupt event message.");
    vx::printf("[send_msg_to_cm_drn4870W] Count over of interrupt event message.\n");
  }
  return 0;
}

