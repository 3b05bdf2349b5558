// The simulated kernel: tasks on host threads, the one clock with its timed
// events, blocking and waking, the task and interrupt locks, settle() and the
// kernel's reset. Semaphores, queues and the rest build on block/wake here.
#include "kernel_impl.h"

#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace sim {

Kernel& K() {
  static Kernel* k = [] {
    auto* kk = new Kernel;
    kk->real_base = std::chrono::steady_clock::now();
    return kk;
  }();
  return *k;
}

static thread_local Tcb* t_self = nullptr;
static thread_local bool t_in_interrupt = false;

bool in_interrupt_context() { return t_in_interrupt; }
static thread_local std::shared_ptr<Tcb> t_self_owner;  // keeps an adopted TCB alive

static void clock_thread_start();
void run_reset_hooks();

// Names the calling host thread after its task, so that top -H, perf and a
// debugger show whose time it is. The host keeps 15 characters of it.
static void name_host_thread(const std::string& name) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s", name.c_str());
  pthread_setname_np(pthread_self(), buf);
}

// ------------------------------------------------------------ waking threads

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "the futex word is a plain 32-bit word");

void WakeWord::wait(std::unique_lock<std::mutex>& lk, const std::chrono::steady_clock::time_point* deadline) {
  // the count first, then the word: a notify() that moves the word after
  // this read sees the sleeper and wakes it, one before it finds the word moved
  sleepers_.fetch_add(1);
  uint32_t seen = seq_.load();
  timespec until{};
  if (deadline) {
    long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch()).count();
    if (ns < 0) ns = 0;
    until = timespec{(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
  }
  lk.unlock();
  // an absolute time on the monotonic clock; returns at once when the word moved
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&seq_), FUTEX_WAIT_BITSET_PRIVATE, seen,
            deadline ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
  sleepers_.fetch_sub(1);
  lk.lock();
}

void WakeWord::notify() {
  seq_.fetch_add(1);
  if (sleepers_.load() > 0) ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&seq_), FUTEX_WAKE_PRIVATE, 1);
}

// ---------------------------------------------------------------- the clock

ns_t now_locked() {
  Kernel& k = K();
  if (k.manual) return k.manual_now;
  auto d = std::chrono::steady_clock::now() - k.real_base;
  return (ns_t)std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

ns_t now_ns() {
  std::lock_guard<std::mutex> lk(K().mx);
  return now_locked();
}

ns_t tick_deadline_locked(int ticks) {
  Kernel& k = K();
  ns_t now = now_locked();
  uint64_t rate = (uint64_t)k.clk_rate;
  uint64_t cur = now * rate / 1000000000ull;
  uint64_t target = cur + (uint64_t)ticks;
  // the first instant at which tickGet() reads `target`
  return (target * 1000000000ull + rate - 1) / rate;
}

// On the real clock a blocked task times its own wait; on the manual clock
// its deadline is an event that advance() runs. A switch to the manual clock
// turns the self-timed waits into events.
static void time_waits_by_events_locked() {
  Kernel& k = K();
  for (auto& [id, t] : k.tasks) {
    Waiter* w = t->waiting;
    if (!w || w->woken || w->deadline == kNever || w->timeout_event) continue;
    w->timeout_event = add_event_locked(w->deadline, 0, w, nullptr);
    // it waits on again, now without a time of its own
    if (w->in_poll && w->wake_fd >= 0) {
      uint64_t one = 1;
      ssize_t r = ::write(w->wake_fd, &one, sizeof one);
      (void)r;
    }
    t->wake.notify();
  }
}

void clock_set_manual(bool manual) {
  clock_thread_start();
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.mx);
  if (manual == k.manual) return;
  if (manual) {
    k.manual_now = now_locked();
    k.manual = true;
    time_waits_by_events_locked();
  } else {
    k.real_base = std::chrono::steady_clock::now() - std::chrono::nanoseconds(k.manual_now);
    k.manual = false;
  }
  k.clock_wake.notify();
}

