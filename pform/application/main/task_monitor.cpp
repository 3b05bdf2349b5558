// The task-trace capture and the task monitor TM: a state machine of idle
// (60 s), check (every 10 s, every second while a problem lasts) and reset,
// which reports every affected task with its stack trace and reboots.
#include "pform/application/main/task_monitor.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "mxp.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"
#include "target/boot.h"
#include "target/console.h"
#include "vx_io.h"
#include "vxworks.h"

// Watches a fixed table of tasks by name and restarts the telephone when one stays suspended or
// disappears. taskMonitor_init creates the TM task, its queue and its timer; the idle and check
// states then arm the timer and block until its message arrives, so the timer paces the checks.
// get_task_status scans the table and leaves a problem flag in each affected entry, which the
// reset state reads to choose the tasks it reports. For a stack trace, a console hook copies
// output into a buffer while capture is on, and the buffer is then saved.
char sTaskTraceResult[TASK_TRACE_BYTES];
uint32_t iTaskTraceStrIndex = 0;
uint32_t bTaskTraceEnable = 0;

// The order counts: of several suspended tasks, the first in the table gives its id to
// gSuspendTaskId. Entries after END_OF_TASK are not looked at.
TaskInfo TaskInfo_Data[TM_TASKS] = {
    {"tNetTask", 0}, {"tMVX_RTPT", 0}, {"tMVX_MAIN", 0}, {"tMVX_TONE", 0}, {"tMVX_DSPR", 0},
    {"CM", 0},       {"LCD", 0},       {"CM_DRN4870W", 0}, {"APP", 0},     {"END_OF_TASK", 0},
};
uint32_t TmCurrState = 0;
uint32_t TmPrevState = 0;
uint32_t suspend_count = 0;
uint32_t gSuspendTaskId = 0;

namespace {
std::atomic<XQID> TmMsgQ{nullptr};
XTMRID TmGeneralTimer = nullptr;
uint32_t TmTimerMsg = 0;
int tm_spy_key = -1;
bool g_seen[TM_TASKS];

// The bool exists so that the registration runs during static initialization. With the queue and
// timer pointers cleared, a new TM_task waits for new ones.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             TmMsgQ.store(nullptr);
                             TmGeneralTimer = nullptr;
                             TmCurrState = TmPrevState = 0;
                             suspend_count = 0;
                             gSuspendTaskId = 0;
                             std::memset(g_seen, 0, sizeof g_seen);
                             for (auto& e : TaskInfo_Data) e.problem = 0;
                           }),
                           true);

bool end_marker(const TaskInfo& e) { return !strcasecmp(e.name, "END_OF_TASK"); }

TASK_ID task_of(const char* name) {
  TASK_ID t = taskNameToId(name);
  return t == ERROR ? 0 : t;
}

void tx_hook(char c) { write_task_trace(c); }

void start_timer(uint32_t seconds) { XtmrStart(TmGeneralTimer, seconds * 1000, 0); }

// A zero word, the timer's message, leads to the next state; a nonzero word returns 0, which sends
// TM_task back to idle.
uint32_t TmWaitForQueMsg(uint32_t next, uint32_t expected) {
  for (;;) {
    XevWait(TM_QUEUE_EVENT, -1);
    while (void* rec = XqWait(TmMsgQ.load())) {
      uint32_t word;
      std::memcpy(&word, rec, sizeof word);
      if (word != 0) return 0;
      if (word == expected) return next;
    }
  }
}

uint32_t TM_idle() {
  start_timer(60);
  return TmWaitForQueMsg(TM_STATE_CHECK, 0);
}

// One more look at a problem that lasts: state 2 once 11 further checks confirmed it.
bool confirm_again() { return suspend_count++ >= 11; }

// The first sighting sets suspend_count to 1 and shortens the wait to 1 s. If the problem lasts,
// the rechecks test 1, 2 and so on, so the eleventh, about 11 s after the sighting, tests 11 and
// returns the reset state.
uint32_t TM_check() {
  uint32_t d = 10;
  if (suspend_count == 0) {
    gSuspendTaskId = get_task_status();
    if (gSuspendTaskId != 0) {
      suspend_count = 1;
      d = 1;
    }
  } else if (gSuspendTaskId != TM_MISSING) {
    // Polls the one task found first, without a new table scan. Once it runs again the count
    // returns to 0, and the next check, 10 s later, scans the whole table.
    if (!taskIsSuspended((TASK_ID)gSuspendTaskId)) {
      suspend_count = 0;
    } else {
      if (confirm_again()) return TM_STATE_RESET;
      d = 1;
    }
  } else {
    if (get_task_status() == TM_MISSING) {
      if (confirm_again()) return TM_STATE_RESET;
      d = 1;
    }
  }
  start_timer(d);
  return TmWaitForQueMsg(TM_STATE_CHECK, 0);
}

