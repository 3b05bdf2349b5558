// The board model: GPIO with its line history, the register space, the two
// 16-bit timers and their interrupt lines, the external watchdog, the raw
// Ethernet capture, the warm RAM and the board reset. The keypad block and
// the matrix are in board_keypad.cpp, the console commands in board_console.cpp.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "board_impl.h"
#include "dsp_model_impl.h"
#include "kernel_impl.h"
#include "net_iface.h"
#include "sim/boot.h"
#include "vx_io.h"
#include "vxworks.h"

namespace sim {
namespace board {

static void on_kernel_reset();

static void load_warm_file(State& s);
static void load_warm_file_once(State& s);

State& S() {
  static State* s = [] {
    auto* st = new State;
    add_reset_hook(on_kernel_reset);
    return st;
  }();
  static bool console = [] {
    board_console_init();
    return true;
  }();
  (void)console;
  return *s;
}

static bool line_ok(int line) { return line >= 0 && line < GPIO_LINES; }

static int driven_locked(const State& s, int line) {
  uint64_t bit = 1ull << line;
  if ((s.en & bit) && !(s.dir & bit)) return (int)((s.latch >> line) & 1);
  return -1;
}

static int pin_level_locked(State& s, int line) {
  int d = driven_locked(s, line);
  if (d >= 0) return d;
  if (line >= kColGpio0 && line < kColGpio0 + KEY_COLUMNS) return column_level_locked(s, line - kColGpio0);
  return (int)((s.input >> line) & 1);
}

static void watchdog_check(uint64_t gen);

static void watchdog_edge_locked(State& s, ns_t now) {
  s.wd_last = now;
  if (!s.wd_armed && !s.wd_fired && s.wd_enabled) {
    s.wd_armed = true;
    uint64_t gen = s.generation;
    s.wd_check = timer_start(100 * kMs, 100 * kMs, [gen] { watchdog_check(gen); });
  }
}

void gpio_update_locked(State& s, uint64_t latch, uint64_t dir, uint64_t en, std::vector<Edge>& out) {
  uint64_t changed = (s.latch ^ latch) | (s.dir ^ dir) | (s.en ^ en);
  s.latch = latch;
  s.dir = dir;
  s.en = en;
  if (!changed) return;
  ns_t now = now_ns();
  for (uint64_t rest = changed; rest; rest &= rest - 1) {
    int line = __builtin_ctzll(rest);
    int lv = driven_locked(s, line);
    if (lv < 0 || lv == s.driven[(size_t)line]) continue;
    bool toggle = s.driven[(size_t)line] >= 0;
    if (toggle) ++s.toggles[(size_t)line];
    s.driven[(size_t)line] = lv;
    auto& h = s.history[(size_t)line];
    h.push_back(GpioEdge{now, lv});
    if (h.size() > (size_t)kHistoryMax) h.pop_front();
    if (line == kWatchdogLine && toggle) watchdog_edge_locked(s, now);
    out.push_back(Edge{line, lv});
  }
}

void report_edges(const std::vector<Edge>& edges) {
  if (edges.empty()) return;
  std::shared_ptr<const HookList> hooks;
  {
    std::lock_guard<std::mutex> lk(S().mx);
    hooks = S().hooks;
  }
  for (auto& e : edges)
    for (auto& h : *hooks) h.fn(e.line, e.level);
}

// ------------------------------------------------------------ the watchdog

static void watchdog_check(uint64_t gen) {
  State& s = S();
  uint32_t bound = 0;
  {
    std::lock_guard<std::mutex> lk(s.mx);
    if (gen != s.generation || !s.wd_armed || s.wd_fired || !s.wd_enabled) return;
    ns_t now = now_ns();
    if (now - s.wd_last <= (ns_t)s.wd_bound_ms * kMs) return;
    s.wd_fired = true;
    s.wd_armed = false;
    if (s.wd_check) timer_cancel(s.wd_check);
    s.wd_check = 0;
    bound = s.wd_bound_ms;
  }
  char why[96];
  std::snprintf(why, sizeof why, "external watchdog: GPIO 51 did not toggle for more than %u ms", bound);
  board_reset(kResetWatchdog, why);
}

// ----------------------------------------------------------- kernel reset

static void on_kernel_reset() {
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
static void load_warm_file_once(State& s) {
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
  std::fflush(nullptr);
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
  if (restart) taskSpawn("tRootTask", 0, 0, 65536, root_task);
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

uint8_t* warm_ram() {
  load_warm_file_once(S());
  return S().warm_ram;
}

// ------------------------------------------------------------- GPIO, sim side

void gpio_set_input(int line, int level) {
  if (!line_ok(line)) return;
  std::lock_guard<std::mutex> lk(S().mx);
  if (level) S().input |= 1ull << line;
  else S().input &= ~(1ull << line);
}

int gpio_level(int line) {
  if (!line_ok(line)) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  return pin_level_locked(S(), line);
}

bool gpio_is_output(int line) {
  if (!line_ok(line)) return false;
  std::lock_guard<std::mutex> lk(S().mx);
  return driven_locked(S(), line) >= 0;
}

bool gpio_is_gpio(int line) {
  if (!line_ok(line)) return false;
  std::lock_guard<std::mutex> lk(S().mx);
  return (S().en >> line) & 1;
}

std::vector<GpioEdge> gpio_history(int line) {
  if (!line_ok(line)) return {};
  std::lock_guard<std::mutex> lk(S().mx);
  auto& h = S().history[(size_t)line];
  return std::vector<GpioEdge>(h.begin(), h.end());
}

uint64_t gpio_toggles(int line) {
  if (!line_ok(line)) return 0;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().toggles[(size_t)line];
}

void gpio_clear_history(int line) {
  std::lock_guard<std::mutex> lk(S().mx);
  if (line < 0) {
    for (auto& h : S().history) h.clear();
  } else if (line_ok(line)) {
    S().history[(size_t)line].clear();
  }
}

int gpio_add_output_hook(std::function<void(int, int)> fn) {
  if (!fn) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  auto next = std::make_shared<HookList>(*S().hooks);
  int h = S().next_hook++;
  next->push_back(Hook{h, std::move(fn)});
  S().hooks = next;
  return h;
}

void gpio_remove_output_hook(int handle) {
  std::lock_guard<std::mutex> lk(S().mx);
  auto next = std::make_shared<HookList>();
  for (auto& h : *S().hooks) if (h.handle != handle) next->push_back(h);
  S().hooks = next;
}

void hook_off() { gpio_set_input(kHookLine, 0); }
void hook_on() { gpio_set_input(kHookLine, 1); }
bool hook_is_off() { return gpio_level(kHookLine) == 0; }

void wheel_set_phase(int phase) {
  std::lock_guard<std::mutex> lk(S().mx);
  uint64_t& in = S().input;
  in &= ~((1ull << kWheelLineA) | (1ull << kWheelLineB));
  if (phase & 1) in |= 1ull << kWheelLineA;
  if (phase & 2) in |= 1ull << kWheelLineB;
}

int wheel_phase() {
  std::lock_guard<std::mutex> lk(S().mx);
  return (int)(((S().input >> kWheelLineB) & 1) << 1 | ((S().input >> kWheelLineA) & 1));
}

void wheel_turn(int detents, uint32_t ms_per_phase) {
  static const int kUp[4] = {1, 3, 2, 0};
  static const int kDown[4] = {2, 3, 1, 0};
  const int* seq = detents >= 0 ? kUp : kDown;
  int n = detents >= 0 ? detents : -detents;
  if (ms_per_phase == 0) ms_per_phase = 1;
  uint64_t gen;
  {
    std::lock_guard<std::mutex> lk(S().mx);
    gen = S().generation;
  }
  for (int i = 0; i < n * 4; ++i) {
    int phase = seq[i % 4];
    timer_start((ns_t)(i + 1) * ms_per_phase * kMs, 0, [phase, gen] {
      {
        std::lock_guard<std::mutex> lk(S().mx);
        if (gen != S().generation) return;
      }
      wheel_set_phase(phase);
    });
  }
}

bool timer_is_running(int timer) {
  if (timer < 0 || timer > 1) return false;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().timers[timer].running;
}

uint32_t timer_period_us(int timer) {
  if (timer < 0 || timer > 1) return 0;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().timers[timer].period_us;
}

bool int_line_enabled(int line) {
  if (line < 0 || line >= INT_LINES) return false;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().ints[line].enabled;
}

bool int_line_connected(int line) {
  if (line < 0 || line >= INT_LINES) return false;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().ints[line].handler != nullptr;
}

void watchdog_set_bound_ms(uint32_t ms) {
  std::lock_guard<std::mutex> lk(S().mx);
  S().wd_bound_ms = ms ? ms : 1;
}

uint32_t watchdog_bound_ms() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().wd_bound_ms;
}

void watchdog_set_enabled(bool enabled) {
  std::lock_guard<std::mutex> lk(S().mx);
  if (enabled && !S().wd_enabled) S().wd_last = now_ns();  // a fresh bound from now
  if (!enabled && S().wd_armed) {
    // switched off: no checks run until it is on again and the line moves
    if (S().wd_check) timer_cancel(S().wd_check);
    S().wd_check = 0;
    S().wd_armed = false;
  }
  S().wd_enabled = enabled;
}

bool watchdog_armed() {
  std::lock_guard<std::mutex> lk(S().mx);
  return S().wd_armed;
}

uint64_t watchdog_toggles() { return gpio_toggles(kWatchdogLine); }

void eth_set_link(int port, bool up, bool fast, bool full_duplex) {
  if (port < 0 || port > 1) return;
  uint32_t shift = port == 0 ? 0 : 8;
  // a port without link reports neither speed nor duplex
  uint32_t bits = up ? (0x80u | (fast ? 0x40u : 0) | (full_duplex ? 0x20u : 0)) << shift : 0;
  std::lock_guard<std::mutex> lk(S().mx);
  S().eth_status = (S().eth_status & ~(0xE0u << shift)) | bits;
}

std::vector<EthFrame> eth_frames() {
  std::lock_guard<std::mutex> lk(S().mx);
  return std::vector<EthFrame>(S().frames.begin(), S().frames.end());
}

void eth_clear_frames() {
  std::lock_guard<std::mutex> lk(S().mx);
  S().frames.clear();
}

int mmio_map(uint32_t base, uint32_t size, MmioRead read, MmioWrite write) {
  if (size == 0) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  for (auto& m : S().mapped)
    if (base < m.base + m.size && m.base < base + size) return -1;
  S().mapped.push_back(Mapped{base, size, std::move(read), std::move(write)});
  return 0;
}

}  // namespace sim

// ============================================================ firmware side

using namespace sim;
using namespace sim::board;

int tnetv1050_gpio_ctrl(int pin, int pin_mode, int direction) {
  if (!line_ok(pin) || (pin_mode != GPIO_PIN && pin_mode != GPIO_FUNCTIONAL_PIN) ||
      (direction != GPIO_INPUT_PIN && direction != GPIO_OUTPUT_PIN))
    return -1;
  std::vector<Edge> edges;
  {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mx);
    uint64_t bit = 1ull << pin;
    uint64_t en = pin_mode == GPIO_PIN ? (s.en | bit) : (s.en & ~bit);
    uint64_t dir = direction == GPIO_INPUT_PIN ? (s.dir | bit) : (s.dir & ~bit);
    gpio_update_locked(s, s.latch, dir, en, edges);
  }
  report_edges(edges);
  return 0;
}

namespace {
// Runs a change of the GPIO state under the lock and reports the edges it
// made; the edge list keeps its room between calls, so that a line toggled
// per byte of a flash read allocates nothing.
template <typename Change>
void gpio_change(Change change) {
  static thread_local std::vector<Edge> spare;
  std::vector<Edge> edges;
  edges.swap(spare);
  edges.clear();
  {
    State& s = S();
    std::lock_guard<std::mutex> lk(s.mx);
    change(s, edges);
  }
  report_edges(edges);
  edges.swap(spare);
}
}  // namespace

int tnetv1050_gpio_out(int pin, int value) {
  if (!line_ok(pin)) return -1;
  uint64_t bit = 1ull << pin;
  gpio_change([&](State& s, std::vector<Edge>& edges) {
    gpio_update_locked(s, value ? (s.latch | bit) : (s.latch & ~bit), s.dir, s.en, edges);
  });
  return 0;
}

int tnetv1050_gpio_toggle(int pin, int times) {
  if (!line_ok(pin) || times < 0) return -1;
  uint64_t bit = 1ull << pin;
  gpio_change([&](State& s, std::vector<Edge>& edges) {
    for (int i = 0; i < times; ++i) gpio_update_locked(s, s.latch ^ bit, s.dir, s.en, edges);
  });
  return 0;
}

int tnetv1050_gpio_in(int pin) {
  if (!line_ok(pin)) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  return pin_level_locked(S(), pin);
}

static uint32_t bank_word(uint64_t v, int bank) { return (uint32_t)(bank ? v >> 32 : v); }
static uint64_t set_bank(uint64_t v, int bank, uint32_t w) {
  return bank ? ((v & 0xFFFFFFFFull) | ((uint64_t)w << 32)) : ((v & ~0xFFFFFFFFull) | w);
}

static void warn_unknown(uint32_t addr) {
  static std::mutex mx;
  static std::set<uint32_t> seen;
  std::lock_guard<std::mutex> lk(mx);
  if (seen.insert(addr).second) std::fprintf(stderr, "[sim] board: no device at 0x%08x\n", addr);
}

uint32_t mmio_read32(uint32_t addr) {
  State& s = S();
  MmioRead dev;
  {
    std::lock_guard<std::mutex> lk(s.mx);
    if (addr >= GPIO_IN_REG && addr < GPIO_IN_REG + 0x20 && (addr & 3) == 0) {
      int bank = (int)((addr >> 2) & 1);
      switch (addr & ~4u) {
        case GPIO_IN_REG: {
          uint32_t w = 0;
          for (int i = 0; i < 32; ++i) w |= (uint32_t)pin_level_locked(s, bank * 32 + i) << i;
          return w;
        }
        case GPIO_OUT_REG: return bank_word(s.latch, bank);
        case GPIO_DIR_REG: return bank_word(s.dir, bank);
        case GPIO_EN_REG: return bank_word(s.en, bank);
      }
    }
    if (addr >= KEYPAD_BASE && addr <= KEYPAD_BASE + KPAD_STATUS_OFS) return keypad_read_locked(s, addr - KEYPAD_BASE);
    if (addr >= PIN_MUX_BASE && addr < PIN_MUX_BASE + 0x40) {
      if (addr == SW_RESET_REG) return 0;
      auto it = s.plain.find(addr);
      return it == s.plain.end() ? 0 : it->second;
    }
    if (addr == 0xA8642884) return s.plain[addr];
    for (auto& m : s.mapped)
      if (addr >= m.base && addr - m.base < m.size) { dev = m.read; break; }
  }
  if (dev) return dev(addr);
  warn_unknown(addr);
  return 0;
}

void mmio_write32(uint32_t addr, uint32_t value) {
  State& s = S();
  MmioWrite dev;
  std::vector<Edge> edges;
  int reset_mode = 0;
  bool unknown = false;
  {
    std::lock_guard<std::mutex> lk(s.mx);
    if (addr >= GPIO_IN_REG && addr < GPIO_IN_REG + 0x20 && (addr & 3) == 0) {
      int bank = (int)((addr >> 2) & 1);
      switch (addr & ~4u) {
        case GPIO_IN_REG: return;  // read-only
        case GPIO_OUT_REG: gpio_update_locked(s, set_bank(s.latch, bank, value), s.dir, s.en, edges); break;
        case GPIO_DIR_REG: gpio_update_locked(s, s.latch, set_bank(s.dir, bank, value), s.en, edges); break;
        case GPIO_EN_REG: gpio_update_locked(s, s.latch, s.dir, set_bank(s.en, bank, value), edges); break;
      }
    } else if (addr >= KEYPAD_BASE && addr <= KEYPAD_BASE + KPAD_STATUS_OFS) {
      keypad_write_locked(s, addr - KEYPAD_BASE, value);
      return;
    } else if (addr >= PIN_MUX_BASE && addr < PIN_MUX_BASE + 0x40) {
      if (addr == SW_RESET_REG) {
        if (value == 1 || value == 2) reset_mode = (int)value;
      } else {
        s.plain[addr] = value;
      }
    } else if (addr == 0xA8642884) {
      s.plain[addr] = value;
    } else {
      for (auto& m : s.mapped)
        if (addr >= m.base && addr - m.base < m.size) { dev = m.write; break; }
      if (!dev) unknown = true;
    }
  }
  if (unknown) { warn_unknown(addr); return; }
  report_edges(edges);
  if (dev) dev(addr, value);
  if (reset_mode) board_reset(reset_mode, nullptr);
}

// ------------------------------------------------------ timers, interrupts

static int timer_index(uint32_t base) {
  if (base == TIMER0_BASE) return 0;
  if (base == TIMER1_BASE) return 1;
  return -1;
}

static void timer_fire(int idx, uint64_t gen) {
  State& s = S();
  HwIntHandler h = nullptr;
  intptr_t arg = 0;
  {
    std::lock_guard<std::mutex> lk(s.mx);
    if (gen != s.generation) return;
    Timer& t = s.timers[idx];
    if (!t.running) return;
    if (t.mode == TIMER_MODE_ONESHOT) { t.running = false; t.id = 0; }
    IntLine& l = s.ints[idx == 0 ? INT_LINE_TIMER0 : INT_LINE_TIMER1];
    if (l.enabled && l.handler) { h = l.handler; arg = l.arg; }
  }
  if (h) h(arg);
}

static void timer_stop_locked(Timer& t) {
  if (t.id) timer_cancel(t.id);
  t.id = 0;
  t.running = false;
}

static void timer_run_locked(State& s, int idx) {
  Timer& t = s.timers[idx];
  timer_stop_locked(t);
  ns_t p = (ns_t)t.period_us * 1000ull;
  uint64_t gen = s.generation;
  t.id = timer_start(p, t.mode == TIMER_MODE_PERIODIC ? p : 0, [idx, gen] { timer_fire(idx, gen); });
  t.running = true;
}

int tnetv1050_reset_ctrl(int module, int out_of_reset) {
  int idx = module == RESET_MODULE_TIMER0 ? 0 : module == RESET_MODULE_TIMER1 ? 1 : -1;
  if (idx < 0) {
    // other modules: recorded only; line 20 also reaches the DSP model
    {
      std::lock_guard<std::mutex> lk(S().mx);
      uint32_t& w = S().plain[RESET_CTRL_REG];
      if (module >= 0 && module < 32) w = out_of_reset ? (w | (1u << module)) : (w & ~(1u << module));
    }
    if (module == 20) dsp_model_reset_line(out_of_reset);
    return module >= 0 && module < 32 ? 0 : -1;
  }
  std::lock_guard<std::mutex> lk(S().mx);
  Timer& t = S().timers[idx];
  if (!out_of_reset) {
    timer_stop_locked(t);
    t = Timer{};
    t.in_reset = true;
  } else {
    t.in_reset = false;
  }
  return 0;
}

int timer16_set_params(uint32_t base, uint32_t bus_freq_hz, int mode, uint32_t period_us) {
  int idx = timer_index(base);
  if (idx < 0 || bus_freq_hz == 0 || period_us == 0) return -1;
  if (mode != TIMER_MODE_ONESHOT && mode != TIMER_MODE_PERIODIC) return -1;
  // a 16-bit count with a prescaler of at most 65,536
  uint64_t counts = (uint64_t)bus_freq_hz * period_us / 1000000ull;
  if (counts == 0 || counts > 65535ull * 65536ull) return -1;
  State& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  Timer& t = s.timers[idx];
  if (t.in_reset) return -1;
  t.programmed = true;
  t.mode = mode;
  t.period_us = period_us;
  if (t.running) timer_run_locked(s, idx);
  return 0;
}

int timer16_ctrl(uint32_t base, int start) {
  int idx = timer_index(base);
  if (idx < 0) return -1;
  State& s = S();
  std::lock_guard<std::mutex> lk(s.mx);
  Timer& t = s.timers[idx];
  if (!start) { timer_stop_locked(t); return 0; }
  if (!t.programmed || t.in_reset) return -1;
  timer_run_locked(s, idx);
  return 0;
}

uint32_t tnetv1050_vbus_freq_get() { return 125000000u; }

int sysHwIntConnect(int line, HwIntHandler handler, intptr_t arg) {
  if (line < 0 || line >= INT_LINES) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  S().ints[line].handler = handler;
  S().ints[line].arg = arg;
  return 0;
}

int sysHwIntEnable(int line) {
  if (line < 0 || line >= INT_LINES) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  S().ints[line].enabled = true;
  return 0;
}

int sysHwIntDisable(int line) {
  if (line < 0 || line >= INT_LINES) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  S().ints[line].enabled = false;
  return 0;
}

// -------------------------------------------------------- Ethernet, warm RAM

uint32_t board_eth_port_status() {
  uint32_t wired;
  if (sim::eth_wired_status(&wired)) return wired;
  std::lock_guard<std::mutex> lk(S().mx);
  return S().eth_status;
}

int board_eth_send_frame(const void* frame, size_t length) {
  if (!frame || length == 0 || length > 1518) return -1;
  ns_t now = now_ns();
  const auto* p = static_cast<const uint8_t*>(frame);
  {
    std::lock_guard<std::mutex> lk(S().mx);
    S().frames.push_back(EthFrame{now, std::vector<uint8_t>(p, p + length)});
    if (S().frames.size() > kFramesMax) S().frames.pop_front();
  }
  sim::eth_wired_send(frame, length);  // onto the wire when the ports are wired
  return (int)length;
}

uint8_t* board_warm_ram(uint32_t addr, size_t length) {
  load_warm_file_once(S());
  if (addr < WARM_RAM_ADDR) return nullptr;
  size_t ofs = addr - WARM_RAM_ADDR;
  if (ofs > WARM_RAM_SIZE || length > WARM_RAM_SIZE - ofs) return nullptr;
  return S().warm_ram + ofs;
}
