// The task environment of the platform code, built on the simulated kernel.
#include "mxp.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kernel_impl.h"
#include "sim/shell.h"
#include "vx_io.h"

using namespace sim;

// Gives platform tasks queues, event bits, timers and trace levels on top of the simulated kernel.
// A post stores a record and raises the queue's bits on its owner; the owner sleeps in XevWait
// until a bit it asked for is set, then takes records with XqWait, which does not block. Timers
// feed the same path by posting a fixed record. The shared tables sit in one registry, read and
// changed under the kernel lock. A second part measures processor load, and tni_panic and
// tni_unpanic suspend and resume the tasks made here.
struct sim_xq {
  uint32_t magic = 0x58515545;
  std::string name;
  int depth;
  XTID owner;
  uint32_t bits;
  std::deque<void*> recs;
};

struct sim_xtmr {
  uint32_t magic = 0x58544d52;
  XQID q;
  void* record;
  // Zero while no kernel timer is attached, so start and abort know whether there is one to
  // cancel.
  timer_id id = 0;
};

namespace {
struct Mxp {
  // Bits sent but not yet consumed, per task; they stay pending when nobody is waiting.
  std::map<XTID, uint32_t> raised;
  std::map<XTID, WaitList> ev_wait;
  std::vector<XQID> queues;        // every queue made, kept for the whole run
  std::vector<XTMRID> timers;
  // An entry's index is its key, so entries are only appended until a reset empties the table.
  struct Spy { std::string name; int level; };
  std::vector<Spy> spies;
  std::vector<XTID> tasks;      // every task XtCreate made
  std::vector<XTID> panicked;   // the ones tni_panic suspended
};
// Built on first use and never destroyed. The reset hook takes the kernel lock itself, so a reset
// must not be started with that lock held.
Mxp& M() {
  static Mxp* m = [] {
    auto* mm = new Mxp;
    sim::add_reset_hook([mm] {
      std::lock_guard<std::mutex> lk(K().mx);
      // Queues are marked dead rather than freed: a handle kept across a reset still points to
      // readable memory, and xq_ok turns it down.
      for (auto* q : mm->queues) q->magic = 0;
      mm->raised.clear();
      mm->ev_wait.clear();
      mm->spies.clear();
      mm->tasks.clear();
      mm->panicked.clear();
    });
    return mm;
  }();
  return *m;
}
bool xq_ok(XQID q) { return q && q->magic == 0x58515545; }

// Call with the kernel lock held. Bits are ORed, so several posts before the owner runs merge into
// one event; a receiver has to drain its queue until XqWait returns null.
void raise_locked(XTID t, uint32_t bits) {
  M().raised[t] |= bits;
  auto it = M().ev_wait.find(t);
  if (it != M().ev_wait.end()) wake_all_locked(it->second);
}

// A spawned task starts with ten arguments, while a platform entry takes one; the first slot
// carries the entry's address and the second its argument.
void task_trampoline(intptr_t entry, intptr_t arg, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t, intptr_t, intptr_t) {
  reinterpret_cast<void (*)(intptr_t)>(entry)(arg);
}
}  // namespace

int mvxCreate() {
  // the platform's target-shell facilities
  sim::shell_add_symbol("tni_panic", tni_panic);
  sim::shell_add_symbol("tni_unpanic", tni_unpanic);
  sim::shell_add_symbol("gg_idle_create", gg_idle_create);
  return 0;
}

