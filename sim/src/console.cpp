// The one console writer: every print of the firmware (vx::printf, logMsg,
// the task environment's debug output) passes through here, reaches the
// registered hooks in order and, unless turned off, the host's standard output.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "kernel_impl.h"
#include "vx_io.h"

namespace sim {
namespace {
struct Console {
  std::recursive_mutex mx;
  std::map<int, console_hook> hooks;
  int next = 1;
  bool echo = true;
};
Console& C() {
  static Console* c = new Console;
  return *c;
}
}  // namespace

int console_add_hook(console_hook hook) {
  std::lock_guard<std::recursive_mutex> lk(C().mx);
  int h = C().next++;
  C().hooks[h] = std::move(hook);
  return h;
}

void console_remove_hook(int handle) {
  std::lock_guard<std::recursive_mutex> lk(C().mx);
  C().hooks.erase(handle);
}

void console_set_echo(bool echo) {
  std::lock_guard<std::recursive_mutex> lk(C().mx);
  C().echo = echo;
}

struct ConsoleCapture::State {
  std::mutex mx;
  std::string text;
};

ConsoleCapture::ConsoleCapture() : st_(new State) {
  State* st = st_;
  handle_ = console_add_hook([st](const char* d, size_t n) {
    std::lock_guard<std::mutex> lk(st->mx);
    st->text.append(d, n);
  });
}

ConsoleCapture::~ConsoleCapture() {
  console_remove_hook(handle_);
  delete st_;
}

std::string ConsoleCapture::text() const {
  std::lock_guard<std::mutex> lk(st_->mx);
  return st_->text;
}

void ConsoleCapture::clear() {
  std::lock_guard<std::mutex> lk(st_->mx);
  st_->text.clear();
}

}  // namespace sim

namespace vx {

int write_console(const char* data, size_t n) {
  auto& c = sim::C();
  std::lock_guard<std::recursive_mutex> lk(c.mx);
  if (c.echo) {
    size_t off = 0;
    while (off < n) {
      ssize_t w = ::write(1, data + off, n - off);
      if (w <= 0) { if (errno == EINTR) continue; break; }
      off += (size_t)w;
    }
  }
  for (auto& [h, fn] : c.hooks) fn(data, n);
  return (int)n;
}

int vprintf(const char* fmt, va_list ap) {
  char small[512];
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) { va_end(ap2); return n; }
  if ((size_t)n < sizeof small) {
    write_console(small, (size_t)n);
  } else {
    std::string big((size_t)n + 1, '\0');
    std::vsnprintf(&big[0], big.size(), fmt, ap2);
    write_console(big.data(), (size_t)n);
  }
  va_end(ap2);
  return n;
}

int printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vprintf(fmt, ap);
  va_end(ap);
  return n;
}

int puts(const char* text) {
  if (!text) text = "(null)";
  std::string s(text);
  s += '\n';
  return write_console(s.data(), s.size());
}

int fputs_console(const char* text) {
  if (!text) return -1;
  return write_console(text, std::strlen(text));
}

const char* strerror(int err) {
  switch (err) {
    case S_objLib_OBJ_ID_ERROR: return "S_objLib_OBJ_ID_ERROR";
    case S_objLib_OBJ_UNAVAILABLE: return "S_objLib_OBJ_UNAVAILABLE";
    case S_objLib_OBJ_DELETED: return "S_objLib_OBJ_DELETED";
    case S_objLib_OBJ_TIMEOUT: return "S_objLib_OBJ_TIMEOUT";
    case S_msgQLib_INVALID_MSG_LENGTH: return "S_msgQLib_INVALID_MSG_LENGTH";
    default: break;
  }
  static thread_local char buf[128];
  const char* s = strerror_r(err, buf, sizeof buf);
  return s;
}

void perror(const char* prefix) {
  int e = errnoGet();
  if (prefix && *prefix) printf("%s: %s\n", prefix, strerror(e));
  else printf("%s\n", strerror(e));
}

}  // namespace vx

// ---------------------------------------------------------------- logMsg
// Formatted at the call and printed by the task "tLogTask", as the target's
// deferred log does; before that task exists the line is printed at once.
// Lines keep their order: a task waits for room in the log queue; an
// interrupt routine (and the log task itself, or any task while the log
// task is suspended) cannot wait, so its line is dropped when the queue is
// full and counted, and the log task says how many were dropped once it has
// printed what was queued.
namespace {
MSG_Q_ID g_log_q = nullptr;
uint64_t g_log_gen = 0;
TASK_ID g_log_tid = 0;
std::atomic<uint64_t> g_log_dropped{0};

void log_task(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
              intptr_t, intptr_t) {
  char buf[512];
  for (;;) {
    int n = msgQReceive(g_log_q, buf, sizeof buf, WAIT_FOREVER);
    if (n > 0) vx::write_console(buf, (size_t)n);
    if (msgQNumMsgs(g_log_q) == 0) {
      uint64_t lost = g_log_dropped.exchange(0);
      if (lost) vx::printf("logMsg: %llu lines dropped (log queue full)\n", (unsigned long long)lost);
    }
  }
}
}  // namespace

namespace sim {
// Creates the kernel's own service tasks: the deferred log and the stand-ins
// whose priorities the board start-up adjusts by name.
static void idle_task(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                      intptr_t, intptr_t, intptr_t) {
  for (;;) taskSuspend(0);
}

void kernel_start_services() {
  g_log_q = msgQCreate(50, 512, MSG_Q_FIFO);
  g_log_gen = K().generation;
  g_log_dropped = 0;
  g_log_tid = taskSpawn("tLogTask", 0, 0, 8192, log_task);
  taskSpawn("tNetTask", 50, 0, 8192, idle_task);
  taskSpawn("tShell", 1, 0, 8192, idle_task);
}
}  // namespace sim

int logMsg(const char* fmt, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
           intptr_t a6) {
  if (!fmt) return ERROR;
  char buf[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  int n = std::snprintf(buf, sizeof buf, fmt, a1, a2, a3, a4, a5, a6);
#pragma GCC diagnostic pop
  if (n < 0) return ERROR;
  if ((size_t)n >= sizeof buf) n = sizeof buf - 1;
  MSG_Q_ID q = nullptr;
  TASK_ID log_tid = 0;
  {
    std::lock_guard<std::mutex> lk(sim::K().mx);
    if (g_log_q && g_log_gen == sim::K().generation) {
      q = g_log_q;
      log_tid = g_log_tid;
    }
  }
  if (!q) {
    vx::write_console(buf, (size_t)n);
    return n;
  }
  // a log task that is gone or suspended would never make room
  bool may_wait = !sim::in_interrupt_context() && taskIdSelf() != log_tid && taskIdVerify(log_tid) == OK &&
                  !taskIsSuspended(log_tid);
  if (msgQSend(q, buf, (unsigned)n, may_wait ? WAIT_FOREVER : NO_WAIT, MSG_PRI_NORMAL) != OK) {
    ++g_log_dropped;
    return ERROR;
  }
  return n;
}

void tt(TASK_ID tid) {
  const char* name = taskName(tid);
  if (!name) { vx::printf("tt: task 0x%x not found\n", (unsigned)tid); return; }
  vx::printf("%-12s 0x%08x\n", name, (unsigned)tid);
  vx::printf("  (simulated target: no call stack is kept for host threads)\n");
}