bool clock_is_manual() {
  std::lock_guard<std::mutex> lk(K().mx);
  return K().manual;
}

uint64_t add_event_locked(ns_t when, ns_t period, Waiter* w, std::function<void()> fn) {
  Kernel& k = K();
  uint64_t id = k.next_event++;
  auto key = std::make_pair(when, id);
  Kernel::EventKey& indexed = k.event_index[id];
  indexed = key;
  auto it = k.events.emplace(key, Kernel::Event{when, period, w, std::move(fn), id, &indexed}).first;
  // the clock thread sleeps until the earliest event: it needs waking only
  // when this one comes before it (on the manual clock, advance runs them)
  if (!k.manual && it == k.events.begin()) k.clock_wake.notify();
  return id;
}

void cancel_event_locked(uint64_t id) {
  Kernel& k = K();
  auto it = k.event_index.find(id);
  if (it == k.event_index.end()) return;
  k.events.erase(it->second);
  k.event_index.erase(it);
}

void notify_settle_locked() {
  Kernel& k = K();
  if (k.settle_waiters) k.settle_cv.notify_all();
}

static void lock_rec(std::unique_lock<std::mutex>& lk, RecLock& l) {
  auto me = std::this_thread::get_id();
  if (l.count > 0 && l.owner == me) { ++l.count; return; }
  if (l.count != 0) {
    ++l.waiting;
    if (t_self) t_self->taking = &l;
    l.cv.wait(lk, [&] { return l.count == 0; });
    if (t_self) t_self->taking = nullptr;
    --l.waiting;
  }
  l.owner = me;
  l.owner_name = t_self ? t_self->name.c_str() : "the clock or a host thread";
  l.count = 1;
}

void release_rec_locked(RecLock& l) {
  l.count = 0;
  l.owner = std::thread::id();
  l.owner_name = "nobody";
  if (l.waiting) l.cv.notify_one();
}

static void unlock_rec(RecLock& l) {
  if (l.count > 0 && l.owner == std::this_thread::get_id()) {
    if (--l.count == 0) release_rec_locked(l);
  }
}

// Runs the timed events due at or before `upto`, one at a time in order.
// Returns the number handled. Called with the lock held; routines run unlocked
// with the interrupt lock held.
static int run_due_locked(std::unique_lock<std::mutex>& lk, ns_t upto) {
  Kernel& k = K();
  int n = 0;
  while (!k.events.empty() && k.events.begin()->first.first <= upto) {
    auto node = k.events.extract(k.events.begin());
    Kernel::Event& ev = node.mapped();
    ++n;
    if (ev.waiter) {
      k.event_index.erase(ev.id);
      Waiter* w = ev.waiter;
      w->timeout_event = 0;
      if (w->woken) continue;
      auto owner = w->task ? k.tasks.find(w->task->id) : k.tasks.end();
      if (w->in_poll || owner == k.tasks.end() || owner->second.get() != w->task) {
        wake_waiter_locked(w, true);
        continue;
      }
      // a deadline: wake the task once the kernel lock is free, so that it
      // does not wake only to wait for the lock this thread still holds
      std::shared_ptr<Tcb> task = owner->second;
      w->woken = true;
      w->timed_out = true;
      uint64_t gen = k.generation;
      lk.unlock();
      task->wake.notify();
      lk.lock();
      if (gen != k.generation) break;
      continue;
    }
    std::function<void()> fn = ev.fn;
    if (ev.period) {
      // keep the phase: the next run is one period after this one was due;
      // the event's own node goes back in (a periodic interrupt allocates
      // nothing per run)
      ev.when += ev.period;
      node.key() = std::make_pair(ev.when, ev.id);
      *ev.index_key = node.key();
      k.events.insert(std::move(node));
    } else {
      k.event_index.erase(ev.id);
    }
    uint64_t gen = k.generation;
    lock_rec(lk, k.int_lock);
    k.in_interrupt = true;
    lk.unlock();
    {
      struct InIsr {
        InIsr() { t_in_interrupt = true; }
        ~InIsr() { t_in_interrupt = false; }
      } in_isr;
      fn();
    }
    lk.lock();
    k.in_interrupt = false;
    unlock_rec(k.int_lock);
    if (gen != k.generation) break;
  }
  return n;
}

