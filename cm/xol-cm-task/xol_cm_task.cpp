// The tasks "CM" and "CM_DRN4870W", the internal queue and its producer call,
// and what each internal event does: keys and hook changes, the one-second
// tick with its period step, network status and the add-on module's set-up.
#include "cm/xol-cm-task/xol_cm_task.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "cm/xol-cm-ind-ca/xol_cm_ind_ca.h"
#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_initdata.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_if.h"
#include "cm/xol-cm-base/xol_cm_app.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_net.h"
#include "common/common-qlib/core/q_sel.h"
#include "common/common-qlib/core/q_sock.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/ip_conflict.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/reboot.h"
#include "pform/application/net/netutl.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"

namespace {
constexpr int kCmPriority = 48;
constexpr int kDrnPriority = 49;
constexpr int kStackBytes = 16384;
constexpr uint16_t kSignalPort = 6000;
constexpr uint32_t kReclaimCheckTicks = 60;
constexpr uint32_t kFlashCleanTicks = 3;
// Counted in period steps, not ticks: with cm->ttl at 5, four silent periods are 20 ticks.
constexpr uint32_t kPcLinkDeadPeriods = 4;

uint32_t g_conflict_ticks = 0;


#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// ---------------------------------------------------------------- keys

void key_path(QCm* cm, uint16_t code, uint8_t state) {
  // Runs ahead of every filter below, so a key that is then dropped still resets the backlight
  // state.
  q_cm_app().reset_backlight_state();
  // An unregistered phone normally gets no key handling. The two hotdesk cases set pass, which
  // skips the whole filter below, including its link and IP conflict tests, but not the later
  // checks for a running Mirel session or a pending restart.
  bool unreg = cm->state == Q_CM_STATE_UNREGISTER;
  bool pass = false;
  if (unreg && cm->hotdesk_status_flag != 0) {
    vx::printf("CM_STATE == UNREGISTER but Hotdesk window state, nKeyCode = 0x%02x, nKeyState = 0x%02x\n", code,
               state);
    pass = true;
  } else if (unreg && cm->ver_result == 15) {
    vx::printf("CM_STATE == UNREGISTER but Hotdesk login try, nKeyCode = 0x%02x, nKeyState = 0x%02x\n", code,
               state);
    pass = true;
  }
  if (!pass && (unreg || cm->state == Q_CM_STATE_PCLINK || cm->link_up == 0 || cm->ip_conflict == 1)) {
    q_cm_key_tone(code);
    CM_TRACE(3, "CM_STATE == UNREGISTER or PCLINK, nKeyCode = 0x%02x, nKeyState = 0x%02x", code, state);
    return;
  }
  if (q_cm_mirel_session().running) {
    vx::printf("[Mirel] Now Busy ... (DownLoad or UpLoad)\n");
    return;
  }
  // Keys are dropped without a tone while a re-registration is pending; restart_backoff_step
  // clears this flag once its wait is over.
  if (__atomic_load_n(&q_cm_restart_state().ipt_manager_restart, __ATOMIC_ACQUIRE)) return;
  CM_TRACE(3, "nKeyCode = 0x%04x, nKeyState = 0x%04x \n", code, state);
  JwCmKeyEventProcess(cm, code, state);
}

// ---------------------------------------------------------------- tick

void pclink_watchdog(QCm* cm) {
  // Detects a dead PC link by watching whether alive_count moves between period steps. If it stops
  // at 7, one period stores 7, the next four raise link_err_count from 1 to 4, and the fourth
  // posts the watchdog event. The count then restarts at 0, so a session still running and silent
  // is reported again after four more periods.
  QCmMirelSession& s = q_cm_mirel_session();
  if (!s.running) return;
  CM_TRACE(3, "prev_mrl_link_alive_cnt:%d, mrl_link_alive_cnt:%d, err:%d", (int)q_cm_task_vars().prev_mrl_link_alive_cnt,
           (int)s.alive_count, (int)q_cm_task_vars().link_err_count);
  if (s.alive_count == q_cm_task_vars().prev_mrl_link_alive_cnt) {
    ++q_cm_task_vars().link_err_count;
  } else {
    q_cm_task_vars().link_err_count = 0;
    q_cm_task_vars().prev_mrl_link_alive_cnt = s.alive_count;
  }
  if (q_cm_task_vars().link_err_count >= kPcLinkDeadPeriods) {
    vx::printf("___ [Mirel] Link disconnected !!!\n");
    q_cm_mirel_watchdog_post(cm);
    q_cm_task_vars().link_err_count = 0;
  }
}

// Runs once per cm->ttl ticks from tick_path, so the 5 seconds in the trace hold only for a ttl of
// 5. It drives whichever of the link test, registration and add-on set-up is active, and resets
// the phone when neither of the first two has been active for too long. Must be entered with the
// handle lock held, since the reset branch releases it.
void period_step(QCm* cm) {
  CM_TRACE(2, "[TIMER_EVENT] Welcome 5 sec timer event!!");
  q_cm_task_vars().timer_count_1000ms = 0;
  bool iap = get_protocol_type() == Q_CM_PROTOCOL_IAP;
  if (q_cm_task_vars().link_start_flag == 1) _q_cm_tmr_linktest(cm);
  if (q_cm_task_vars().regist_start_flag == 1) {
    if (iap) vx::printf("%s[%d]regist_start_flag is TRUE\n", __func__, __LINE__);
    _q_cm_tmr_registerstart(cm);
  }
  if (cm->aom_setup == 1) _q_cm_tmr_aom_setup(cm);
  // The flags are read again here because the timer calls above may have changed them.
  if (q_cm_task_vars().link_start_flag != 1 && q_cm_task_vars().regist_start_flag != 1) {
    vx::printf("%s[%d] : regist_start_flag is FALSE\n", __func__, __LINE__);
    if (cm->hotdesk_status_flag != 0) q_cm_task_vars().restart_count = 0;
    // The old value is tested, so counts 0 to 3 pass and the fifth such period resets the phone.
    // An open hotdesk window zeroes the count first, so before is 0 and no reset follows; a
    // non-zero aom_mode also holds the reset back.
    uint32_t before = q_cm_task_vars().restart_count++;
    if (before > 3 && cm->aom_mode == 0) {
      char reason[128];
      std::snprintf(reason, sizeof reason, "[%s][%d] Abnormal state(regist_state = false, link_state = false)",
                    "CM_DRN4870W", __LINE__);
      q_cm_unlock(cm);  // the reset does not return; let the CM task finish its event
      app_hw_reset(reason);
      // Taken again because the queue loop unlocks after each message and expects to own the lock.
      q_cm_lock(cm);
      return;
    }
  }
  pclink_watchdog(cm);
}

// One-shot delay: once flash_clean_start is 1, the third tick decides by is_rtp_run whether
// go_doreclaim is set or cleared, then disarms itself. check_DoReclaimtask_start reads that flag,
// and tick_path calls it after this step, so it sees the new value on the same tick.
void flash_clean_step() {
  if (q_cm_task_vars().flash_clean_start != 1) {
    q_cm_task_vars().flash_clean_timer = 0;
    return;
  }
  ++q_cm_task_vars().flash_clean_timer;
  if (q_cm_task_vars().flash_clean_timer % kFlashCleanTicks != 0) return;
  if (is_rtp_run()) {
    vx::printf("flashclean_event_report...\n");
    q_cm_task_vars().go_doreclaim = 1;
    flashclean_event_report(0);
  } else {
    q_cm_task_vars().go_doreclaim = 0;
  }
  q_cm_task_vars().flash_clean_start = 0;
  q_cm_task_vars().flash_clean_timer = 0;
}

void restart_backoff_step(QCm* cm) {
  // While a restart is pending, counts ticks up to random_waiting_time and then registers afresh.
  // Starting from 0 with a wait of 7, the first six ticks return below and the seventh goes on. A
  // wait of 0 is taken as 1, which keeps the modulo from dividing by zero.
  if (!__atomic_load_n(&q_cm_restart_state().ipt_manager_restart, __ATOMIC_ACQUIRE)) return;
  uint32_t count = ++q_cm_restart_state().phone_reregist_count;
  uint32_t wait = q_cm_restart_state().random_waiting_time ? q_cm_restart_state().random_waiting_time : 1;
  if (count % wait != 0) return;
  q_cm_restart_state().phone_reregist_count = 0;
  __atomic_store_n(&q_cm_restart_state().ipt_manager_restart, 0, __ATOMIC_RELEASE);
  q_cm_linktest_stop(cm);
  q_cm_ind_ca_regist_count(cm, 0, -1);
  q_cm_ind_ca_regist_count(cm, 0, 0x04D2);
  vx::printf("%s[%d]q_cm_regist_stop\n", __func__, __LINE__);
  q_cm_regist_stop(cm);
  vx::printf("%s[%d]q_cm_regist_start\n", __func__, __LINE__);
  q_cm_regist_start(cm);
  _q_cm_tmr_registerstart(cm);
  // Set to 1 rather than 0 because tick_path tests this count modulo ttl right after the call: 0
  // would run period_step in the same tick, on top of the registration step just made. With ttl 5
  // the next period comes four ticks later.
  q_cm_task_vars().timer_count_1000ms = 1;
}

void tick_path(QCm* cm) {
  ++q_cm_task_vars().timer_count_1000ms;
  // This is the platform's conflict state, separate from cm->ip_conflict, which key_path tests.
  // While it is set, everything below stops, including the flash and reclaim steps; only the tick
  // count goes on.
  if (get_ip_conflict_info()) {
    if (++g_conflict_ticks % 10 == 0) {
      vx::printf("___[CM] Discard timer message because IP Conflict !!\n");
      send_event_syslog(1, "Discard timer message because IP Conflict  !!");
    }
    return;
  }
  flash_clean_step();
  if (++q_cm_task_vars().doReclaim_check_timer >= kReclaimCheckTicks) {
    q_cm_task_vars().doReclaim_check_timer = 0;
    check_DoReclaimtask_start();
  }
  // Placed after the flash and reclaim steps so that they continue without a LAN, while
  // registration, data watch and link test timing pause.
  if (cm->link_up == 0) {
    vx::printf("Timer Msg event...LAN disconnected...\n");
    return;
  }
  if (get_protocol_type() == Q_CM_PROTOCOL_IAP) restart_backoff_step(cm);
  q_cm_req_data_watch(cm);
  uint32_t ttl = cm->ttl ? cm->ttl : 1;
  // A modulo, not a comparison with ttl, because the count also grows on ticks that returned
  // early: with ttl 5, if the link returns at count 12, the next period runs at 15.
  if (q_cm_task_vars().timer_count_1000ms % ttl == 0) period_step(cm);
}

// ---------------------------------------------------------------- network

void network_path(QCm* cm, uint8_t sub) {
  switch (sub) {
    case Q_CM_NET_LINK_UP:
      CM_TRACE(3, "Link UP");
      cm->link_up = 1;
      q_cm_ind_ca_anim_change(cm, 15);
      set_ip_conflict_info();
      cm->ip_conflict = 0;
      break;
    case Q_CM_NET_LINK_DOWN:
      CM_TRACE(3, "Link Down");
      cm->link_up = 0;
      q_cm_ind_ca_anim_change(cm, 16);
      break;
    case Q_CM_NET_IP_CONFLICT:
      CM_TRACE(3, "Link Down");
      // Repeated conflict messages are ignored, so the link test is stopped and registration
      // started once per conflict, until a release or link-up clears the flag.
      if (cm->ip_conflict != 0) break;
      cm->ip_conflict = 1;
      q_cm_linktest_stop(cm);
      vx::printf("!! Link test stop by IP Dup.\n");
      send_event_syslog(1, "Link test stop by IP Dup.");
      q_cm_ind_ca_regist_count(cm, 0, -1);
      q_cm_ind_ca_regist_count(cm, 0, 0x04D2);
      q_cm_ind_ca_regist_count(cm, 0, 0x162E);
      q_cm_regist_start(cm);
      break;
    case Q_CM_NET_IP_CONFLICT_RELEASE:
      CM_TRACE(3, "Link UP");
      vx::printf("cm task: IP conflict release !!!\n");
      // Only the flag is cleared here; registration was already started when the conflict was
      // reported.
      cm->ip_conflict = 0;
      break;
    case Q_CM_NET_ADDRESS_CHANGED:
      CM_TRACE(3, "Link UP");
      q_cm_ind_ca_anim_change(cm, 18);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- tasks

void cm_task_entry(intptr_t arg) { _q_cm_task(arg); }
void drn_task_entry(intptr_t arg) { _q_cm_task_drn4870W(arg); }

int ipdup_callback(const char* mac, const char* ip, void* arg) { return q_cm_ind_ca_ipdup(mac, ip, arg); }
int msg_recv_callback(int fd, int event, int flag, void* arg) {
  return _q_cm_msg_recv_command(fd, event, flag, static_cast<QCm*>(arg));
}
}  // namespace


// The handle must be complete before this call and outlive both tasks: CM registers req_ca_fd and
// req_pclink_fd as soon as it runs. The task variables are reset before either task exists, so
// neither can see old values or have its own overwritten.
int q_cm_task_init(QCm* cm) {
  // the task-level variables start afresh with the tasks
  q_cm_task_state_reset();
  g_conflict_ticks = 0;
  q_vxworks_task_create("CM", kCmPriority, kStackBytes, cm_task_entry, reinterpret_cast<intptr_t>(cm));
  q_vxworks_task_create("CM_DRN4870W", kDrnPriority, kStackBytes, drn_task_entry, reinterpret_cast<intptr_t>(cm));
  CM_TRACE(3, "[PM] TASK START. Ver=00.01 : %s. %s ", __TIME__, __DATE__);
  int volume = load_keytone_vol_data();
  pm_keytone_disable();
  pm_keytone_set((int)q_confs_get(Q_CONFS_KEY_SOUND), volume, 1);
  pm_keytone_enable();
  return 0;
}

void _q_cm_task(intptr_t arg) {
  QCm* cm = reinterpret_cast<QCm*>(arg);
  q_net_ip_dup_add_callback(ipdup_callback, nullptr);
  q_sock_create();
  q_sel_create();
  q_sel_register(cm->req_ca_fd, Q_IO_READ, _q_cm_req_recv_command, cm);
  q_sel_register(cm->req_pclink_fd, Q_IO_READ, q_cm_mirel_watchdog_recv, cm);
  int fd = q_sock_open(0, kSignalPort, Q_SOCK_DGRAM);
  if (fd < 0) {
    q_assert_failed("cm->sock_fd > 0", __FILE__, __LINE__);
    // Ends the CM task before its select loop starts, so the request pipes registered above are
    // not served either.
    return;
  }
  // One socket serves both directions. The descriptors are published under the lock, as the other
  // task is already able to use the handle, and before the receive callback is registered.
  q_cm_lock(cm);
  cm->sock_fd = fd;
  cm->send_fd = fd;
  q_cm_unlock(cm);
  cm_sock_fd = fd;
  q_sock_register(fd, Q_IO_READ, msg_recv_callback, cm);
  for (;;) q_sel_run(-1);
}

void q_cm_task_handle_msg(QCm* cm, const uint8_t* m, int n) {
  if (n < 2 || m[0] != CM_TASK_MSG_MAGIC || m[1] != CM_TASK_MSG_FLAG) return;
  q_cm_send_msg_count_clear();
  // Repairs an out-of-range state before any handler can act on it, then still processes the
  // message.
  if (cm->state > Q_CM_STATE_LAST) {
    CM_TRACE(4, "????? Invalid Cm State = %x", (unsigned)cm->state);
    send_event_syslog(1, "[_q_cm_task_drn4870W]cm state value error");
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
  }
  cm_task_msg_fields f;
  if (!cm_task_msg_decode(m, n, &f)) return;
  switch (f.type) {
    case CM_TASK_MSG_IAP_BODY: {
      // The smaller of the stated and received lengths is used: with 20 body bytes received and a
      // length field of 50, 20 are passed on, which keeps the parser inside the message.
      int room = n - CM_TASK_MSG_HEADER;  // the length field counts the body, high byte first
      q_cm_recv_msg_cb(cm, m + CM_TASK_MSG_HEADER, f.length < room ? f.length : room);
      break;
    }
    case CM_TASK_MSG_KEY: key_path(cm, f.key_code, f.key_state); break;
    case CM_TASK_MSG_TICK:
      if (f.key_code == Q_CM_TICK_CODE) tick_path(cm);
      break;
    case CM_TASK_MSG_TIMER: break;
    case CM_TASK_MSG_NETWORK: network_path(cm, f.sub_code); break;
    case CM_TASK_MSG_AOM:
      // Add-on module data arrives as separate messages that are saved one by one; the end mark
      // starts the set-up from what was collected.
      if (f.sub_code == Q_CM_AOM_END_MARK) {
        _q_cm_aom_setup_start(cm);
        pm_aom_first_save_clear();
      } else {
        save_ip_aom_info(m);
      }
      break;
    default: CM_TRACE(4, "_q_cm_task_drn4870W: unknown message type %d", (int)f.type); break;
  }
}

void _q_cm_task_drn4870W(intptr_t arg) {
  QCm* cm = reinterpret_cast<QCm*>(arg);
  QMsgq q = q_vxworks_msgq_create(Q_CM_TASK_QUEUE_DEPTH, Q_CM_TASK_MSG_MAX);
  // The queue is created by the task itself, so q_cm_task_init may return before it exists. If it
  // cannot be published, the task ends and no internal message is handled.
  if (set_drn4870W_queue_id(q) != 0) {
    CM_TRACE(6, "set_drn4870W_queue_id() fail, _q_cm_task_drn4870W task create fail ");
    return;
  }
  for (;;) {
    uint8_t m[Q_CM_TASK_MSG_MAX];
    // Cleared for every message so that bytes past the received length read as zero, not as the
    // previous message; save_ip_aom_info gets the buffer without a length.
    std::memset(m, 0, sizeof m);
    int n = q_vxworks_msgq_receive(q, m, sizeof m);
    if (n <= 0) continue;
    q_cm_lock(cm);
    q_cm_task_handle_msg(cm, m, n);
    q_cm_unlock(cm);
  }
}

void check_DoReclaimtask_start() {
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  // Hour and minute as one decimal number: 02:35 gives 235, so the start window is 02:30 to 02:39.
  int hm = t.tm_hour * 100 + t.tm_min;
  if (hm >= 230 && hm <= 239) {
    if (q_cm_task_vars().go_doreclaim) {
      // Cleared before the start so that later checks in the same window do not start the task
      // again; the first check outside the window arms it for the next night.
      q_cm_task_vars().go_doreclaim = 0;
      send_syslog_error("Call start_doreclaim_task() !!");
      vx::printf("Call start_doreclaim_task() !!\n");
      start_doreclaim_task();
    }
  } else {
    q_cm_task_vars().go_doreclaim = 1;
    // Two minutes are accepted because checks are 60 ticks apart and need not fall on a given
    // minute: one at 03:59:59 may be followed by one at 04:01:00. The stop call can therefore
    // happen twice.
    if (hm == 400 || hm == 401) stop_doreclaim_task();
  }
}
