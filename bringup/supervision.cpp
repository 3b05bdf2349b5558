// TaskErr: the exception hook, its queue and the task that restarts a failed
// task by name, or restarts the telephone for a task outside its list.
#include "bringup/supervision.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "bsp/exc_record.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_normal.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/led.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"
#include "pform/application/main/task_monitor.h"
#include "pform/application/prov/autoupload.h"
#include "target/boot.h"
#include "target/console.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {
// Written by the init and the reset hook, read by the exception path and TaskErr. Null means no
// queue yet: a sender gets -1 and TaskErr sleeps and looks again.
std::atomic<MSG_Q_ID> g_q{nullptr};
bool g_hook_installed = false;
char g_hook_buf[TASKERR_NAME_BYTES];
char g_recv_buf[TASKERR_MESSAGE_BYTES];

// a reset of the kernel forgets its exception hooks with every other object
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_q.store(nullptr);
                             g_hook_installed = false;
                           }),
                           true);

const char kUnit[] = "pform/application/ffs/doreclaim_task";

void hook(TASK_ID tid, int, void*) { handle_for_exception(tid); }

void task_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                intptr_t) {
  taskerror_handle_task();
}

// Task id 0 means the calling task in VxWorks, so without the test a vanished task would make
// TaskErr delete itself. The creation runs either way.
void recreate(TASK_ID tid, void (*create)()) {
  if (tid) taskDelete(tid);
  create();
}
}  // namespace

int taskerror_handle_task_init() {
  TASK_ID existing = taskNameToId("TaskErr");
  if (existing != ERROR && existing != 0) {
    logMsg("[%s]Already running TaskErr task\n", (intptr_t) "taskerror_handle_task_init");
    return -1;
  }
  // A second init after TaskErr has gone reaches this point again; the flag stops the hook being
  // added twice, which would queue each exception twice.
  if (!g_hook_installed) {
    excHookAdd(hook);
    g_hook_installed = true;
  }
  if (!g_q.load()) g_q.store(msgQCreate(TASKERR_QUEUE_MESSAGES, TASKERR_MESSAGE_BYTES, MSG_Q_FIFO));
  sysConsoleTxHookSet(write_task_trace);
  // Lower numbers are more urgent in VxWorks: at 2 this task runs ahead of a priority 80 task such
  // as the melody's.
  TASK_ID t = taskSpawn("TaskErr", 2, 0, 8000, task_entry);
  if (t == ERROR || t == 0) {
    logMsg("[%s]Can not create taskerror_handle_task.\n", (intptr_t) "taskerror_handle_task_init");
    return -1;
  }
  return 0;
}

// Only records the fault and queues the task's name; the restart is left to TaskErr, which can
// delete or restart the failed task from outside. A task without a name is logged and goes no
// further.
void handle_for_exception(int task_id) {
  if (task_id == -1) {
    send_syslog_error("[handle_for_exception] ??? task id is -1");
    return;
  }
  set_busy_by_user_flag();
  std::memset(g_hook_buf, 0, sizeof g_hook_buf);
  const char* name = taskName(task_id);
  if (name) std::snprintf(g_hook_buf, sizeof g_hook_buf, "%s", name);
  if (!g_hook_buf[0]) {
    logMsg("[%s]Can't find a task id to name(task id = 0x%x)\n", (intptr_t) "handle_for_exception", task_id);
    return;
  }
  // The faulting state goes into the warm-RAM record now, so that whichever
  // reboot follows leaves it for the next start to report.
  exc_cpu_state st{};
  // The exception code starts at bit 2 of the cause word, so 7 is stored as 0x1c. The epc field
  // carries the task id, not a program address.
  st.cause = 7u << 2;  // the target reports a bus error for a task's exception
  st.epc = (uint32_t)task_id;
  exc_set_fault_state(st);
  save_exception_regs();
  task_restart_flag = 1;  // the call manager may now restart at night
  save_log_msg(g_hook_buf);
  // The whole zero-filled buffer is sent, not just the name's length, so the terminator travels
  // with it.
  send_msg_to_taskerror_handle(g_hook_buf, TASKERR_NAME_BYTES);
}