// In real mode, this thread runs the timed events when they fall due.
static void clock_thread_body() {
  name_host_thread("tSimClock");
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  for (;;) {
    if (k.manual || k.events.empty()) {
      k.clock_wake.wait(lk);
      continue;
    }
    ns_t next = k.events.begin()->first.first;
    ns_t now = now_locked();
    if (next > now) {
      k.clock_wake.wait_until(lk, k.real_base + std::chrono::nanoseconds(next));
      continue;
    }
    run_due_locked(lk, now);
  }
}

static void clock_thread_start() {
  static std::once_flag once;
  std::call_once(once, [] { std::thread(clock_thread_body).detach(); });
}

// -------------------------------------------------------- tasks and waiting

Tcb* current_locked() {
  if (t_self) return t_self;
  // a host thread (a test, the console) that uses the kernel: adopt it
  Kernel& k = K();
  auto t = std::make_shared<Tcb>();
  t->id = (k.next_id += 0x100);
  char buf[32];
  std::snprintf(buf, sizeof buf, "tHost%x", (unsigned)t->id);
  t->name = buf;
  t->external = true;
  t->priority = 100;
  k.tasks[t->id] = t;
  t_self_owner = t;
  t_self = t.get();
  return t_self;
}

void wake_waiter_locked(Waiter* w, bool timed_out) {
  if (w->woken) return;
  w->woken = true;
  w->timed_out = timed_out;
  if (w->timeout_event) { cancel_event_locked(w->timeout_event); w->timeout_event = 0; }
  if (w->in_poll && w->wake_fd >= 0) {
    uint64_t one = 1;
    ssize_t r = ::write(w->wake_fd, &one, sizeof one);
    (void)r;
  }
  w->task->wake.notify();  // one waiter, one thread
}

void wake_one_locked(WaitList& wl) {
  while (!wl.q.empty()) {
    Waiter* w = wl.q.front();
    wl.q.pop_front();
    if (!w->woken) { wake_waiter_locked(w, false); return; }
  }
}

void wake_all_locked(WaitList& wl) {
  while (!wl.q.empty()) {
    Waiter* w = wl.q.front();
    wl.q.pop_front();
    wake_waiter_locked(w, false);
  }
}

void check_cancel_locked(std::unique_lock<std::mutex>& lk, Tcb* t) {
  if (!t || t->external) return;
  for (;;) {
    if (t->kill || t->restart) { t->parked = false; throw TaskUnwind{}; }
    if (!t->suspend) { t->parked = false; return; }
    t->parked = true;
    notify_settle_locked();
    t->park_cv.wait(lk);
  }
}

// Gives up the caller's task and interrupt locks while it blocks.
struct LocksReleased {
  int task_count = 0, int_count = 0;
  std::unique_lock<std::mutex>& lk;
  explicit LocksReleased(std::unique_lock<std::mutex>& l) : lk(l) {
    Kernel& k = K();
    auto me = std::this_thread::get_id();
    if (k.task_lock.count && k.task_lock.owner == me) {
      task_count = k.task_lock.count;
      release_rec_locked(k.task_lock);
    }
    if (k.int_lock.count && k.int_lock.owner == me) {
      int_count = k.int_lock.count;
      release_rec_locked(k.int_lock);
    }
  }
  ~LocksReleased() {
    Kernel& k = K();
    if (int_count) { lock_rec(lk, k.int_lock); k.int_lock.count = int_count; }
    if (task_count) { lock_rec(lk, k.task_lock); k.task_lock.count = task_count; }
  }
};

// A timed wait on the manual clock always has its event (a reset drops the
// events of the waits it does not end): it never times itself in real time.
static void rearm_on_manual_clock_locked(Waiter& w) {
  if (w.deadline != kNever && !w.timeout_event && !w.woken && K().manual)
    w.timeout_event = add_event_locked(w.deadline, 0, &w, nullptr);
}

