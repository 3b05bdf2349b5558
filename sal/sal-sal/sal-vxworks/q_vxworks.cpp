// Tasks, locks, semaphores, message queues and ticks of the core library,
// one to one on the kernel's calls, plus the task-name table and the
// millisecond conversions.
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "sal/sal-sal/sal-common/q_sal_assert.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vxworks.h"


namespace {
// An entry is taken and released through id alone, so a released entry keeps its old text until
// another task is recorded in it.
struct TaskInfo {
  uint32_t id;                  // 0 = free entry
  char name[Q_TASK_NAME_LEN];
};
TaskInfo _tinfo[Q_MAX_TASK];
std::atomic<int (*)()> g_sel_init{nullptr};   // q_vxworks_register_sel_init
// Overwritten by the next look-up that finds no entry, so a caller must use or copy the text
// before then.
char g_hex_name[32];            // shared by callers asking for a task without an entry

// The kernel starts a task with ten integer arguments. This adapter casts the first back to the
// entry function and passes it the second; the other eight are ignored.
void task_trampoline(intptr_t entry, intptr_t argument, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t, intptr_t, intptr_t, intptr_t) {
  reinterpret_cast<QTaskEntry>(entry)(argument);
}
}  // namespace

// Spawns the task, then records its id and name in the first free entry. A full name table only
// reports an assertion: the task runs and its id is still returned, but its name then reads as a
// hexadecimal number. 0 means the spawn failed.
QTaskId q_vxworks_task_create(const char* name, int priority, int stack_size, QTaskEntry entry,
                              intptr_t argument) {
  // VX_FP_TASK makes the kernel save the floating-point registers at a task switch, so the entry
  // function may use floating point.
  int thread = taskSpawn(name, priority, VX_FP_TASK, stack_size, task_trampoline,
                         reinterpret_cast<intptr_t>(entry), argument);
  if (thread == ERROR) {
    q_sal_assert_text("thread != ERROR");
    return 0;
  }
  int i;
  for (i = 0; i < Q_MAX_TASK; ++i) {
    if (_tinfo[i].id == 0) {
      _tinfo[i].id = (uint32_t)thread;
      std::snprintf(_tinfo[i].name, sizeof _tinfo[i].name, "%s", name ? name : "");
      break;
    }
  }
  if (!(i < Q_MAX_TASK)) q_sal_assert_text("i < _MAX_TASK");
  return (QTaskId)thread;
}

// Id 0 is refused because the kernel reads it as the calling task and the name table reads it as a
// free entry.
int q_vxworks_task_destroy(QTaskId task_id) {
  if (task_id == 0) {
    q_sal_assert_text("0");
    return -1;
  }
  // The entry is released before the delete, since taskDelete does not return when a task deletes
  // itself.
  for (auto& e : _tinfo) {
    if (e.id == task_id) {
      e.id = 0;
      break;
    }
  }
  return taskDelete((int)task_id);
}

int q_vxworks_task_suspend(QTaskId task_id) { return taskSuspend((int)task_id); }
int q_vxworks_task_resume(QTaskId task_id) { return taskResume((int)task_id); }

void q_vxworks_task_delay(uint32_t milliseconds) {
  // The division rounds down: at 60 ticks a second, 25 ms gives 1500 / 1000 = 1 tick, and 10 ms
  // gives 0, which only yields the processor to ready tasks of the same priority.
  uint32_t ticks = (uint32_t)(milliseconds * (uint32_t)sysClkRateGet()) / 1000u;
  taskDelay((int)ticks);
}

void q_vxworks_task_lock() { taskLock(); }
void q_vxworks_task_unlock() { taskUnlock(); }
QTaskId q_vxworks_task_id_self() { return (QTaskId)taskIdSelf(); }

// A failed look-up returns -1, which cannot be mistaken for a priority because kernel priorities
// run from 0 to 255.
int q_vxworks_task_get_priority(QTaskId task_id) {
  int p = 0;
  if (taskPriorityGet((int)task_id, &p) != OK) return -1;
  return p;
}

int q_vxworks_task_set_priority(QTaskId task_id, int priority) {
  return taskPrioritySet((int)task_id, priority);
}

const char* q_vxworks_task_get_name(QTaskId task_id) {
  for (auto& e : _tinfo)
    if (e.id != 0 && e.id == task_id) return e.name;
  std::snprintf(g_hex_name, sizeof g_hex_name, "%x", (unsigned)task_id);
  return g_hex_name;
}

