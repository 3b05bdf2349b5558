// The per-task select loop and its millisecond timers. Each task that waits
// on descriptors (the call manager's "CM" task, the graphical applications'
// "APP" task) owns one context; a pass waits in the operating system's select
// for the lowest ready descriptor or the earliest due timer, then serves at
// most one of each. Timer nodes are recycled, never freed, so steady timer
// use allocates nothing. Contexts are found by the calling task's id under
// one lock; everything inside a context belongs to its task alone.
#include "common/common-qlib/core/q_sel.h"

#include <atomic>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"
#include "vx_net.h"

int32_t cm_fd = 0;
int clear_keyevent_flag = 0;

namespace {
// Set once, at the first q_sel_create of any task, under the task lock, and
// read by every task without it: published with release and read with
// acquire, so a task that sees them also sees what they point to.
std::atomic<QMutex> g_sel_lock{0};
std::atomic<tagQPtrArray*> tcontext{nullptr};   // the contexts, in creation order
std::atomic<int> g_tinit{0};
// Timer ids are handed out to every task's timers from one counter.
std::atomic<uint32_t> _tmr_id{0};

// The host's select takes sets of FD_SETSIZE bits: descriptors above that
// cannot be waited on here.
constexpr int kSelectLimit = QSEL_MAXFD < FD_SETSIZE ? QSEL_MAXFD : FD_SETSIZE;

inline bool set_has(const uint32_t* set, int fd) { return (set[fd / 32] >> (fd % 32)) & 1u; }
inline void set_put(uint32_t* set, int fd, bool on) {
  if (on) set[fd / 32] |= 1u << (fd % 32);
  else set[fd / 32] &= ~(1u << (fd % 32));
}

// true when a is not later than b (seconds compared unsigned)
bool _is_min_time(uint32_t a_sec, int32_t a_nsec, uint32_t b_sec, int32_t b_nsec) {
  return a_sec < b_sec || (a_sec == b_sec && a_nsec <= b_nsec);
}

void now(QTimespec* t) { q_os_timestamp_get_fast(t); }

// result = base + ms, base = now when null
void _calc_next_time(uint32_t* r_sec, int32_t* r_nsec, const QTimespec* base, int32_t ms) {
  QTimespec b;
  if (base) b = *base;
  else now(&b);
  uint32_t sec = b.tv_sec + (uint32_t)ms / 1000u;
  int32_t nsec = b.tv_nsec;
  if (ms % 1000 != 0) {
    nsec += (ms % 1000) * 1000000;
    if (nsec > 999999999) {
      nsec -= 1000000000;
      sec += 1;
    }
  }
  *r_sec = sec;
  *r_nsec = nsec;
}

// Registration in a given context (the loop itself re-registers after a write).
int register_in(tagQSelContext* c, int fd, QIOEvent events, QSelCallback callback, void* argument) {
  if (events == 0) callback = nullptr;
  if (events != 0 && callback) {
    tagQSelFd& e = c->fds[fd];
    e.in_use = 1;
    e.events = events;
    e.callback = callback;
    e.argument = argument;
    if (fd > c->highest) c->highest = fd;
  } else {
    if (events != 0) q_assert_text("events == 0");
    if (fd > c->highest) return 0;
    c->fds[fd] = tagQSelFd{0, 0, nullptr, nullptr};
    if (fd == c->highest) {
      int h = fd - 1;
      while (h >= 0 && !c->fds[h].in_use) --h;
      c->highest = h;
    }
    events = 0;
  }
  q_sel_fd_set(fd, c->rset, c->wset, c->eset, events);
  return 0;
}

tagQSelContext* q_sel_context_create() {
  tagQSelContext* c = static_cast<tagQSelContext*>(q_malloc_bzero(sizeof(tagQSelContext)));
  if (!c) return nullptr;
  c->fds = static_cast<tagQSelFd*>(q_malloc_bzero(sizeof(tagQSelFd) * QSEL_MAXFD));
  if (!c->fds) {
    q_free(c);
    return nullptr;
  }
  c->create_count = 1;
  c->owner = q_vxworks_task_id_self();
  c->highest = -1;
  c->run = q_sel_def_run;
  QMutex lock = g_sel_lock.load(std::memory_order_acquire);
  tagQPtrArray* table = tcontext.load(std::memory_order_acquire);
  q_vxworks_mutex_lock(lock);
  uint32_t before = table->len;
  q_ptr_array_add(table, c);
  bool added = table->len == before + 1;
  q_vxworks_mutex_unlock(lock);
  if (!added) {
    q_free(c->fds);
    q_free(c);
    return nullptr;
  }
  c->timers = nullptr;   // an empty timer list
  q_sel_fds_init(c->rset, c->wset, c->eset);
  return c;
}

void q_sel_timer_destroy() { q_assert_text("0"); }
void q_sel_context_destroy() { q_assert_text("0"); }

// Keeps the run depth right also when the task unwinds out of a callback.
struct DepthGuard {
  tagQSelContext* c;
  explicit DepthGuard(tagQSelContext* ctx) : c(ctx) { ++c->depth; }
  ~DepthGuard() { --c->depth; }
};
}  // namespace