bool block_locked(std::unique_lock<std::mutex>& lk, WaitList* wl, ns_t deadline) {
  Tcb* t = current_locked();
  check_cancel_locked(lk, t);
  Waiter w;
  w.task = t;
  w.deadline = deadline;
  if (deadline != kNever && deadline <= now_locked()) return false;
  if (wl) wl->q.push_back(&w);
  {
    LocksReleased rel(lk);
    t->waiting = &w;
    notify_settle_locked();
    while (!w.woken) {
      rearm_on_manual_clock_locked(w);
      if (w.deadline == kNever || w.timeout_event) {
        t->wake.wait(lk);
        continue;
      }
      // the real clock: the task's own timed wait, no other thread involved
      if (now_locked() >= w.deadline) {
        w.woken = true;
        w.timed_out = true;
        break;
      }
      t->wake.wait_until(lk, K().real_base + std::chrono::nanoseconds(w.deadline));
    }
    t->waiting = nullptr;
  }
  if (w.timeout_event) cancel_event_locked(w.timeout_event);
  if (wl) {
    for (auto it = wl->q.begin(); it != wl->q.end(); ++it)
      if (*it == &w) { wl->q.erase(it); break; }
  }
  check_cancel_locked(lk, t);
  return !w.timed_out;
}

int poll_wait(PollFd* fds, int n, ns_t deadline) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  Tcb* t = current_locked();
  check_cancel_locked(lk, t);
  if (t->wake_fd < 0) t->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::vector<pollfd> pf((size_t)n + 1);
  for (int i = 0; i < n; ++i) pf[(size_t)i] = pollfd{fds[i].fd, fds[i].events, 0};
  pf[(size_t)n] = pollfd{t->wake_fd, POLLIN, 0};
  // ready already?
  int ready = ::poll(pf.data(), (nfds_t)n, 0);
  if (ready != 0 || (deadline != kNever && deadline <= now_locked())) {
    for (int i = 0; i < n; ++i) fds[i].revents = pf[(size_t)i].revents;
    return ready;
  }
  Waiter w;
  w.task = t;
  w.in_poll = true;
  w.wake_fd = t->wake_fd;
  w.deadline = deadline;
  w.fds.assign(fds, fds + n);
  {
    LocksReleased rel(lk);
    t->waiting = &w;
    notify_settle_locked();
    for (;;) {
      rearm_on_manual_clock_locked(w);
      // the real clock: the poll itself ends at the deadline
      timespec left{};
      timespec* limit = nullptr;
      if (w.deadline != kNever && !w.timeout_event) {
        ns_t now = now_locked();
        if (now >= w.deadline) {
          w.woken = true;
          w.timed_out = true;
          break;
        }
        left = timespec{(time_t)((w.deadline - now) / 1000000000ull), (long)((w.deadline - now) % 1000000000ull)};
        limit = &left;
      }
      lk.unlock();
      ready = ::ppoll(pf.data(), (nfds_t)n + 1, limit, nullptr);
      lk.lock();
      if (ready < 0 && errno == EINTR) continue;
      uint64_t v;
      if (ready > 0 && pf[(size_t)n].revents)
        while (::read(t->wake_fd, &v, sizeof v) > 0) {}
      if (w.woken) break;  // time-out or cancellation
      int mine = 0;
      for (int i = 0; i < n; ++i) if (pf[(size_t)i].revents) ++mine;
      if (mine > 0 || ready < 0) { w.woken = true; break; }
    }
    t->waiting = nullptr;
  }
  if (w.timeout_event) cancel_event_locked(w.timeout_event);
  check_cancel_locked(lk, t);
  if (w.timed_out) {
    for (int i = 0; i < n; ++i) fds[i].revents = 0;
    return 0;
  }
  ready = 0;
  for (int i = 0; i < n; ++i) {
    fds[i].revents = pf[(size_t)i].revents;
    if (fds[i].revents) ++ready;
  }
  return ready;
}

