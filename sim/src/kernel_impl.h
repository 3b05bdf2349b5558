// Internals shared by the kernel's source files: the one kernel lock, task
// control blocks, waiters and the timed-event queue. Not for the firmware.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim.h"
#include "vxworks.h"

namespace sim {

// Thrown through a task's stack to delete or restart it; never caught by the
// firmware (it is not a std::exception).
struct TaskUnwind {};

struct Tcb;

// The wake-up of one waiting thread: a word the waker moves and the sleeper
// waits on with the host's futex. Unlike a condition variable, the sleeper
// takes the kernel lock back the plain way on waking, so that its next
// unlock makes no system call when no other thread wants the lock (a
// condition variable marks the lock wanted on every wake-up). Whoever waits
// checks its condition under the kernel lock and waits again when it does
// not hold: a wake-up may come early or spuriously.
class WakeWord {
 public:
  // Gives up `lk` until notify() or, with `deadline` (on the host's
  // monotonic clock, which steady_clock reads), until that instant.
  void wait(std::unique_lock<std::mutex>& lk, const std::chrono::steady_clock::time_point* deadline = nullptr);
  void wait_until(std::unique_lock<std::mutex>& lk, std::chrono::steady_clock::time_point deadline) {
    wait(lk, &deadline);
  }
  // Ends the current wait, or the next one if none is under way.
  void notify();

 private:
  std::atomic<uint32_t> seq_{0};
  std::atomic<int> sleepers_{0};
};

// One blocked call. Whoever ends the wait sets `woken` under the kernel lock;
// the count of tasks not blocked is what settle() watches.
struct Waiter {
  Tcb* task = nullptr;  // waits on its task's wake
  bool woken = false;
  bool timed_out = false;
  ns_t deadline = kNever;
  uint64_t timeout_event = 0;
  // a wait in poll(2): the descriptors, and the event descriptor that ends it
  bool in_poll = false;
  std::vector<PollFd> fds;
  int wake_fd = -1;
};

struct WaitList {
  std::deque<Waiter*> q;
};

struct Tcb {
  int id = 0;
  std::string name;
  int priority = 0;
  int options = 0;
  int stack = 0;
  TaskEntry entry = nullptr;
  intptr_t args[10] = {};
  bool external = false;  // a host thread that uses the kernel, not a task
  bool finished = false;
  bool kill = false;      // delete at the next kernel call
  bool restart = false;   // restart at the next kernel call
  bool suspend = false;   // park at the next kernel call
  bool parked = false;
  bool exception = false;
  Waiter* waiting = nullptr;
  const struct RecLock* taking = nullptr;  // the task or interrupt lock it waits for
  WakeWord wake;  // ends the task's current wait (one at a time)
  std::condition_variable park_cv;
  std::condition_variable exit_cv;
  int err = 0;
  int wake_fd = -1;       // eventfd for waits in poll(2)
  std::thread thread;
};

// A recursive lock owned by a thread (taskLock, intLock). A task that blocks
// in the kernel gives it up and takes it back when it runs again.
struct RecLock {
  std::thread::id owner;
  // its task's name while held, for settle()'s report (a task gives its
  // locks back before it ends, so the name outlives the hold)
  const char* owner_name = "nobody";
  int count = 0;
  int waiting = 0;  // threads waiting to take it: a release wakes one of them
  std::condition_variable cv;
};

struct Kernel {
  std::mutex mx;
  std::condition_variable settle_cv;
  int settle_waiters = 0;  // settle(), task joins: only they need settle_cv
  std::map<int, std::shared_ptr<Tcb>> tasks;
  int next_id = 0x00a00000;
  uint64_t generation = 1;  // bumped by kernel_reset: stale handles are refused
  RecLock task_lock;
  RecLock int_lock;
  int clk_rate = 60;
  // timed events: time, sequence -> action
  using EventKey = std::pair<ns_t, uint64_t>;
  struct Event {
    ns_t when;
    ns_t period;
    Waiter* waiter;               // a time-out, or
    std::function<void()> fn;     // a timer routine (interrupt context)
    uint64_t id;
    EventKey* index_key;          // its entry's key in event_index (a periodic run moves it)
  };
  std::map<EventKey, Event> events;
  std::map<uint64_t, EventKey> event_index;
  uint64_t next_event = 1;
  // clock
  bool manual = false;
  ns_t manual_now = 0;
  std::chrono::steady_clock::time_point real_base;
  WakeWord clock_wake;  // wakes the real-time clock thread
  bool in_interrupt = false;
  std::vector<void (*)(TASK_ID, int, void*)> exc_hooks;
};

Kernel& K();
// Tells settle() and joins that a task blocked, parked or ended (when one waits).
void notify_settle_locked();
// Gives up a recursive lock whole, waking one thread waiting for it.
void release_rec_locked(RecLock& l);
// Whether the calling thread runs an interrupt routine (a timer routine).
bool in_interrupt_context();
Tcb* current_locked();                   // the calling thread's TCB (adopts host threads)
ns_t now_locked();
ns_t tick_deadline_locked(int ticks);    // the time `ticks` ticks after the current tick
uint64_t add_event_locked(ns_t when, ns_t period, Waiter* w, std::function<void()> fn);
void cancel_event_locked(uint64_t id);
// Blocks the caller on `wl` (may be null) until woken or the deadline; a
// cancellation point. Returns true when woken, false on time-out.
bool block_locked(std::unique_lock<std::mutex>& lk, WaitList* wl, ns_t deadline);
void wake_one_locked(WaitList& wl);
void wake_all_locked(WaitList& wl);
void wake_waiter_locked(Waiter* w, bool timed_out);
// Unwinds or parks the calling task when another task asked for it.
void check_cancel_locked(std::unique_lock<std::mutex>& lk, Tcb* t);
// The firmware sent a datagram or stream data to a peer (the socket layer
// says so): settle may wait for the peer's answer (settle_wait_for_peers).
void note_sent_to_peer();

}  // namespace sim