int q_sel_init() {
  if (!g_sel_lock.load(std::memory_order_acquire)) {
    QMutex lock = q_vxworks_mutex_create(0);
    if (!lock) {
      q_assert_text("0");
      return -1;
    }
    g_sel_lock.store(lock, std::memory_order_release);
  }
  if (!tcontext.load(std::memory_order_acquire)) {
    tagQPtrArray* table = q_ptr_array_create();
    if (!table) {
      q_assert_text("0");
      return -1;
    }
    tcontext.store(table, std::memory_order_release);
  }
  g_tinit.store(1, std::memory_order_release);
  return 0;
}

tagQSelContext* q_sel_get_context() {
  QMutex lock = g_sel_lock.load(std::memory_order_acquire);
  tagQPtrArray* table = tcontext.load(std::memory_order_acquire);
  if (!lock || !table) return nullptr;
  QTaskId self = q_vxworks_task_id_self();
  tagQSelContext* found = nullptr;
  q_vxworks_mutex_lock(lock);
  for (uint32_t i = 0; i < table->len; ++i) {
    tagQSelContext* c = static_cast<tagQSelContext*>(table->pdata[i]);
    if (!c) {
      vx::printf("q_sel_get_context tnode NULL \n");
      continue;
    }
    if (c->owner == self) {
      found = c;
      break;
    }
  }
  q_vxworks_mutex_unlock(lock);
  return found;
}

int q_sel_create() {
  if (!g_tinit.load(std::memory_order_acquire)) {
    q_vxworks_task_lock();
    if (!g_tinit.load(std::memory_order_acquire)) q_sel_init();
    q_vxworks_task_unlock();
  }
  if (!g_tinit.load(std::memory_order_acquire)) {
    q_assert_text("0");
    return -1;
  }
  tagQSelContext* c = q_sel_get_context();
  if (c) {
    c->create_count++;
    return 0;
  }
  if (!q_sel_context_create()) {
    q_assert_text("0");
    return -1;
  }
  return 0;
}

int q_sel_register(int fd, QIOEvent events, QSelCallback callback, void* argument) {
  tagQSelContext* c = q_sel_get_context();
  if (!c) {
    q_assert_text("0");
    return -1;
  }
  if (fd < 0 || fd >= kSelectLimit) {
    q_assert_text("0");
    return -1;
  }
  return register_in(c, fd, events, callback, argument);
}

void q_sel_fds_init(uint32_t* read_set, uint32_t* write_set, uint32_t* exception_set) {
  std::memset(read_set, 0, QSEL_SET_WORDS * sizeof(uint32_t));
  std::memset(write_set, 0, QSEL_SET_WORDS * sizeof(uint32_t));
  std::memset(exception_set, 0, QSEL_SET_WORDS * sizeof(uint32_t));
}

void q_sel_fd_set(int fd, uint32_t* read_set, uint32_t* write_set, uint32_t* exception_set,
                  QIOEvent events) {
  if (fd < 0 || fd >= QSEL_MAXFD) return;
  set_put(read_set, fd, events & Q_IO_READ);
  set_put(write_set, fd, events & Q_IO_WRITE);
  set_put(exception_set, fd, events & Q_IO_EXCEPT);
}

