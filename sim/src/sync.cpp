// Semaphores (binary, mutual exclusion, counting), message queues and
// watchdog timers of the simulated kernel, on its block/wake primitives.
#include <cstring>
#include <deque>
#include <vector>

#include "kernel_impl.h"

using namespace sim;

// Implements semaphores, message queues and watchdogs as records whose state is guarded by the
// kernel mutex K().mx. A blocking call loops: it tests the object, sleeps on the object's wait
// list if it cannot proceed, and tests again after each wake-up. Giving, sending, receiving and
// deleting change the state and then wake waiters; a wake-up is only a hint to retry, not a
// transfer of the resource. Deletion clears the magic word but keeps the record, so a stale handle
// or a waking task can still read it and fail cleanly.
enum class SemKind { Binary, Mutex, Counting };

struct sim_semaphore {
  uint32_t magic = 0x53454d31;
  uint64_t generation;
  SemKind kind;
  int count = 0;      // binary: 0/1; counting: the count; mutex: recursion depth
  // Used by mutexes only; null while the mutex is free.
  Tcb* owner = nullptr;
  WaitList waiters;
};

struct sim_msg_q {
  uint32_t magic = 0x4d534751;
  uint64_t generation;
  int max_msgs;
  unsigned max_len;
  // The front is the next message to be received.
  std::deque<std::vector<char>> msgs;
  WaitList readers, writers;
};

struct sim_wdog {
  uint32_t magic = 0x57444f47;
  uint64_t generation;
  // Identifier of the pending timer event, 0 when none is pending.
  uint64_t event = 0;
};

// Every record the kernel handed out stays listed here, deleted or not: a
// task may still be waking from a wait on a deleted one, and the firmware
// keeps its handles for the whole run.
static std::vector<void*>& graveyard() {
  static auto* g = new std::vector<void*>;
  return *g;
}

// Reading magic through a deleted handle works because the records are never freed.
static bool sem_ok(SEM_ID s) { return s && s->magic == 0x53454d31; }
static bool q_ok(MSG_Q_ID q) { return q && q->magic == 0x4d534751; }

// The caller must hold K().mx. The result is an absolute time, so it can be reused across several
// waits.
static ns_t deadline_for(int ticks) {
  if (ticks == WAIT_FOREVER) return kNever;
  return tick_deadline_locked(ticks);
}

static SEM_ID sem_new(SemKind kind, int count) {
  std::lock_guard<std::mutex> lk(K().mx);
  auto* s = new sim_semaphore;
  s->generation = K().generation;
  s->kind = kind;
  s->count = count;
  graveyard().push_back(s);
  return s;
}

SEM_ID semBCreate(int, SEM_B_STATE initial) { return sem_new(SemKind::Binary, initial == SEM_FULL ? 1 : 0); }
SEM_ID semMCreate(int) { return sem_new(SemKind::Mutex, 0); }
// A negative initial count is refused with a null handle.
SEM_ID semCCreate(int, int initial) { return initial < 0 ? nullptr : sem_new(SemKind::Counting, initial); }

STATUS semTake(SEM_ID s, int timeout) {
  std::unique_lock<std::mutex> lk(K().mx);
  Tcb* me = current_locked();
  // A handle that is already bad on entry reports an ID error; one deleted after this check is
  // reported as deleted by the test inside the loop.
  if (!sem_ok(s)) { me->err = S_objLib_OBJ_ID_ERROR; return ERROR; }
  check_cancel_locked(lk, me);
  ns_t deadline = kNever;
  bool have_deadline = false;
  for (;;) {
    if (!sem_ok(s)) { me->err = S_objLib_OBJ_DELETED; return ERROR; }
    if (s->kind == SemKind::Mutex) {
      // The owner may take the mutex again without blocking. Each take adds one level, so two
      // takes need two gives before another task can get it.
      if (s->owner == me) { ++s->count; return OK; }
      if (!s->owner) { s->owner = me; s->count = 1; return OK; }
    } else if (s->count > 0) {
      --s->count;
      return OK;
    }
    if (timeout == NO_WAIT) { me->err = S_objLib_OBJ_UNAVAILABLE; return ERROR; }
    // The deadline is fixed at the first wait, so losing a race does not extend the timeout. With
    // a timeout of 10 ticks, a task woken after 4 that finds the semaphore taken again waits only
    // the remaining 6.
    if (!have_deadline) { deadline = deadline_for(timeout); have_deadline = true; }
    if (!block_locked(lk, &s->waiters, deadline)) {
      me->err = S_objLib_OBJ_TIMEOUT;
      return ERROR;
    }
  }
}