// Returns 1 when queued, 0 when the send fails, as on a full queue, and -1 without a queue. It
// never waits, and urgent messages go to the head: with A waiting, a later B is handled first.
int send_msg_to_taskerror_handle(const char* message, int length) {
  MSG_Q_ID q = g_q.load();
  if (!q) return -1;
  if (msgQSend(q, message, (unsigned)length, NO_WAIT, MSG_PRI_URGENT) != OK) {
    logMsg("[%s][%s]ERROR in q_os_msgq_send()\n", (intptr_t)kUnit, (intptr_t) "send_msg_to_taskerror_handle");
    return 0;
  }
  return 1;
}

void taskerror_handle_task() {
  for (;;) {
    MSG_Q_ID q = g_q.load();
    if (!q) {
      // One second in ticks, 500 at a clock rate of 500.
      taskDelay(sysClkRateGet());
      continue;
    }
    std::memset(g_recv_buf, 0, sizeof g_recv_buf);
    if (msgQReceive(q, g_recv_buf, sizeof g_recv_buf, WAIT_FOREVER) <= 0) continue;
    g_recv_buf[TASKERR_NAME_BYTES - 1] = 0;
    process_exception_error(g_recv_buf);
  }
}

void save_tt_for_exception(int task_id, const char* name) {
  (void)name;
  init_task_trace();
  // Capture is open only around the trace. The 50 ticks, 100 ms at a rate of 500, let the output
  // arrive before it closes.
  set_tt_write_control(1);
  tt(task_id);
  taskDelay(50);
  set_tt_write_control(0);
}

void process_exception_error(const char* name) {
  if (!name) return;
  TASK_ID tid = taskNameToId(name);
  // From here 0 means no such task: the restart branches then do nothing, while the recreate
  // branches still start a new one.
  if (tid == ERROR) tid = 0;
  // The trace must come before the branches below, since a restart or delete discards the failed
  // stack.
  save_tt_for_exception(tid, name);
  save_tt_msg(sTaskTraceResult);
  std::string n = name;
  if (n == "DoReclaim" || n == "tMVX_RTPT" || n == "GW_HTTPD" || n == "LCD" || n == "CM_DRN4870W" ||
      n == "APP") {
    // the restarted graphical task keeps its windows and only registers again
    if (n == "APP") q_cm_set_app_restart_force(1);
    if (tid) taskRestart(tid);
  } else if (n == "CM") {
    // A restart does not close descriptors, so the old socket is closed first and 0 marks it as
    // gone.
    if (cm_sock_fd > 0) {
      vx::close(cm_sock_fd);
      cm_sock_fd = 0;
    }
    if (tid) taskRestart(tid);
  } else if (n == "tMVX_MAIN") {
    recreate(tid, [] { appmain_task_create(); });
  } else if (n == "tMVX_LOG") {
    recreate(tid, [] { logtask_create(); });
  } else if (n == "tMVX_DSPR") {
    recreate(tid, [] { dspMessageTaskCreate(); });
  } else if (n == "tMVX_LED") {
    recreate(tid, led_task_init);
  } else if (n == "tMVX_TM") {
    recreate(tid, [] { taskMonitor_init(3); });
  } else if (n == "tMVX_UPLT") {
    recreate(tid, [] { autoUpload_init(3); });
  } else {
    // Reached by names outside the list, such as tMidi_Start. The text is saved before the reset
    // so that the cause is recorded.
    char text[128];
    std::snprintf(text, sizeof text, "[%s]out of monitor(task name=%s, task id=0x%x)", "process_exception_error",
                  name, (unsigned)tid);
    logMsg("%s\n", (intptr_t)text);
    save_error_log(text);
    app_hw_reset("[process_exception_error]Not exist task name");
  }
}
