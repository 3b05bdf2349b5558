// The board's resets: a reset stops every task, keeps the flash, the warm
// RAM, the physical inputs and the capture lists, and starts the firmware
// again; the telephone program starts itself afresh instead (re-execution),
// carrying the warm RAM and the reset record across in a file. Also what a
// test waits for a reset with.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <thread>

#include "board_impl.h"
#include "sim/boot.h"
#include "kernel_impl.h"
#include "vx_io.h"
#include "vxworks.h"

namespace sim {
namespace board {

static void load_warm_file(State& s);

void on_kernel_reset() {
  State& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  bool cold = !s.warm;
  ++s.generation;
  s.latch = 0;
  s.dir = ~0ull;
  s.en = 0;
  s.driven.fill(-1);
  s.toggles.fill(0);
  s.plain.clear();
  for (auto& t : s.timers) t = Timer{};
  for (auto& l : s.ints) l = IntLine{};
  s.wd_armed = false;
  s.wd_fired = false;
  s.wd_check = 0;
  s.wd_last = 0;
  keypad_reset_locked(s, cold);
  if (cold) {
    s.input = 1ull | (0x7Full << kRowGpio0);
    for (auto& h : s.history) h.clear();
    s.wd_bound_ms = 1600;
    s.wd_enabled = true;
    s.eth_status = 0x80 | 0x40 | 0x20;
    s.frames.clear();
    s.resets.clear();
    s.entry = nullptr;
    s.restart = true;
    s.resetting = false;
    std::fill(std::begin(s.warm_ram), std::end(s.warm_ram), 0);
  }
}
// ---------------------------------------------------------------- resets

// What a fresh start of the program carries over from the reset before it:
// the warm RAM, then the number of resets and the last one's mode and reason.
static std::vector<std::string>& reexec_args() {
  static auto* v = new std::vector<std::string>;
  return *v;
}

static std::string warm_file() { return state_dir() + "/board_warm.bin"; }

// Once per program, at the first look at the warm RAM or the resets (the
// state folder is set by then).
void load_warm_file_once(State& s) {
  static std::once_flag once;
  std::call_once(once, [&s] { load_warm_file(s); });
}

static void load_warm_file(State& s) {
  std::ifstream in(warm_file(), std::ios::binary);
  if (!in) return;
  in.read(reinterpret_cast<char*>(s.warm_ram), WARM_RAM_SIZE);
  int count = 0, mode = 0;
  std::string reason;
  in >> count >> mode;
  in.get();
  std::getline(in, reason);
  for (int i = 0; i < count && i < 1000; ++i) s.resets.push_back(ResetRecord{mode, reason, 0});
  in.close();
  std::remove(warm_file().c_str());
}

static void save_warm_file(const State& s) {
  std::ofstream out(warm_file(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(s.warm_ram), WARM_RAM_SIZE);
  const ResetRecord& last = s.resets.back();
  out << s.resets.size() << " " << last.mode << " " << last.reason << "\n";
}

// Starts the program afresh; returns only when that failed.
static void reexec_locked(State& s) {
  std::vector<std::string>& args = reexec_args();
  if (args.empty()) return;
  save_warm_file(s);
  // only the output streams: flushing every stream would wait for the lock
  // of standard input, which the console holds while it waits for a line,
  // and a reset from a task (a supervisor's reboot) would hang
  std::fflush(stdout);
  std::fflush(stderr);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  std::fprintf(stderr, "[sim] board: cannot start the program again; restarting in place\n");
}

enum class Ctx { Interrupt, Task, Host };

static Ctx context() {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.mx);
  if (k.in_interrupt && k.int_lock.count > 0 && k.int_lock.owner == std::this_thread::get_id())
    return Ctx::Interrupt;
  return current_locked()->external ? Ctx::Host : Ctx::Task;
}

// A task that resets the board may hold the interrupt or task lock; the
// tasks it stops must be able to reach their next kernel call.
static void release_my_locks() {
  Kernel& k = K();
  std::lock_guard<std::mutex> lk(k.mx);
  auto me = std::this_thread::get_id();
  for (RecLock* l : {&k.int_lock, &k.task_lock}) {
    if (l->count > 0 && l->owner == me) {
      l->count = 0;
      l->owner = std::thread::id();
      l->cv.notify_all();
    }
  }
}

static void root_task(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                      intptr_t, intptr_t) {
  std::function<void()> entry;
  {
    std::lock_guard<std::mutex> lk(S().mx);
    entry = S().entry;
  }
  kernel_start_services();
  if (entry) entry();
  else run_firmware_entry();
}

void spawn_root_task() { taskSpawn("tRootTask", 0, 0, 65536, root_task); }

struct Deferred { int mode; std::string reason; };

// Signalled at the end of every reset, for those who wait for one.
struct ResetDone {
  std::mutex mx;
  std::condition_variable cv;
};
static ResetDone& reset_done() {
  static auto* d = new ResetDone;
  return *d;
}

static void reset_task(intptr_t p, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                       intptr_t, intptr_t) {
  std::unique_ptr<Deferred> d(reinterpret_cast<Deferred*>(p));
  int mode = d->mode;
  std::string reason = d->reason;
  d.reset();
  sim::board_reset(mode, reason.c_str());
}

static const char* default_reason(int mode) {
  switch (mode) {
    case kResetSoftware: return "software reset (mode 1)";
    case kResetSoftware2: return "software reset (mode 2)";
    case kResetWatchdog: return "external watchdog";
    case kResetConsole: return "reset from the console";
    default: return "reset";
  }
}

}  // namespace board
using namespace board;

void board_reset(int mode, const char* reason) {
  std::string why = reason && *reason ? reason : default_reason(mode);
  Ctx c = context();
  if (c == Ctx::Interrupt) {
    // the handler must not block: the reset runs in a task of its own
    auto* d = new Deferred{mode, why};
    if (taskSpawn("tBoardReset", 0, 0, 16384, reset_task, reinterpret_cast<intptr_t>(d)) == ERROR)
      delete d;
    return;
  }
  State& s = S();
  bool busy;
  {
    std::lock_guard<std::mutex> lk(s.mx);
    busy = s.resetting;
    if (!busy) {
      s.resetting = true;
      s.warm = true;
      s.resets.push_back(ResetRecord{mode, why, now_ns()});
    }
  }
  if (busy) {
    // another reset is under way; it stops this task too
    if (c == Ctx::Task)
      for (;;) taskDelay(1000);
    return;
  }
  vx::printf("[board] reset: %s\n", why.c_str());
  {
    std::lock_guard<std::mutex> lk(s.mx);
    if (!s.entry && s.restart) reexec_locked(s);
  }
  release_my_locks();
  kernel_reset();
  bool restart;
  {
    std::lock_guard<std::mutex> lk(s.mx);
    s.warm = false;
    s.resetting = false;
    restart = s.restart;
  }
  if (restart) spawn_root_task();
  { std::lock_guard<std::mutex> lk(reset_done().mx); }  // a waiter is either waiting or will see it
  reset_done().cv.notify_all();
  if (c == Ctx::Task) taskDelete(taskIdSelf());  // ends the caller with the rest
}

bool board_wait_reset(int resets_before, uint64_t max_ms) {
  State& s = S();
  auto done = [&] {
    std::lock_guard<std::mutex> lk(s.mx);
    return (int)s.resets.size() > resets_before && !s.resetting;
  };
  if (clock_is_manual()) {
    // the steps before the reset may wait on the clock: move it a
    // millisecond at a time, letting the tasks settle at each
    for (uint64_t ms = 0;; ++ms) {
      settle();
      if (done()) return settle();
      if (ms >= max_ms) return false;
      advance_ms(1);
    }
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
  std::unique_lock<std::mutex> lk(reset_done().mx);
  while (!done()) {
    if (reset_done().cv.wait_until(lk, until) == std::cv_status::timeout && !done()) return false;
  }
  lk.unlock();
  return settle();
}

int board_reset_count() {
  load_warm_file_once(S());
  std::lock_guard<std::mutex> lk(S().mx);
  return (int)S().resets.size();
}

ResetRecord board_last_reset() {
  load_warm_file_once(S());
  std::lock_guard<std::mutex> lk(S().mx);
  return S().resets.empty() ? ResetRecord{0, "", 0} : S().resets.back();
}

std::vector<ResetRecord> board_resets() {
  load_warm_file_once(S());
  std::lock_guard<std::mutex> lk(S().mx);
  return S().resets;
}

void board_set_entry(std::function<void()> entry) {
  std::lock_guard<std::mutex> lk(S().mx);
  S().entry = std::move(entry);
}

void board_set_reexec(int argc, char** argv) {
  std::vector<std::string> v;
  for (int i = 0; i < argc && argv && argv[i]; ++i) v.push_back(argv[i]);
  reexec_args() = v;
}

void board_set_restart(bool restart) {
  std::lock_guard<std::mutex> lk(S().mx);
  S().restart = restart;
}
void power_on_in_task() { spawn_root_task(); }

static std::atomic<bool> g_power_on_deferred{false};
void power_on_at_first_advance() { g_power_on_deferred = true; }
void power_on_if_deferred() {
  if (g_power_on_deferred.exchange(false)) spawn_root_task();
}
}  // namespace sim