// A task counts as busy unless it is blocked, parked or gone. A task in
// poll(2) whose descriptors are ready is about to run, so it is busy too.
// With `why`, every busy task is named in it, with what keeps it busy.
static bool quiet_locked(std::string* why = nullptr) {
  Kernel& k = K();
  bool quiet = true;
  auto busy = [&](const Tcb& t, const char* what) {
    quiet = false;
    if (why) *why += " " + t.name + " (" + what + ")";
    return why != nullptr;  // go on only to name them all
  };
  if (k.in_interrupt) {
    quiet = false;
    if (!why) return false;
    *why += " an interrupt routine";
  }
  for (auto& [id, t] : k.tasks) {
    if (t->external || t->finished) continue;
    if (t->parked) continue;
    Waiter* w = t->waiting;
    if (!w || w->woken) {
      std::string what = w ? "woken" : "running";
      if (why && t->taking)
        what = std::string("waits for the ") + (t->taking == &k.task_lock ? "task" : "interrupt") +
               " lock, held by " + t->taking->owner_name;
      if (!busy(*t, what.c_str())) return false;
      continue;
    }
    if (w->in_poll && !w->fds.empty()) {
      std::vector<pollfd> pf;
      for (auto& f : w->fds) pf.push_back(pollfd{f.fd, f.events, 0});
      if (::poll(pf.data(), (nfds_t)pf.size(), 0) > 0 && !busy(*t, "its descriptors are ready")) return false;
    }
  }
  return quiet;
}

namespace {
std::atomic<int> g_peer_grace_ms{0};
std::atomic<int64_t> g_last_sent_ns{0};  // on the host's steady clock

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether a peer may still be answering what the firmware sent last.
bool peer_may_answer() {
  int grace = g_peer_grace_ms.load(std::memory_order_relaxed);
  return grace > 0 && steady_ns() - g_last_sent_ns.load(std::memory_order_relaxed) < (int64_t)grace * 1000000;
}
}  // namespace

void note_sent_to_peer() {
  if (g_peer_grace_ms.load(std::memory_order_relaxed) > 0)
    g_last_sent_ns.store(steady_ns(), std::memory_order_relaxed);
}

void settle_wait_for_peers(int grace_ms) { g_peer_grace_ms.store(grace_ms > 0 ? grace_ms : 0); }

bool settle(int max_real_ms) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_real_ms);
  int quiet_rounds = 0;
  for (;;) {
    if (quiet_locked()) {
      // a task woken by a host event is seen only once poll returns: look
      // twice, and give a peer the time to answer what was sent last
      if (++quiet_rounds >= 2 && !peer_may_answer()) return true;
    } else {
      quiet_rounds = 0;
    }
    if (std::chrono::steady_clock::now() >= until) {
      std::string why;
      quiet_locked(&why);
      std::fprintf(stderr, "[sim] settle: tasks still busy after %d ms:%s\n", max_real_ms, why.c_str());
      return false;
    }
    ++k.settle_waiters;
    k.settle_cv.wait_for(lk, std::chrono::microseconds(quiet_rounds ? 200 : 1000));
    --k.settle_waiters;
  }
}

bool task_join(int tid, int max_real_ms) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_real_ms);
  for (;;) {
    auto it = k.tasks.find(tid);
    if (it == k.tasks.end() || it->second->finished) return true;
    ++k.settle_waiters;
    std::cv_status st = k.settle_cv.wait_until(lk, until);
    --k.settle_waiters;
    if (st == std::cv_status::timeout) {
      it = k.tasks.find(tid);
      if (it == k.tasks.end() || it->second->finished) return true;
      std::fprintf(stderr, "[sim] task_join: task %#x still runs after %d ms\n", (unsigned)tid, max_real_ms);
      return false;
    }
  }
}

