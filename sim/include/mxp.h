// The task environment over the kernel, as the platform code uses it: tasks
// (known to the kernel as "tMVX_" + name), queues of record pointers that
// raise an event bit of their owner, timers that post a record on expiry,
// trace keys with levels, the debug command table and its output.
#pragma once
#include <cstdarg>
#include <cstdint>

typedef int XTID;                  // the kernel's task id
typedef struct sim_xq* XQID;
typedef struct sim_xtmr* XTMRID;

// trace levels, lowest first
enum { XSPY_INFO = 0, XSPY_ENTER = 1, XSPY_EVENT = 2, XSPY_MINOR = 3, XSPY_MAJOR = 4, XSPY_FATAL = 5 };

int mvxCreate();
// Spawns "tMVX_" + name running entry(arg); the task id, or 0.
XTID XtCreate(const char* name, int priority, int stack_size, void (*entry)(intptr_t), intptr_t arg);

// A queue of at most `depth` pointers owned by a task; a post raises
// `event_bits` for the owner (XevWait). 0 owner = the calling task.
XQID XqCreate(const char* name, int depth, XTID owner, uint32_t event_bits);
int XqPost(XQID q, void* record);     // 0 posted, -1 full or bad queue; never blocks
void* XqWait(XQID q);                 // one record without waiting, or null
int XqInquiry(XQID q);                // records pending, -1 for a bad queue
XQID XqFind(const char* name);        // a queue by name, or null
// Waits until one of `mask` is raised for the calling task or timeout_ticks
// pass (-1 forever); returns and clears the raised bits of the mask (0 = time-out).
uint32_t XevWait(uint32_t mask, int timeout_ticks);
void XevSend(XTID task, uint32_t bits);
// Puts the calling task to sleep for that many clock ticks (0 yields).
int XtSleep(int ticks);

// A timer that posts `record` to `q` at each expiry (dropped when q is full).
XTMRID XtmrCreate(XQID q, void* record);
int XtmrStart(XTMRID t, uint32_t delay_ms, uint32_t period_ms);  // period 0: once
int XtmrAbort(XTMRID t);
int XtmrDelete(XTMRID t);

// Trace keys: a key per module with a level; a message prints when its level
// is at least the key's.
int gg_spy_table_add_entry(const char* name, int level);
void Xspy(int key, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void XspyV(int key, int level, const char* fmt, va_list ap);
int XspySetLevel(int key, int level);
int XspyGetLevel(int key);
int XspyFind(const char* name);       // the key of a name, or -1
const char* XspyName(int key);

// The debug command table: `name args...` typed on the console calls fn(argc, argv).
typedef int (*XCmdFn)(int argc, char** argv);
int gg_add_cmd(const char* name, XCmdFn fn, const char* help);

// Suspends every task XtCreate made (but the caller), and resumes the ones
// it suspended: the platform's target-shell aids for looking at a stopped
// system. Each returns the number of tasks and prints it.
int tni_panic();
int tni_unpanic();
// The idle measurement: tasks IDLE and MEAS; MEAS prints every
// `period_seconds` (below 1: 5) the idle and the maximum KIPS of the
// processor. 1 when made, 0 when they run already (the period changes),
// -1 when a task could not be made.
int gg_idle_create(int period_seconds);

void XdbgPutS(const char* text);
int Xsprintf(char* buffer, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Prints an already formatted text under a trace key at a level.
void Xspy_p(int key, int level, const char* text);
