// The handle lock that each task takes around one event, the writer of the
// call state, the task-level variables of the CM_DRN4870W task and its
// internal queue with the producer call. Every part of the call manager may
// use these; the tasks that run the events are above (cm/xol-cm-task/).
//
// The two tasks share the handle; each takes the handle lock (q_cm_lock)
// around one event, so no field is ever written by both at once.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "pform/application/main/cm_task_msg.h"

// ---- _QCmTaskMsg: at most 32 bytes; its layout, types, encoder and the one
// decoder: pform/application/main/cm_task_msg.h ----
constexpr int Q_CM_TASK_MSG_MAX = CM_TASK_MSG_MAX;
constexpr int Q_CM_TASK_QUEUE_DEPTH = 50;
// network-status sub codes (byte 6)
enum : uint8_t {
  Q_CM_NET_LINK_UP = 1,
  Q_CM_NET_LINK_DOWN = 2,
  Q_CM_NET_IP_CONFLICT = 3,
  Q_CM_NET_IP_CONFLICT_RELEASE = 4,
  Q_CM_NET_ADDRESS_CHANGED = 10,
};
constexpr uint8_t Q_CM_AOM_END_MARK = 0xAA;
// a tick carries bytes 0x00 0x99 in bytes 8-9: the key code 0x9900
constexpr uint16_t Q_CM_TICK_CODE = 0x9900;
// posts after the task last took one, beyond which the producer is warned
constexpr uint32_t Q_CM_SEND_COUNT_WARN = 60;

// Posts one internal message without waiting: 0 posted, -1 not.
int send_msg_to_cm_drn4870W(const uint8_t* msg, int length);
intptr_t get_drn4870W_queue_id();
// Stores the queue id; 0 is refused with -1.
int set_drn4870W_queue_id(intptr_t id);

// ---- the handle lock ----
// Taken by each task around one event (a datagram, a request, an internal
// message). A handler that waits long gives it back while it waits.
void q_cm_lock(QCm* cm);
void q_cm_unlock(QCm* cm);
// Writes the call state (read by other tasks without a lock).
void q_cm_set_state(QCm* cm, uint32_t state);

// ---- task-level variables of the CM_DRN4870W task ----
struct QCmTaskVars {
  uint32_t timer_count_1000ms;      // ticks since the last period step
  uint32_t regist_start_flag;       // a registration step is due at each period
  uint32_t link_start_flag;         // a link-test step is due at each period
  uint32_t restart_count;           // period steps since start-up with neither step due
  uint32_t flash_clean_start;       // a flash clean-up asked by the call handlers
  uint32_t flash_clean_timer;       // its three-second delay
  uint32_t doReclaim_check_timer;   // ticks since the last reclaim-window check
  uint32_t go_doreclaim;            // 1: the next nightly reclaim may start
  uint32_t link_err_count;          // PC-link watchdog periods without a keep-alive
  uint32_t prev_mrl_link_alive_cnt; // the keep-alive count at the last period
};
// Only the CM_DRN4870W task (or a caller holding the handle lock) touches it.
QCmTaskVars& q_cm_task_vars();
// The pending re-registration after a PBX-manager restart (IAP): set by the
// restart message in the CM task, counted down by the tick.
struct QCmRestartState {
  uint32_t ipt_manager_restart;
  uint32_t phone_reregist_count;
  uint32_t random_waiting_time;
};
QCmRestartState& q_cm_restart_state();
uint32_t q_cm_send_msg_count();
// The signalling socket, for other tasks (the task-error handler closes it).
extern int cm_sock_fd;
// Posts counted since the task last took one, cleared by the task.
void q_cm_send_msg_count_clear();
// The task-level variables, the queue id, the count and the lock afresh
// (the tasks' start).
void q_cm_task_state_reset();