void advance_ns(ns_t delta) {
  clock_thread_start();
  Kernel& k = K();
  settle();
  std::unique_lock<std::mutex> lk(k.mx);
  if (!k.manual) {
    lk.unlock();
    std::fprintf(stderr, "[sim] advance: the clock is not in manual mode\n");
    return;
  }
  ns_t target = k.manual_now + delta;
  const uint64_t generation = k.generation;
  for (;;) {
    // a reset on the way set the clock back to 0 and started the firmware
    // again: the advance ends with it, the new start's time is its own
    if (k.generation != generation) break;
    if (!k.events.empty() && k.events.begin()->first.first <= target) {
      ns_t when = k.events.begin()->first.first;
      if (when > k.manual_now) k.manual_now = when;
      run_due_locked(lk, k.manual_now);
      lk.unlock();
      settle();
      lk.lock();
      continue;
    }
    k.manual_now = target;
    break;
  }
  lk.unlock();
  settle();
}

// --------------------------------------------------------------- task bodies

static void task_main(std::shared_ptr<Tcb> self) {
  t_self = self.get();
  t_self_owner = self;
  name_host_thread(self->name);
  for (;;) {
    bool again = false;
    try {
      {
        std::unique_lock<std::mutex> lk(K().mx);
        check_cancel_locked(lk, self.get());
      }
      self->entry(self->args[0], self->args[1], self->args[2], self->args[3], self->args[4],
                  self->args[5], self->args[6], self->args[7], self->args[8], self->args[9]);
    } catch (TaskUnwind&) {
      std::lock_guard<std::mutex> lk(K().mx);
      if (self->restart && !self->kill) {
        self->restart = false;
        again = true;
      }
    } catch (std::exception& e) {
      std::fprintf(stderr, "[sim] task %s: uncaught exception: %s\n", self->name.c_str(), e.what());
      raise_exception(self->id);
      std::unique_lock<std::mutex> lk(K().mx);
      self->suspend = true;
      try { check_cancel_locked(lk, self.get()); } catch (TaskUnwind&) {
        if (self->restart && !self->kill) { self->restart = false; again = true; }
      }
    }
    if (!again) break;
  }
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.mx);
  // give back the task lock if the task ended holding it
  if (k.task_lock.count && k.task_lock.owner == std::this_thread::get_id()) {
    release_rec_locked(k.task_lock);
  }
  if (k.int_lock.count && k.int_lock.owner == std::this_thread::get_id()) {
    release_rec_locked(k.int_lock);
  }
  self->finished = true;
  if (self->wake_fd >= 0) { ::close(self->wake_fd); self->wake_fd = -1; }
  auto it = k.tasks.find(self->id);
  if (it != k.tasks.end() && it->second == self) k.tasks.erase(it);
  self->exit_cv.notify_all();
  notify_settle_locked();
  if (self->thread.joinable()) self->thread.detach();
  t_self = nullptr;
}

static std::shared_ptr<Tcb> find_locked(int tid) {
  Kernel& k = K();
  if (tid == 0) {
    Tcb* me = current_locked();
    auto it = k.tasks.find(me->id);
    return it == k.tasks.end() ? nullptr : it->second;
  }
  auto it = k.tasks.find(tid);
  if (it == k.tasks.end() || it->second->finished) return nullptr;
  return it->second;
}

// Waits (bounded) until a task asked to unwind has done so.
static void wait_gone_locked(std::unique_lock<std::mutex>& lk, const std::shared_ptr<Tcb>& t) {
  t->exit_cv.wait_for(lk, std::chrono::seconds(2), [&] { return t->finished; });
}

int task_count() {
  std::lock_guard<std::mutex> lk(K().mx);
  int n = 0;
  for (auto& [id, t] : K().tasks) if (!t->external && !t->finished) ++n;
  return n;
}

std::vector<std::string> task_names() {
  std::lock_guard<std::mutex> lk(K().mx);
  std::vector<std::string> v;
  for (auto& [id, t] : K().tasks) if (!t->external && !t->finished) v.push_back(t->name);
  return v;
}

