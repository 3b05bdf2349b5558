// Control of the simulated target from outside the firmware: the one clock
// (real time for a person, manual for tests), waiting for the tasks to settle,
// timers run in interrupt context, console capture and the kernel's reset.
// Tests, the board model and the boot code use it; the firmware does not.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "target/boot.h"  // add_reset_hook

namespace sim {

using ns_t = uint64_t;
constexpr ns_t kNever = ~ns_t(0);
constexpr ns_t kMs = 1000000ull;

// ---- the clock ----
// Nanoseconds since power-on. In real mode it follows the host's monotonic
// clock; in manual mode it moves only through advance().
ns_t now_ns();
inline uint64_t now_ms() { return now_ns() / kMs; }
void clock_set_manual(bool manual);
bool clock_is_manual();
// Manual mode: moves the clock to now + delta, running every wait and timer
// that falls due on the way in order, and returns once the tasks have settled.
void advance_ns(ns_t delta);
inline void advance_ms(uint64_t ms) { advance_ns(ms * kMs); }
// Waits (in real time) until every task is blocked in a kernel primitive,
// suspended or gone; gives up after max_real_ms and returns false then. The
// default is long: a manual clock moved on while a task still computes (a
// flash format under a loaded host takes seconds) would shift every later
// event of the test.
bool settle(int max_real_ms = 60000);
// Whether settle also waits, after the firmware last sent to a peer over the
// network, `grace_ms` of real time for the peer's answer before it calls the
// tasks quiet (0, the default: it does not). A program whose clock a script
// moves sets it, so that a loopback peer's answer comes at the same moment
// of the simulated clock in every run.
void settle_wait_for_peers(int grace_ms);

// ---- interrupt-context timers ----
// fn runs with the interrupt lock held, first after `delay`, then every
// `period` (0 = once), keeping its phase. Must not block.
using timer_id = uint64_t;
timer_id timer_start(ns_t delay, ns_t period, std::function<void()> fn);
void timer_cancel(timer_id id);

// ---- console ----
// Every byte the firmware prints reaches each hook, in order.
using console_hook = std::function<void(const char* data, size_t n)>;
int console_add_hook(console_hook hook);
void console_remove_hook(int handle);
// Whether console text is also written to the host's standard output.
void console_set_echo(bool echo);

// Collects the console output while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  std::string text() const;
  void clear();
 private:
  int handle_;
  struct State;
  State* st_;
};

// ---- kernel life cycle ----
// Stops every task (each unwinds at its next kernel call) and forgets every
// kernel object; the clock goes back to 0 at the next power-on. Used by the
// board's reset and by test fixtures between tests.
void kernel_reset();
// Waits (in real time) until the task has ended (its entry returned, or it
// was deleted); true at once for an id that is not a live task, false after
// max_real_ms. The clock does not move meanwhile: in manual mode, a task
// that waits on it must be let run with advance first.
bool task_join(int tid, int max_real_ms = 10000);
// Number of live tasks (for tests).
int task_count();
// Names of the live tasks.
std::vector<std::string> task_names();
// Marks the task as having taken an exception: it is suspended at its next
// kernel call and the exception hooks run with its id.
void raise_exception(int tid);

// ---- blocking host calls ----
// Waits until one of the host descriptors is ready (as poll(2)) or the
// deadline on the simulated clock passes; a cancellation point of the
// calling task. Returns the number of ready descriptors, 0 on time-out, -1 on error.
struct PollFd { int fd; short events; short revents; };
int poll_wait(PollFd* fds, int n, ns_t deadline);

// ---- the network guard ----
// Whether the telephone runs in a network namespace a test made for it; only
// then may traffic leave 127.0.0.0/8.
void net_set_sandboxed(bool in_namespace);
bool net_destination_allowed(uint32_t addr_host_order);

}  // namespace sim

namespace sim {
// ---- the target as a whole ----
// The folder that holds the telephone's persistent state (flash image,
// /configs volume, warm RAM); "state" under the working folder by default.
void set_state_dir(const std::string& dir);
std::string state_dir();
// Starts the kernel's own tasks (deferred log, stand-in system tasks); the
// boot code calls it once per power-on, after kernel_reset() when rebooting.
void kernel_start_services();
}  // namespace sim