STATUS semGive(SEM_ID s) {
  std::lock_guard<std::mutex> lk(K().mx);
  Tcb* me = current_locked();
  if (!sem_ok(s)) { me->err = S_objLib_OBJ_ID_ERROR; return ERROR; }
  switch (s->kind) {
    case SemKind::Mutex:
      if (s->owner != me) { me->err = S_semLib_INVALID_OPERATION; return ERROR; }
      // Inner gives only lower the recursion depth; the mutex is freed, and a waiter woken, when
      // the depth reaches 0.
      if (--s->count > 0) return OK;
      s->owner = nullptr;
      break;
    case SemKind::Binary:
      // Giving a full binary semaphore leaves it at 1, so repeated gives do not accumulate as they
      // do for a counting one.
      s->count = 1;
      break;
    case SemKind::Counting:
      ++s->count;
      break;
  }
  // The woken task is not made owner here. It reruns the loop in semTake and waits again if
  // another task got there first.
  wake_one_locked(s->waiters);
  return OK;
}

STATUS semDelete(SEM_ID s) {
  std::lock_guard<std::mutex> lk(K().mx);
  if (!sem_ok(s)) return ERROR;
  s->magic = 0;
  wake_all_locked(s->waiters);
  // waiters see the dead magic and fail; the record itself is kept, since a
  // waiter may still be reading it
  return OK;
}

MSG_Q_ID msgQCreate(int max_msgs, int max_len, int) {
  if (max_msgs < 1 || max_len < 0) return nullptr;
  std::lock_guard<std::mutex> lk(K().mx);
  auto* q = new sim_msg_q;
  q->generation = K().generation;
  q->max_msgs = max_msgs;
  q->max_len = (unsigned)max_len;
  graveyard().push_back(q);
  return q;
}

STATUS msgQSend(MSG_Q_ID q, const char* buf, unsigned n, int timeout, int priority) {
  std::unique_lock<std::mutex> lk(K().mx);
  Tcb* me = current_locked();
  if (!q_ok(q)) { me->err = S_objLib_OBJ_ID_ERROR; return ERROR; }
  // A null buffer is accepted only for an empty message.
  if (n > q->max_len || (n && !buf)) { me->err = S_msgQLib_INVALID_MSG_LENGTH; return ERROR; }
  if (!K().in_interrupt) check_cancel_locked(lk, me);
  ns_t deadline = kNever;
  bool have_deadline = false;
  for (;;) {
    if (!q_ok(q)) { me->err = S_objLib_OBJ_DELETED; return ERROR; }
    if ((int)q->msgs.size() < q->max_msgs) break;
    // An interrupt handler cannot block, so there a full queue fails at once whatever timeout was
    // passed.
    if (timeout == NO_WAIT || K().in_interrupt) { me->err = S_objLib_OBJ_UNAVAILABLE; return ERROR; }
    if (!have_deadline) { deadline = deadline_for(timeout); have_deadline = true; }
    if (!block_locked(lk, &q->writers, deadline)) { me->err = S_objLib_OBJ_TIMEOUT; return ERROR; }
  }
  // The bytes are copied, so the sender may reuse its buffer as soon as the call returns.
  std::vector<char> m(buf, buf + n);
  // Urgent messages go to the front, so among themselves they are received newest first: with A
  // and B queued, urgent C then D gives D, C, A, B.
  if (priority == MSG_PRI_URGENT) q->msgs.push_front(std::move(m));
  else q->msgs.push_back(std::move(m));
  wake_one_locked(q->readers);
  return OK;
}