// ---- idle measurement ----
// On the target IDLE counts in a loop at the lowest priority and MEAS reads
// its count. Here the tasks are host threads that no priority holds back,
// so a counting IDLE would keep a host core busy: IDLE measures the loop's
// rate once (the maximum), and MEAS takes the idle share from the
// process's own processor time against the time that passed.
namespace {
std::atomic<uint32_t> g_max_kips{0};
std::atomic<int> g_idle_period_s{0};
// Kernel generation in which the two tasks were last started; -1 before the first start.
std::atomic<int> g_idle_generation{-1};

int64_t clock_ns(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void idle_task(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
               intptr_t) {
  // thousands of loop rounds a millisecond of this thread's processor time
  volatile uint32_t x = 0;
  int64_t start = clock_ns(CLOCK_THREAD_CPUTIME_ID), spent = 0;
  uint64_t rounds = 0;
  while ((spent = clock_ns(CLOCK_THREAD_CPUTIME_ID) - start) < 20000000) {
    for (int i = 0; i < 1000; ++i) x = x + 1;
    rounds += 1000;
  }
  // With 40,000,000 rounds in 20 ms this gives 40,000,000 / 20 / 1000 = 2000. The inner test keeps
  // the divisor from being zero.
  g_max_kips = uint32_t(rounds / uint64_t(spent / 1000000 > 0 ? spent / 1000000 : 1) / 1000);
  // Nobody gives this semaphore, so the task stays in existence without using processor time.
  SEM_ID never = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  for (;;)
    if (!never || semTake(never, WAIT_FOREVER) != OK) taskSuspend(0);
}

void meas_task(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
               intptr_t) {
  int64_t cpu = clock_ns(CLOCK_PROCESS_CPUTIME_ID), wall = clock_ns(CLOCK_MONOTONIC);
  for (;;) {
    // The period is read anew each round, so a changed one applies once the current delay has run
    // out.
    taskDelay(sysClkRateGet() * g_idle_period_s.load());
    int64_t cpu2 = clock_ns(CLOCK_PROCESS_CPUTIME_ID), wall2 = clock_ns(CLOCK_MONOTONIC);
    double busy = wall2 > wall ? double(cpu2 - cpu) / double(wall2 - wall) : 1.0;
    // Threads on several host cores can use more processor time than wall time passed. For 2.5 s
    // used in 5 s, busy is 0.5, and a maximum of 2000 is reported as 1000, 50% idle.
    if (busy > 1.0) busy = 1.0;
    if (busy < 0.0) busy = 0.0;
    uint32_t max = g_max_kips.load();
    vx::printf("MEAS: idle %u KIPS of %u KIPS at most (%d%% idle)\n", uint32_t(double(max) * (1.0 - busy)), max,
               int((1.0 - busy) * 100.0 + 0.5));
    cpu = cpu2;
    wall = wall2;
  }
}
}  // namespace

// Returns 1 when the tasks were started, 0 when they already ran and only the period changed, -1
// on failure.
int gg_idle_create(int period_seconds) {
  // a day at most: MEAS waits the period in clock ticks, an int
  constexpr int kMostSeconds = 86400;
  if (period_seconds < 1) period_seconds = 5;
  // 86400 s times the tick rate fits an int up to 24855 ticks a second.
  if (period_seconds > kMostSeconds) {
    vx::printf("gg_idle_create: a period of %d s is longer than a day: %d s\n", period_seconds, kMostSeconds);
    period_seconds = kMostSeconds;
  }
  g_idle_period_s = period_seconds;
  int generation;
  {
    std::lock_guard<std::mutex> lk(K().mx);
    generation = int(K().generation);
  }
  // Both tests are needed: the generation ties the start to the present kernel run, and the name
  // lookup shows that MEAS still exists.
  if (g_idle_generation.load() == generation && taskNameToId(const_cast<char*>("MEAS")) != ERROR) {
    vx::printf("gg_idle_create: IDLE and MEAS run already (every %d s now)\n", period_seconds);
    return 0;
  }
  g_idle_generation = generation;
  if (taskSpawn("IDLE", 255, 0, 8192, idle_task) == ERROR || taskSpawn("MEAS", 254, 0, 8192, meas_task) == ERROR) {
    vx::printf("gg_idle_create: the tasks could not be made\n");
    return -1;
  }
  vx::printf("gg_idle_create: IDLE and MEAS report every %d s\n", period_seconds);
  return 1;
}

int tni_panic() {
  std::vector<XTID> tasks;
  {
    std::lock_guard<std::mutex> lk(K().mx);
    // Working on a copy lets the task calls below run without the kernel lock held.
    tasks = M().tasks;
  }
  XTID self = taskIdSelf();
  int n = 0;
  for (XTID t : tasks) {
    // Tasks already suspended are left out of the panicked list, so tni_unpanic does not resume
    // what someone else stopped.
    if (t == self || taskIdVerify(t) != OK || taskIsSuspended(t)) continue;
    if (taskSuspend(t) != OK) continue;
    std::lock_guard<std::mutex> lk(K().mx);
    M().panicked.push_back(t);
    ++n;
  }
  vx::printf("tni_panic: %d MXP tasks suspended\n", n);
  return n;
}

int tni_unpanic() {
  std::vector<XTID> tasks;
  {
    std::lock_guard<std::mutex> lk(K().mx);
    // The swap empties the list, so a second call resumes nothing and returns 0.
    tasks.swap(M().panicked);
  }
  int n = 0;
  for (XTID t : tasks)
    if (taskIdVerify(t) == OK && taskResume(t) == OK) ++n;
  vx::printf("tni_unpanic: %d MXP tasks resumed\n", n);
  return n;
}

// Returns 0, not ERROR, on failure. The name "rx" becomes the task "tMVX_rx".
XTID XtCreate(const char* name, int priority, int stack, void (*entry)(intptr_t), intptr_t arg) {
  if (!name || !entry) return 0;
  std::string full = std::string("tMVX_") + name;
  int id = taskSpawn(full.c_str(), priority, VX_FP_TASK, stack, task_trampoline,
                     reinterpret_cast<intptr_t>(entry), arg);
  if (id == ERROR) return 0;
  std::lock_guard<std::mutex> lk(K().mx);
  M().tasks.push_back(id);  // an ended one is passed over by tni_panic
  return id;
}

XQID XqCreate(const char* name, int depth, XTID owner, uint32_t bits) {
  if (depth < 1) return nullptr;
  // An owner of 0 means the calling task, which then receives the queue's bits.
  if (!owner) owner = taskIdSelf();
  std::lock_guard<std::mutex> lk(K().mx);
  auto* q = new sim_xq;
  q->name = name ? name : "";
  q->depth = depth;
  q->owner = owner;
  q->bits = bits;
  M().queues.push_back(q);
  return q;
}

XQID XqFind(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lk(K().mx);
  // Among queues of the same name the oldest live one wins.
  for (auto* q : M().queues) if (q->magic == 0x58515545 && q->name == name) return q;
  return nullptr;
}

int XqPost(XQID q, void* rec) {
  std::lock_guard<std::mutex> lk(K().mx);
  // At depth 2 a third post returns -1, stores nothing and raises no bits.
  if (!xq_ok(q) || (int)q->recs.size() >= q->depth) return -1;
  q->recs.push_back(rec);
  raise_locked(q->owner, q->bits);
  return 0;
}

void* XqWait(XQID q) {
  std::lock_guard<std::mutex> lk(K().mx);
  if (!xq_ok(q) || q->recs.empty()) return nullptr;
  void* r = q->recs.front();
  q->recs.pop_front();
  return r;
}

int XqInquiry(XQID q) {
  std::lock_guard<std::mutex> lk(K().mx);
  if (!xq_ok(q)) return -1;
  return (int)q->recs.size();
}

// A negative timeout waits without limit, 0 only polls, and a positive one counts clock ticks.
// Returns 0 when no wanted bit came in time.
uint32_t XevWait(uint32_t mask, int timeout) {
  std::unique_lock<std::mutex> lk(K().mx);
  XTID me = current_locked()->id;
  // Fixed once before the loop, so wakeups for bits outside the mask do not lengthen the wait.
  ns_t deadline = timeout < 0 ? kNever : tick_deadline_locked(timeout);
  for (;;) {
    uint32_t got = M().raised[me] & mask;
    // Only the returned bits are consumed: with 0x5 raised and mask 0x3, the result is 0x1 and 0x4
    // stays pending.
    if (got) { M().raised[me] &= ~got; return got; }
    if (timeout == 0) return 0;
    if (!block_locked(lk, &M().ev_wait[me], deadline)) return 0;
  }
}

void XevSend(XTID task, uint32_t bits) {
  std::lock_guard<std::mutex> lk(K().mx);
  raise_locked(task, bits);
}

XTMRID XtmrCreate(XQID q, void* record) {
  if (!q) return nullptr;
  auto* t = new sim_xtmr;
  {
    std::lock_guard<std::mutex> lk(K().mx);
    M().timers.push_back(t);
  }
  t->q = q;
  t->record = record;
  return t;
}

int XtmrStart(XTMRID t, uint32_t delay_ms, uint32_t period_ms) {
  if (!t || t->magic != 0x58544d52) return -1;
  if (t->id) timer_cancel(t->id);
  XQID q = t->q;
  void* rec = t->record;
  // The callback holds copies of queue and record, so it does not touch the timer object. Its
  // post's result is dropped: an expiry on a full or dead queue is lost.
  t->id = timer_start((ns_t)delay_ms * kMs, (ns_t)period_ms * kMs, [q, rec] { XqPost(q, rec); });
  return 0;
}

int XtmrAbort(XTMRID t) {
  if (!t || t->magic != 0x58544d52) return -1;
  if (t->id) timer_cancel(t->id);
  t->id = 0;
  return 0;
}

// The object stays allocated with its magic cleared, so later calls with the same handle return
// -1.
int XtmrDelete(XTMRID t) {
  if (XtmrAbort(t) != 0) return -1;
  t->magic = 0;
  return 0;
}

// Adding a known name changes its level and returns the same key; a null name gets a new entry
// each time.
int gg_spy_table_add_entry(const char* name, int level) {
  std::lock_guard<std::mutex> lk(K().mx);
  auto& s = M().spies;
  for (size_t i = 0; i < s.size(); ++i)
    if (name && s[i].name == name) { s[i].level = level; return (int)i; }
  s.push_back({name ? name : "", level});
  return (int)s.size() - 1;
}

int XspySetLevel(int key, int level) {
  std::lock_guard<std::mutex> lk(K().mx);
  if (key < 0 || key >= (int)M().spies.size()) return -1;
  M().spies[(size_t)key].level = level;
  return 0;
}

int XspyGetLevel(int key) {
  std::lock_guard<std::mutex> lk(K().mx);
  if (key < 0 || key >= (int)M().spies.size()) return -1;
  return M().spies[(size_t)key].level;
}

int XspyFind(const char* name) {
  if (!name) return -1;
  std::lock_guard<std::mutex> lk(K().mx);
  for (size_t i = 0; i < M().spies.size(); ++i) if (M().spies[i].name == name) return (int)i;
  return -1;
}

const char* XspyName(int key) {
  std::lock_guard<std::mutex> lk(K().mx);
  if (key < 0 || key >= (int)M().spies.size()) return nullptr;
  return M().spies[(size_t)key].name.c_str();
}

void XspyV(int key, int level, const char* fmt, va_list ap) {
  if (!fmt) return;
  int threshold = XspyGetLevel(key);
  // With a threshold of 3, level 2 is dropped and level 3 printed. An unknown key reads as -1, so
  // it prints nothing, and a negative stored level silences its entry.
  if (threshold < 0 || level < threshold) return;
  vx::vprintf(fmt, ap);
}

void Xspy(int key, int level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  XspyV(key, level, fmt, ap);
  va_end(ap);
}

int gg_add_cmd(const char* name, XCmdFn fn, const char* help) {
  return sim::shell_add_command(name, fn, help);
}

void XdbgPutS(const char* text) {
  if (text) vx::fputs_console(text);
}

int Xsprintf(char* buffer, const char* fmt, ...) {
  if (!buffer || !fmt) return -1;
  va_list ap;
  va_start(ap, fmt);
  // the caller's buffer has no stated size; the debug shell's lines are bounded
  int n = std::vsnprintf(buffer, 1024, fmt, ap);
  va_end(ap);
  return n;
}

// The text goes out as it stands, so percent signs in it are not taken as formats.
void Xspy_p(int key, int level, const char* text) {
  if (!text) return;
  int threshold = XspyGetLevel(key);
  if (threshold < 0 || level < threshold) return;
  vx::fputs_console(text);
}
