// The task environment of the platform code, built on the simulated kernel.
#include "mxp.h"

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
  timer_id id = 0;
};

namespace {
struct Mxp {
  std::map<XTID, uint32_t> raised;
  std::map<XTID, WaitList> ev_wait;
  std::vector<XQID> queues;        // every queue made, kept for the whole run
  std::vector<XTMRID> timers;
  struct Spy { std::string name; int level; };
  std::vector<Spy> spies;
  std::vector<XTID> tasks;      // every task XtCreate made
  std::vector<XTID> panicked;   // the ones tni_panic suspended
};
Mxp& M() {
  static Mxp* m = [] {
    auto* mm = new Mxp;
    sim::add_reset_hook([mm] {
      std::lock_guard<std::mutex> lk(K().mx);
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

void raise_locked(XTID t, uint32_t bits) {
  M().raised[t] |= bits;
  auto it = M().ev_wait.find(t);
  if (it != M().ev_wait.end()) wake_all_locked(it->second);
}

void task_trampoline(intptr_t entry, intptr_t arg, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                     intptr_t, intptr_t, intptr_t) {
  reinterpret_cast<void (*)(intptr_t)>(entry)(arg);
}
}  // namespace

int mvxCreate() {
  // the platform's target-shell facilities
  sim::shell_add_symbol("tni_panic", tni_panic);
  sim::shell_add_symbol("tni_unpanic", tni_unpanic);
  return 0;
}

int tni_panic() {
  std::vector<XTID> tasks;
  {
    std::lock_guard<std::mutex> lk(K().mx);
    tasks = M().tasks;
  }
  XTID self = taskIdSelf();
  int n = 0;
  for (XTID t : tasks) {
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
    tasks.swap(M().panicked);
  }
  int n = 0;
  for (XTID t : tasks)
    if (taskIdVerify(t) == OK && taskResume(t) == OK) ++n;
  vx::printf("tni_unpanic: %d MXP tasks resumed\n", n);
  return n;
}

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
  for (auto* q : M().queues) if (q->magic == 0x58515545 && q->name == name) return q;
  return nullptr;
}

int XqPost(XQID q, void* rec) {
  std::lock_guard<std::mutex> lk(K().mx);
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

uint32_t XevWait(uint32_t mask, int timeout) {
  std::unique_lock<std::mutex> lk(K().mx);
  XTID me = current_locked()->id;
  ns_t deadline = timeout < 0 ? kNever : tick_deadline_locked(timeout);
  for (;;) {
    uint32_t got = M().raised[me] & mask;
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
  t->id = timer_start((ns_t)delay_ms * kMs, (ns_t)period_ms * kMs, [q, rec] { XqPost(q, rec); });
  return 0;
}

int XtmrAbort(XTMRID t) {
  if (!t || t->magic != 0x58544d52) return -1;
  if (t->id) timer_cancel(t->id);
  t->id = 0;
  return 0;
}

int XtmrDelete(XTMRID t) {
  if (XtmrAbort(t) != 0) return -1;
  t->magic = 0;
  return 0;
}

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

void Xspy_p(int key, int level, const char* text) {
  if (!text) return;
  int threshold = XspyGetLevel(key);
  if (threshold < 0 || level < threshold) return;
  vx::fputs_console(text);
}
