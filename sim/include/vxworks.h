// The real-time kernel's interface as the firmware sees it: tasks, semaphores,
// message queues, ticks, watchdog timers, the interrupt and task locks and the
// deferred log. This is the simulated target's own stand-in, implemented on
// host threads in sim/src/kernel.cpp; the firmware includes nothing of the host.
#pragma once
#include <cstdint>
#include <cstddef>

typedef int STATUS;
typedef int BOOL;
typedef int TASK_ID;
typedef int (*FUNCPTR)(...);
typedef struct sim_semaphore* SEM_ID;
typedef struct sim_msg_q* MSG_Q_ID;
typedef struct sim_wdog* WDOG_ID;

#ifndef OK
#define OK 0
#endif
#ifndef ERROR
#define ERROR (-1)
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr int WAIT_FOREVER = -1;
constexpr int NO_WAIT = 0;

// taskSpawn options
constexpr int VX_FP_TASK = 0x0008;

// semaphore options and initial states
constexpr int SEM_Q_FIFO = 0x0;
constexpr int SEM_Q_PRIORITY = 0x1;
constexpr int SEM_DELETE_SAFE = 0x4;
constexpr int SEM_INVERSION_SAFE = 0x8;
enum SEM_B_STATE { SEM_EMPTY = 0, SEM_FULL = 1 };

// message queue options and priorities
constexpr int MSG_Q_FIFO = 0x0;
constexpr int MSG_Q_PRIORITY = 0x1;
constexpr int MSG_PRI_NORMAL = 0;
constexpr int MSG_PRI_URGENT = 1;

// error numbers the kernel sets (errnoGet)
constexpr int S_objLib_OBJ_ID_ERROR = 0x3d0001;
constexpr int S_objLib_OBJ_UNAVAILABLE = 0x3d0002;
constexpr int S_objLib_OBJ_DELETED = 0x3d0003;
constexpr int S_objLib_OBJ_TIMEOUT = 0x3d0004;
constexpr int S_semLib_INVALID_OPERATION = 0x160068;
constexpr int S_msgQLib_INVALID_MSG_LENGTH = 0x410001;
constexpr int S_taskLib_NAME_NOT_FOUND = 0x30065;

typedef void (*TaskEntry)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                          intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

// ---- tasks ----
TASK_ID taskSpawn(const char* name, int priority, int options, int stack_size,
                  TaskEntry entry, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0,
                  intptr_t a4 = 0, intptr_t a5 = 0, intptr_t a6 = 0, intptr_t a7 = 0,
                  intptr_t a8 = 0, intptr_t a9 = 0, intptr_t a10 = 0);
STATUS taskDelete(TASK_ID tid);
STATUS taskRestart(TASK_ID tid);
STATUS taskSuspend(TASK_ID tid);
STATUS taskResume(TASK_ID tid);
BOOL taskIsSuspended(TASK_ID tid);
BOOL taskIdVerify(TASK_ID tid) ;
TASK_ID taskIdSelf();
TASK_ID taskNameToId(const char* name);
const char* taskName(TASK_ID tid);
STATUS taskPriorityGet(TASK_ID tid, int* priority);
STATUS taskPrioritySet(TASK_ID tid, int priority);
STATUS taskDelay(int ticks);
STATUS taskLock();
STATUS taskUnlock();
int intLock();
void intUnlock(int key);

// ---- semaphores ----
SEM_ID semBCreate(int options, SEM_B_STATE initial);
SEM_ID semMCreate(int options);
SEM_ID semCCreate(int options, int initial_count);
STATUS semTake(SEM_ID sem, int timeout_ticks);
STATUS semGive(SEM_ID sem);
STATUS semDelete(SEM_ID sem);

// ---- message queues ----
MSG_Q_ID msgQCreate(int max_msgs, int max_msg_length, int options);
STATUS msgQSend(MSG_Q_ID q, const char* buffer, unsigned nbytes, int timeout_ticks, int priority);
int msgQReceive(MSG_Q_ID q, char* buffer, unsigned max_nbytes, int timeout_ticks);
int msgQNumMsgs(MSG_Q_ID q);
STATUS msgQDelete(MSG_Q_ID q);

// ---- ticks ----
uint32_t tickGet();
int sysClkRateGet();
STATUS sysClkRateSet(int ticks_per_second);

// ---- watchdog timers (the routine runs in interrupt context) ----
WDOG_ID wdCreate();
STATUS wdStart(WDOG_ID wd, int delay_ticks, void (*routine)(intptr_t), intptr_t parameter);
STATUS wdCancel(WDOG_ID wd);
STATUS wdDelete(WDOG_ID wd);

// ---- error numbers (one per task) ----
int errnoGet();
STATUS errnoSet(int value);

// ---- the deferred log: formatted and printed by the task "tLogTask" ----
int logMsg(const char* fmt, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0,
           intptr_t a4 = 0, intptr_t a5 = 0, intptr_t a6 = 0);

// ---- exception hooks: called with the id of a task that took an exception ----
STATUS excHookAdd(void (*hook)(TASK_ID tid, int vector, void* esf));
// prints a stack trace text of the task on the console
void tt(TASK_ID tid);
