// Task supervision: the task-trace capture, which keeps what the console
// sends while it is switched on (the stack trace of a failed task), and the
// task monitor TM, which looks at the essential tasks every 10 seconds and
// reboots the telephone when one of them has gone or stays suspended.
#pragma once
#include <cstdint>

// ---- the task-trace capture ----
constexpr int TASK_TRACE_BYTES = 4096;
extern char sTaskTraceResult[TASK_TRACE_BYTES];
extern uint32_t iTaskTraceStrIndex;
extern uint32_t bTaskTraceEnable;
void init_task_trace();
void set_tt_write_control(uint32_t on);
void write_task_trace(char c);
void printf_tt_result();

// ---- the task monitor ----
constexpr int TM_TASKS = 32;
struct TaskInfo {
  char name[32];
  uint8_t problem;  // 1: missing or suspended at the last look
};
extern TaskInfo TaskInfo_Data[TM_TASKS];
enum : uint32_t { TM_STATE_IDLE = 0, TM_STATE_CHECK = 1, TM_STATE_RESET = 2 };
constexpr uint32_t TM_QUEUE_EVENT = 33;
constexpr uint32_t TM_MISSING = 0xFFFFFFFFu;
extern uint32_t TmCurrState;
extern uint32_t TmPrevState;
extern uint32_t suspend_count;
extern uint32_t gSuspendTaskId;

// Creates "TM", "TMQ" and the timer; 1, or 0.
int taskMonitor_init(int trace_level);
uint32_t get_current_tm_status();
// 0 all supervised tasks run, TM_MISSING one is missing, else the id of the
// first suspended one. An entry is supervised once its task has existed
// since the monitor started: a task that has not been created yet (the
// call manager's before the LAN cable is plugged in) is not missing.
uint32_t get_task_status();
// Whether the entry's task has been seen since the monitor started.
bool tm_task_seen(int entry);