void raise_exception(int tid) {
  std::vector<void (*)(TASK_ID, int, void*)> hooks;
  {
    std::unique_lock<std::mutex> lk(K().mx);
    auto t = find_locked(tid);
    if (!t) return;
    t->exception = true;
    t->suspend = true;
    if (t->waiting) { /* it parks when its wait ends */ }
    hooks = K().exc_hooks;
  }
  for (auto h : hooks) h(tid, 0, nullptr);
}

void kernel_reset() {
  clock_thread_start();
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  ++k.generation;
  std::vector<std::shared_ptr<Tcb>> victims;
  int self_id = t_self ? t_self->id : 0;
  for (auto& [id, t] : k.tasks) {
    if (t->external || t->finished || id == self_id) continue;
    t->kill = true;
    if (t->waiting) wake_waiter_locked(t->waiting, false);
    t->park_cv.notify_all();
    victims.push_back(t);
  }
  for (auto& t : victims) {
    if (!t->finished && !t->exit_cv.wait_for(lk, std::chrono::seconds(5), [&] { return t->finished; }))
      std::fprintf(stderr, "[sim] reset: task %s did not stop\n", t->name.c_str());
  }
  // drop every timed event; objects owned by the firmware are forgotten with it
  for (auto& [key, ev] : k.events) if (ev.waiter) ev.waiter->timeout_event = 0;
  k.events.clear();
  k.event_index.clear();
  release_rec_locked(k.task_lock);
  release_rec_locked(k.int_lock);
  k.exc_hooks.clear();
  k.clk_rate = 60;
  k.manual_now = 0;
  k.real_base = std::chrono::steady_clock::now();
  k.clock_wake.notify();
  lk.unlock();
  run_reset_hooks();
}

timer_id timer_start(ns_t delay, ns_t period, std::function<void()> fn) {
  clock_thread_start();
  std::lock_guard<std::mutex> lk(K().mx);
  return add_event_locked(now_locked() + delay, period, nullptr, std::move(fn));
}

void timer_cancel(timer_id id) {
  std::lock_guard<std::mutex> lk(K().mx);
  cancel_event_locked(id);
}

}  // namespace sim

using namespace sim;

// ----------------------------------------------------------- task interface

TASK_ID taskSpawn(const char* name, int priority, int options, int stack_size, TaskEntry entry,
                  intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5, intptr_t a6,
                  intptr_t a7, intptr_t a8, intptr_t a9, intptr_t a10) {
  if (!entry) { errnoSet(S_objLib_OBJ_ID_ERROR); return ERROR; }
  clock_thread_start();
  Kernel& k = K();
  auto t = std::make_shared<Tcb>();
  {
    std::lock_guard<std::mutex> lk(k.mx);
    t->id = (k.next_id += 0x100);
    char buf[32];
    if (name && *name) t->name = name;
    else { std::snprintf(buf, sizeof buf, "t%d", t->id & 0xffff); t->name = buf; }
    t->priority = priority;
    t->options = options;
    t->stack = stack_size;
    t->entry = entry;
    intptr_t a[10] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
    std::memcpy(t->args, a, sizeof a);
    k.tasks[t->id] = t;
    t->thread = std::thread(task_main, t);
  }
  return t->id;
}

STATUS taskDelete(TASK_ID tid) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  auto t = find_locked(tid);
  if (!t || t->external) { current_locked()->err = S_objLib_OBJ_ID_ERROR; return ERROR; }
  t->kill = true;
  if (t.get() == t_self) throw TaskUnwind{};
  if (t->waiting) wake_waiter_locked(t->waiting, false);
  t->parked = false;
  t->park_cv.notify_all();
  wait_gone_locked(lk, t);
  return OK;
}

STATUS taskRestart(TASK_ID tid) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  auto t = find_locked(tid);
  if (!t || t->external) return ERROR;
  t->restart = true;
  t->suspend = false;
  t->exception = false;
  if (t.get() == t_self) throw TaskUnwind{};
  if (t->waiting) wake_waiter_locked(t->waiting, false);
  t->parked = false;
  t->park_cv.notify_all();
  return OK;
}