int msgQReceive(MSG_Q_ID q, char* buf, unsigned max, int timeout) {
  std::unique_lock<std::mutex> lk(K().mx);
  Tcb* me = current_locked();
  if (!q_ok(q)) { me->err = S_objLib_OBJ_ID_ERROR; return ERROR; }
  check_cancel_locked(lk, me);
  ns_t deadline = kNever;
  bool have_deadline = false;
  for (;;) {
    if (!q_ok(q)) { me->err = S_objLib_OBJ_DELETED; return ERROR; }
    if (!q->msgs.empty()) break;
    if (timeout == NO_WAIT) { me->err = S_objLib_OBJ_UNAVAILABLE; return ERROR; }
    if (!have_deadline) { deadline = deadline_for(timeout); have_deadline = true; }
    if (!block_locked(lk, &q->readers, deadline)) { me->err = S_objLib_OBJ_TIMEOUT; return ERROR; }
  }
  std::vector<char> m = std::move(q->msgs.front());
  q->msgs.pop_front();
  // A message longer than max is cut and its rest is lost, as it has already left the queue: 10
  // bytes received with max 4 returns 4. A result of 0 is a valid empty message, distinct from
  // ERROR.
  size_t n = m.size() < max ? m.size() : max;
  if (n && buf) std::memcpy(buf, m.data(), n);
  // One slot came free, so one blocked sender is enough to wake.
  wake_one_locked(q->writers);
  return (int)n;
}

int msgQNumMsgs(MSG_Q_ID q) {
  std::lock_guard<std::mutex> lk(K().mx);
  if (!q_ok(q)) return ERROR;
  return (int)q->msgs.size();
}

STATUS msgQDelete(MSG_Q_ID q) {
  std::lock_guard<std::mutex> lk(K().mx);
  if (!q_ok(q)) return ERROR;
  q->magic = 0;
  q->msgs.clear();
  // Readers and writers both have to wake, since each must notice the deletion and return an
  // error.
  wake_all_locked(q->readers);
  wake_all_locked(q->writers);
  return OK;
}

WDOG_ID wdCreate() {
  std::lock_guard<std::mutex> lk(K().mx);
  auto* w = new sim_wdog;
  w->generation = K().generation;
  graveyard().push_back(w);
  return w;
}

STATUS wdStart(WDOG_ID wd, int delay, void (*routine)(intptr_t), intptr_t parameter) {
  if (!wd || wd->magic != 0x57444f47 || !routine || delay < 0) return ERROR;
  std::lock_guard<std::mutex> lk(K().mx);
  // Starting a watchdog that is still pending replaces its earlier deadline, routine and
  // parameter.
  if (wd->event) cancel_event_locked(wd->event);
  ns_t when = tick_deadline_locked(delay);
  wd->event = add_event_locked(when, 0, nullptr, [wd, routine, parameter] {
    {
      std::lock_guard<std::mutex> l2(K().mx);
      // Cleared before the routine runs, so a routine that restarts its own watchdog does not have
      // the new event identifier overwritten. The lock is dropped first because wdStart and the
      // other kernel calls take the same non-recursive mutex.
      wd->event = 0;
    }
    routine(parameter);
  });
  return OK;
}

// Cancelling an idle watchdog succeeds and changes nothing.
STATUS wdCancel(WDOG_ID wd) {
  if (!wd || wd->magic != 0x57444f47) return ERROR;
  std::lock_guard<std::mutex> lk(K().mx);
  if (wd->event) cancel_event_locked(wd->event);
  wd->event = 0;
  return OK;
}

STATUS wdDelete(WDOG_ID wd) {
  // Called before the lock is taken, because wdCancel locks K().mx itself and would deadlock
  // otherwise. It also does the handle check, so a second delete returns ERROR.
  if (wdCancel(wd) != OK) return ERROR;
  std::lock_guard<std::mutex> lk(K().mx);
  wd->magic = 0;
  return OK;
}
