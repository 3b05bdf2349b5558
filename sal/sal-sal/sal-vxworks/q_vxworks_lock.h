// A module's lock as a mutual-exclusion semaphore of the kernel, for the
// firmware's own data that several tasks share (tables, counters, the frame
// buffer). Being the kernel's, a task waiting for it can be deleted,
// restarted and suspended like at any other kernel wait, and it counts as
// waiting while it does. The semaphore is made on first use, so a lock at
// namespace scope needs no start-up order and stays valid across a restart
// of the target; it is never deleted. Recursive: the owner may take it again.
//
// It has lock, try_lock and unlock, so std::lock_guard and std::unique_lock
// hold it; a task deleted while holding it gives it back as its stack
// unwinds. Not for interrupt handlers (a kernel mutex cannot be taken
// there) and not a counting or signalling semaphore (q_vxworks.h).
#pragma once
#include <atomic>

#include "vxworks.h"

class QKernelMutex {
 public:
  constexpr QKernelMutex() = default;
  QKernelMutex(const QKernelMutex&) = delete;
  QKernelMutex& operator=(const QKernelMutex&) = delete;

  void lock() { semTake(sem(), WAIT_FOREVER); }
  bool try_lock() { return semTake(sem(), NO_WAIT) == OK; }
  void unlock() { semGive(sem()); }

 private:
  SEM_ID sem() {
    SEM_ID s = sem_.load(std::memory_order_acquire);
    if (s) return s;
    SEM_ID made = semMCreate(SEM_Q_PRIORITY | SEM_INVERSION_SAFE);
    // two first users at once: one semaphore wins, the other is given back
    if (sem_.compare_exchange_strong(s, made, std::memory_order_acq_rel)) return made;
    semDelete(made);
    return s;
  }

  std::atomic<SEM_ID> sem_{nullptr};
};