uint32_t TM_reset_task() {
  for (int i = 0; i < TM_TASKS && !end_marker(TaskInfo_Data[i]); ++i) {
    TaskInfo& e = TaskInfo_Data[i];
    if (e.problem != 1) continue;
    logMsg("################ SUSPEND TASK : %s\n", (intptr_t)e.name);
    TASK_ID t = task_of(e.name);
    char report[96];
    if (gSuspendTaskId == TM_MISSING)
      std::snprintf(report, sizeof report, "[TSK] Suspend : %s(not exist, reboot by this task)", e.name);
    else if ((uint32_t)t == gSuspendTaskId && t)
      std::snprintf(report, sizeof report, "[TSK] Suspend : %s(reboot by this task)", e.name);
    else
      std::snprintf(report, sizeof report, "[TSK] Suspend : %s", e.name);
    save_log_msg(report);
    send_event_syslog(1, report);
    save_tt_msg(report);
    // Emptied for each task, so that the previous task's trace is not saved again under this one.
    init_task_trace();
    set_tt_write_control(1);
    if (t) tt(t);
    else logMsg("%s task dost not exist\n", (intptr_t)e.name);
    // Leaves the trace output time to pass the console hook; write_task_trace drops what comes
    // after capture goes off.
    taskDelay(100);
    set_tt_write_control(0);
    save_tt_msg(sTaskTraceResult);
  }
  send_event_syslog(1, "[BOOT] Cause_By_Task_Error");
  // Does not return, so all reports must be saved before this call.
  app_hw_reset("[TM_reset_task]Task Monitoring");
  return 0;
}

// The queue needs this task's id, so the task is created first and polls every tick until queue
// and timer exist. If either creation fails, it stays in that loop.
void TM_task(intptr_t) {
  while (!TmMsgQ.load() || !TmGeneralTimer) taskDelay(1);
  uint32_t (*const fsm[3])() = {TM_idle, TM_check, TM_reset_task};
  for (;;) {
    TmCurrState = TM_STATE_IDLE;
    TmPrevState = TM_STATE_IDLE;
    for (;;) {
      uint32_t r = fsm[TmCurrState]();
      // Only 1 to TM_STATE_RESET may become the next index into fsm; anything else restarts from
      // idle.
      if (r == 0 || r == TM_MISSING || r > TM_STATE_RESET) break;
      TmPrevState = TmCurrState;
      TmCurrState = r;
    }
    Xspy(tm_spy_key, XSPY_EVENT, "TM: Going Idle");
  }
}
}  // namespace

// ------------------------------------------------------------ task trace

void init_task_trace() {
  std::memset(sTaskTraceResult, 0, sizeof sTaskTraceResult);
  iTaskTraceStrIndex = 0;
}

void set_tt_write_control(uint32_t on) { bTaskTraceEnable = on; }

void write_task_trace(char c) {
  if (!bTaskTraceEnable) return;
  // The last byte is never written, so the text stays zero-terminated after init_task_trace;
  // further output is dropped.
  if (iTaskTraceStrIndex >= TASK_TRACE_BYTES - 1) return;
  sTaskTraceResult[iTaskTraceStrIndex++] = c;
}

void printf_tt_result() { logMsg("%s", (intptr_t)sTaskTraceResult); }

// ------------------------------------------------------------ monitor

bool tm_task_seen(int entry) { return entry >= 0 && entry < TM_TASKS && g_seen[entry]; }

uint32_t get_task_status() {
  uint32_t result = 0;
  for (int i = 0; i < TM_TASKS && !end_marker(TaskInfo_Data[i]); ++i) {
    TaskInfo& e = TaskInfo_Data[i];
    TASK_ID t = task_of(e.name);
    if (!t) {
      if (!g_seen[i]) {
        e.problem = 0;  // not created yet: not supervised
        continue;
      }
      e.problem = 1;
      // A vanished task outranks a suspended one: this replaces an id found earlier, and the zero
      // test below keeps a later id from replacing it.
      result = TM_MISSING;
    } else {
      g_seen[i] = true;
      if (!taskIsSuspended(t)) {
        e.problem = 0;
      } else {
        e.problem = 1;
        if (result == 0) result = (uint32_t)t;
      }
    }
  }
  return result;
}

uint32_t get_current_tm_status() { return TmCurrState; }

int taskMonitor_init(int trace_level) {
  tm_spy_key = gg_spy_table_add_entry("TM", trace_level);
  sysConsoleTxHookSet(tx_hook);
  // the tasks running now are supervised from the start
  for (int i = 0; i < TM_TASKS && !end_marker(TaskInfo_Data[i]); ++i)
    if (task_of(TaskInfo_Data[i].name)) g_seen[i] = true;
  XTID tid = XtCreate("TM", 210, 16384, TM_task, 0);
  if (!tid) {
    Xspy(tm_spy_key, XSPY_MINOR, "TM: Error creating TM Task");
    return 0;
  }
  XQID q = XqCreate("TMQ", 80, tid, TM_QUEUE_EVENT);
  if (!q) Xspy(tm_spy_key, XSPY_MINOR, "TM: Error creating TM MSG Queue");
  // A failed queue also leaves the timer null, so one test covers both failures.
  XTMRID timer = q ? XtmrCreate(q, &TmTimerMsg) : nullptr;
  if (!timer) {
    Xspy(tm_spy_key, XSPY_MINOR, "TM: Error creating timer for Task Monitoring");
    return 0;
  }
  // Stored before the queue: TM_task tests the atomic queue pointer first, so once it sees the
  // queue, the plain timer pointer is visible too.
  TmGeneralTimer = timer;
  TmMsgQ.store(q);
  vx::printf("[BOOTMSG] TM: TaskMonitoring Enabled and Initialized\n");
  return 1;
}
