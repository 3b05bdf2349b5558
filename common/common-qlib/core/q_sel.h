// The per-task event loop of the call manager's and the graphical
// applications' tasks. A task gets its own loop context (q_sel_create),
// registers descriptors with callbacks, sets periodic millisecond timers and
// calls q_sel_run again and again. One pass waits in the operating system's
// select until a registered descriptor is ready or the earliest timer is due,
// then serves at most one descriptor (the lowest ready one) and at most one
// timer, so a busy descriptor cannot starve the timers. Timers fire only in
// the loop of the task that set them and keep their phase.
#pragma once
#include <cstdint>

#include "common/common-qlib/datatypes/q_list.h"
#include "common/common-qlib/datatypes/q_ptrarray.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

// QIOEvent bits: a descriptor's interest, and the one event of a callback
typedef uint32_t QIOEvent;
constexpr QIOEvent Q_IO_READ = 1;
constexpr QIOEvent Q_IO_WRITE = 2;
constexpr QIOEvent Q_IO_EXCEPT = 4;

constexpr int QSEL_MAXFD = 2048;              // entries of a loop's descriptor table
constexpr int QSEL_SET_WORDS = QSEL_MAXFD / 32;

struct tagQSelContext;
struct tagQTimer;

// called as callback(descriptor, event, 0, argument); the result is ignored
typedef int (*QSelCallback)(int fd, int event, int flag, void* argument);
// called as callback(argument, timer); the result is ignored
typedef int (*QTimerCallback)(void* argument, tagQTimer* timer);
// one pass of a loop: run_function(wait_ms, context)
typedef int (*QSelRunFunc)(int wait_ms, tagQSelContext* context);

struct tagQSelFd {
  int32_t in_use;
  uint32_t events;        // QIOEvent bits
  QSelCallback callback;
  void* argument;
};

struct tagQTimer {
  QTimerCallback callback;
  void* argument;
  uint32_t sec;           // next expiry, seconds
  int32_t nsec;           // next expiry, nanoseconds 0..999,999,999
  int32_t period;         // milliseconds, 0 or more
  uint32_t id;            // 0 = stopped
};
typedef tagQTimer QTimer;

struct tagQSelContext {
  tagQSelFd* fds;                    // QSEL_MAXFD entries, by descriptor number
  tagQSlist* timers;                 // tagQTimer pointers in creation order
  QTaskId owner;
  int32_t highest;                   // highest registered descriptor, -1 when none
  uint32_t rset[QSEL_SET_WORDS];     // bit d = bit (d mod 32) of word d / 32
  uint32_t wset[QSEL_SET_WORDS];
  uint32_t eset[QSEL_SET_WORDS];
  int32_t min_valid;                 // earliest expiry below is set
  uint32_t min_sec;
  int32_t min_nsec;
  int32_t create_count;
  QSelRunFunc run;
  int32_t depth;                     // q_sel_run calls of this task in progress
};
typedef tagQSelContext QSelContext;

// The graphical applications' indication pipe as their loop registers it
// (0 until their window set-up stores it). A read event on it sets
// clear_keyevent_flag to 1 before the callback runs; the callback drains the
// key pipe and sets the flag back to 0.
extern int32_t cm_fd;
extern int clear_keyevent_flag;

int q_sel_init();
int q_sel_create();
int q_sel_register(int fd, QIOEvent events, QSelCallback callback, void* argument);
int q_sel_run(int wait_ms);
int q_sel_def_run(int wait_ms, tagQSelContext* context);
QSelRunFunc q_sel_change_run(QSelRunFunc run_function);
tagQTimer* q_sel_timer_set(QTimerCallback callback, void* argument, int32_t period_ms);
int q_sel_timer_clear(tagQTimer* timer);
int q_sel_destroy();

// ---- the loop's inner steps ----
tagQSelContext* q_sel_get_context();
int q_sel_select(tagQSelContext* context, int wait_ms);
int q_sel_handle_event(tagQSelContext* context, uint32_t* read_set, uint32_t* write_set,
                       uint32_t* exception_set, int ready_count);
int q_sel_timer_elapsed(tagQSelContext* context);
void q_timer_update_min_time(tagQSelContext* context);
void q_sel_fds_init(uint32_t* read_set, uint32_t* write_set, uint32_t* exception_set);
void q_sel_fd_set(int fd, uint32_t* read_set, uint32_t* write_set, uint32_t* exception_set,
                  QIOEvent events);