void q_timer_update_min_time(tagQSelContext* c) {
  bool have = false;
  uint32_t sec = 0;
  int32_t nsec = 0;
  for (tagQSlist* n = c->timers; n; n = n->next) {
    tagQTimer* t = static_cast<tagQTimer*>(n->data);
    if (!t) {
      q_assert_text("timer");
      continue;
    }
    if (t->id == 0) continue;
    if (!have || _is_min_time(t->sec, t->nsec, sec, nsec)) {
      sec = t->sec;
      nsec = t->nsec;
      have = true;
    }
  }
  c->min_valid = have ? 1 : 0;
  c->min_sec = sec;
  c->min_nsec = nsec;
}

int q_sel_timer_elapsed(tagQSelContext* c) {
  if (!c->timers) return 0;
  QTimespec t_now;
  now(&t_now);
  tagQTimer* due = nullptr;
  for (tagQSlist* n = c->timers; n; n = n->next) {
    tagQTimer* t = static_cast<tagQTimer*>(n->data);
    if (t && t->id != 0 && _is_min_time(t->sec, t->nsec, t_now.tv_sec, t_now.tv_nsec)) {
      due = t;
      break;
    }
  }
  if (!due) return 0;
  // the next expiry follows the old one, not now, so the timer keeps its phase
  QTimespec old{due->sec, due->nsec};
  _calc_next_time(&due->sec, &due->nsec, &old, due->period);
  due->callback(due->argument, due);
  q_timer_update_min_time(c);
  return 1;
}

int q_sel_handle_event(tagQSelContext* c, uint32_t* read_set, uint32_t* write_set,
                       uint32_t* exception_set, int) {
  for (int fd = 0; fd <= c->highest; ++fd) {
    const tagQSelFd e = c->fds[fd];
    if (!e.in_use) continue;
    bool w = set_has(write_set, fd);
    bool r = set_has(read_set, fd);
    bool x = set_has(exception_set, fd);
    if (!w && !r && !x) continue;
    if (w) {
      // write interest is one-shot: the callback asks again while it has output
      register_in(c, fd, e.events & ~Q_IO_WRITE, e.callback, e.argument);
      e.callback(fd, Q_IO_WRITE, 0, e.argument);
    } else if (r) {
      if (cm_fd > 0 && fd == cm_fd) clear_keyevent_flag = 1;
      e.callback(fd, Q_IO_READ, 0, e.argument);
    } else {
      e.callback(fd, Q_IO_EXCEPT, 0, e.argument);
    }
    return 1;
  }
  return 0;
}

int q_sel_select(tagQSelContext* c, int wait_ms) {
  timeval tv{0, 0};
  timeval* tvp = &tv;
  if (wait_ms == 0) {
    // poll
  } else if (!c->min_valid) {
    if (wait_ms > 0) tv = timeval{wait_ms / 1000, (wait_ms % 1000) * 1000};
    else tvp = nullptr;
  } else {
    QTimespec t_now;
    now(&t_now);
    if (!_is_min_time(c->min_sec, c->min_nsec, t_now.tv_sec, t_now.tv_nsec)) {
      QTimespec earliest{c->min_sec, c->min_nsec}, diff;
      q_os_timestamp_diff(&diff, &earliest, &t_now);
      // rounded up, so the wait never ends just before the timer is due
      tv = timeval{(time_t)diff.tv_sec, (suseconds_t)((diff.tv_nsec + 999) / 1000)};
      if (wait_ms > 0 &&
          _is_min_time((uint32_t)(wait_ms / 1000), (wait_ms % 1000) * 1000000, diff.tv_sec, diff.tv_nsec))
        tv = timeval{wait_ms / 1000, (wait_ms % 1000) * 1000};
    }
  }

  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  int nfds = c->highest + 1;
  for (int fd = 0; fd < nfds; ++fd) {
    if (set_has(c->rset, fd)) FD_SET(fd, &rd);
    if (set_has(c->wset, fd)) FD_SET(fd, &wr);
    if (set_has(c->eset, fd)) FD_SET(fd, &ex);
  }
  int n = vx::select(nfds, &rd, &wr, &ex, tvp);
  if (n == -1) {
    q_assert_text("0");
    return -1;
  }
  if (n > 0) {
    uint32_t r[QSEL_SET_WORDS], w[QSEL_SET_WORDS], x[QSEL_SET_WORDS];
    q_sel_fds_init(r, w, x);
    for (int fd = 0; fd < nfds; ++fd) {
      if (FD_ISSET(fd, &rd)) set_put(r, fd, true);
      if (FD_ISSET(fd, &wr)) set_put(w, fd, true);
      if (FD_ISSET(fd, &ex)) set_put(x, fd, true);
    }
    q_sel_handle_event(c, r, w, x, n);
  }
  q_sel_timer_elapsed(c);
  return 0;
}