void q_vxworks_register_sel_init(int (*sel_init)()) { g_sel_init.store(sel_init); }

int q_vxworks_task_init_main() {
  // the descriptor table of the file layer and the select-loop module
  q_vxworks_fd_init();
  // Runs after the descriptor table is set up, so the hook may already use descriptors. Its result
  // is ignored.
  if (int (*sel_init)() = g_sel_init.load()) sel_init();
  return 0;
}

int q_vxworks_task_end_main() { return 0; }

uint32_t q_vxworks_tick_get() { return tickGet(); }

uint32_t q_vxworks_tick_get_ms() {
  uint32_t rate = (uint32_t)sysClkRateGet();
  // Whole milliseconds per tick are worked out first: at 100 ticks a second each tick counts 10
  // ms, so 250 ticks give 2500.
  return tickGet() * (1000u / rate);
}

// Kinds 0 and 2 have no owner: any task may unlock them, and a holder that locks again blocks.
// Kind 1 may be locked repeatedly by its owner, which must unlock it as often. Kind 2 starts
// taken, so the first lock waits for an unlock. An unknown kind returns 0, like a failed creation.
QMutex q_vxworks_mutex_create(int kind) {
  SEM_ID s = nullptr;
  switch (kind) {
    case 0: s = semBCreate(SEM_Q_PRIORITY, SEM_FULL); break;
    case 1: s = semMCreate(SEM_Q_PRIORITY); break;
    case 2: s = semBCreate(SEM_Q_PRIORITY, SEM_EMPTY); break;
    default: return 0;
  }
  return reinterpret_cast<QMutex>(s);
}

int q_vxworks_mutex_lock(QMutex lock) {
  return semTake(reinterpret_cast<SEM_ID>(lock), WAIT_FOREVER);
}
int q_vxworks_mutex_try_lock(QMutex lock) {
  return semTake(reinterpret_cast<SEM_ID>(lock), NO_WAIT);
}
int q_vxworks_mutex_unlock(QMutex lock) { return semGive(reinterpret_cast<SEM_ID>(lock)); }
int q_vxworks_mutex_destroy(QMutex lock) { return semDelete(reinterpret_cast<SEM_ID>(lock)); }

// The first argument is ignored. Waiting tasks are served in order of arrival, unlike the locks
// above, which serve the highest priority first.
QSem q_vxworks_sem_create(int, int initial_count) {
  return reinterpret_cast<QSem>(semCCreate(SEM_Q_FIFO, initial_count));
}
int q_vxworks_sem_wait(QSem sem) { return semTake(reinterpret_cast<SEM_ID>(sem), WAIT_FOREVER); }
int q_vxworks_sem_try_wait(QSem sem) { return semTake(reinterpret_cast<SEM_ID>(sem), NO_WAIT); }
int q_vxworks_sem_post(QSem sem) { return semGive(reinterpret_cast<SEM_ID>(sem)); }
int q_vxworks_sem_destroy(QSem sem) { return semDelete(reinterpret_cast<SEM_ID>(sem)); }

QMsgq q_vxworks_msgq_create(int max_messages, int max_length) {
  return reinterpret_cast<QMsgq>(msgQCreate(max_messages, max_length, MSG_Q_FIFO));
}

int q_vxworks_msgq_send(QMsgq queue, const void* buffer, int length, int timeout) {
  // The value 1 is taken for waiting forever, so a wait of exactly one tick cannot be asked for; 2
  // and above pass through as ticks.
  int ticks = timeout == 1 ? WAIT_FOREVER : timeout;
  if (length < 0) return -1;
  if (msgQSend(reinterpret_cast<MSG_Q_ID>(queue), static_cast<const char*>(buffer),
               (unsigned)length, ticks, MSG_PRI_NORMAL) != OK)
    return -1;
  return length;
}

// Blocks until a message comes and returns its length in bytes. A negative size is refused first,
// because the cast to unsigned would turn it into a huge one.
int q_vxworks_msgq_receive(QMsgq queue, void* buffer, int max_length) {
  if (max_length < 0) return -1;
  return msgQReceive(reinterpret_cast<MSG_Q_ID>(queue), static_cast<char*>(buffer),
                     (unsigned)max_length, WAIT_FOREVER);
}

int q_vxworks_msgq_get_count(QMsgq queue) { return msgQNumMsgs(reinterpret_cast<MSG_Q_ID>(queue)); }
int q_vxworks_msgq_destroy(QMsgq queue) { return msgQDelete(reinterpret_cast<MSG_Q_ID>(queue)); }