STATUS taskSuspend(TASK_ID tid) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  auto t = find_locked(tid);
  if (!t || t->external) return ERROR;
  t->suspend = true;
  if (t.get() == t_self) check_cancel_locked(lk, t.get());
  return OK;
}

STATUS taskResume(TASK_ID tid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.mx);
  auto t = find_locked(tid);
  if (!t || t->external) return ERROR;
  t->suspend = false;
  t->parked = false;  // runnable from now on, as settle() sees it
  t->park_cv.notify_all();
  return OK;
}

BOOL taskIsSuspended(TASK_ID tid) {
  std::lock_guard<std::mutex> lk(K().mx);
  auto t = find_locked(tid);
  return t && !t->external && t->suspend ? TRUE : FALSE;
}

BOOL taskIdVerify(TASK_ID tid) {
  std::lock_guard<std::mutex> lk(K().mx);
  return find_locked(tid) ? OK : ERROR;
}

TASK_ID taskIdSelf() {
  std::lock_guard<std::mutex> lk(K().mx);
  return current_locked()->id;
}

TASK_ID taskNameToId(const char* name) {
  if (!name) return ERROR;
  std::lock_guard<std::mutex> lk(K().mx);
  for (auto& [id, t] : K().tasks)
    if (!t->finished && t->name == name) return id;
  return ERROR;
}

const char* taskName(TASK_ID tid) {
  std::lock_guard<std::mutex> lk(K().mx);
  auto t = find_locked(tid);
  return t ? t->name.c_str() : nullptr;
}

STATUS taskPriorityGet(TASK_ID tid, int* priority) {
  std::lock_guard<std::mutex> lk(K().mx);
  auto t = find_locked(tid);
  if (!t || !priority) return ERROR;
  *priority = t->priority;
  return OK;
}

STATUS taskPrioritySet(TASK_ID tid, int priority) {
  std::lock_guard<std::mutex> lk(K().mx);
  auto t = find_locked(tid);
  if (!t || priority < 0 || priority > 255) return ERROR;
  t->priority = priority;
  return OK;
}

STATUS taskDelay(int ticks) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lk(k.mx);
  if (ticks <= 0) {
    // a yield: still a point where the task can be deleted or suspended
    check_cancel_locked(lk, current_locked());
    lk.unlock();
    std::this_thread::yield();
    return OK;
  }
  block_locked(lk, nullptr, tick_deadline_locked(ticks));
  return OK;
}

STATUS taskLock() {
  std::unique_lock<std::mutex> lk(K().mx);
  lock_rec(lk, K().task_lock);
  return OK;
}

STATUS taskUnlock() {
  std::lock_guard<std::mutex> lk(K().mx);
  unlock_rec(K().task_lock);
  return OK;
}

int intLock() {
  std::unique_lock<std::mutex> lk(K().mx);
  lock_rec(lk, K().int_lock);
  return K().int_lock.count;
}

void intUnlock(int) {
  std::lock_guard<std::mutex> lk(K().mx);
  unlock_rec(K().int_lock);
}

uint32_t tickGet() {
  std::lock_guard<std::mutex> lk(K().mx);
  return (uint32_t)(now_locked() * (uint64_t)K().clk_rate / 1000000000ull);
}

int sysClkRateGet() {
  std::lock_guard<std::mutex> lk(K().mx);
  return K().clk_rate;
}

STATUS sysClkRateSet(int rate) {
  if (rate < 1 || rate > 10000) return ERROR;
  std::lock_guard<std::mutex> lk(K().mx);
  K().clk_rate = rate;
  return OK;
}

int errnoGet() {
  std::lock_guard<std::mutex> lk(K().mx);
  return current_locked()->err;
}

STATUS errnoSet(int value) {
  std::lock_guard<std::mutex> lk(K().mx);
  current_locked()->err = value;
  return OK;
}

STATUS excHookAdd(void (*hook)(TASK_ID, int, void*)) {
  if (!hook) return ERROR;
  std::lock_guard<std::mutex> lk(K().mx);
  K().exc_hooks.push_back(hook);
  return OK;
}