int q_sel_def_run(int wait_ms, tagQSelContext* context) {
  if (!context) {
    q_assert_text("0");
    return -1;
  }
  return q_sel_select(context, wait_ms);
}

int q_sel_run(int wait_ms) {
  tagQSelContext* c = q_sel_get_context();
  if (!c) {
    q_assert_text("0");
    return -1;
  }
  DepthGuard depth(c);
  // a nested pass (a modal dialog inside a callback) always runs the default pass
  if (c->depth == 1) return c->run(wait_ms, c);
  return q_sel_def_run(wait_ms, c);
}

QSelRunFunc q_sel_change_run(QSelRunFunc run_function) {
  tagQSelContext* c = q_sel_get_context();
  if (!c) {
    q_assert_text("0");
    return nullptr;
  }
  QSelRunFunc previous = c->run;
  // no pass function at all would leave the loop nothing to call
  c->run = run_function ? run_function : q_sel_def_run;
  return previous;
}

tagQTimer* q_sel_timer_set(QTimerCallback callback, void* argument, int32_t period_ms) {
  if (!callback) {
    q_assert_text("0");
    return nullptr;
  }
  if (period_ms < 0) {
    q_assert_text("0");
    return nullptr;
  }
  tagQSelContext* c = q_sel_get_context();
  if (!c) {
    vx::printf("[Warning]************** tnode NULL\n");
    return nullptr;
  }
  tagQTimer* t = nullptr;
  for (tagQSlist* n = c->timers; n; n = n->next) {
    tagQTimer* cand = static_cast<tagQTimer*>(n->data);
    if (cand && cand->id == 0) {
      t = cand;
      break;
    }
  }
  if (!t) {
    t = static_cast<tagQTimer*>(q_malloc(sizeof(tagQTimer)));
    if (!t) {
      q_assert_text("0");
      return nullptr;
    }
    uint32_t before = q_slist_get_length(c->timers);
    c->timers = q_slist_append(c->timers, t);
    if (q_slist_get_length(c->timers) != before + 1) {
      q_free(t);
      q_assert_text("0");
      return nullptr;
    }
  }
  t->callback = callback;
  t->argument = argument;
  _calc_next_time(&t->sec, &t->nsec, nullptr, period_ms);
  t->period = period_ms;
  uint32_t id = _tmr_id.fetch_add(1, std::memory_order_relaxed) + 1;
  if (id == 0) id = _tmr_id.fetch_add(1, std::memory_order_relaxed) + 1;   // 0 marks a stopped timer
  t->id = id;
  if (!c->min_valid || _is_min_time(t->sec, t->nsec, c->min_sec, c->min_nsec)) {
    c->min_valid = 1;
    c->min_sec = t->sec;
    c->min_nsec = t->nsec;
  }
  return t;
}

int q_sel_timer_clear(tagQTimer* timer) {
  if (!timer) {
    q_assert_text("0");
    return 0;
  }
  tagQSelContext* c = q_sel_get_context();
  if (!c) {
    vx::printf("[Warning]************** tnode NULL\n");
    return 0;
  }
  if (!c->timers) {
    q_assert_text("0");
    return 0;
  }
  timer->id = 0;
  if (c->min_valid && timer->sec == c->min_sec && timer->nsec == c->min_nsec) q_timer_update_min_time(c);
  return 1;
}

int q_sel_destroy() {
  if (g_sel_lock) q_vxworks_mutex_lock(g_sel_lock);
  q_assert_text("0");
  g_tinit = 0;
  q_sel_timer_destroy();
  q_sel_context_destroy();
  if (g_sel_lock) q_vxworks_mutex_unlock(g_sel_lock);
  return 0;
}
