// The board model's GPIO block with its line history and output hooks, the
// hook switch and the wheel on their lines, and the register space with its
// dispatch to the devices. The other parts of the board: timers and
// interrupts (board_timers.cpp), the external watchdog (board_watchdog.cpp),
// resets and re-execution (board_reset.cpp), Ethernet and warm RAM
// (board_eth.cpp), the keypad block (board_keypad.cpp), the console
// commands (board_console.cpp).
#include <cstdio>
#include <set>

#include "board_impl.h"
#include "dsp_model_impl.h"
#include "kernel_impl.h"
#include "vx_io.h"
#include "vxworks.h"

namespace sim {
namespace board {

// The state is allocated once and never deleted, so callbacks and threads that still run while the
// program exits find it valid. The first call also registers the kernel reset hook.
State& S() {
  static State* s = [] {
    auto* st = new State;
    add_reset_hook(on_kernel_reset);
    return st;
  }();
  // This runs once, after the state exists, so the console commands appear as soon as anything
  // touches the board. Nothing called from here may call S() again, because re-entering the
  // initialisation of a static is undefined.
  static bool console = [] {
    board_console_init();
    return true;
  }();
  (void)console;
  return *s;
}

static bool line_ok(int line) { return line >= 0 && line < GPIO_LINES; }

// Returns the latch level only for a line that is enabled as GPIO and has its direction bit clear,
// and -1 for a line the chip does not drive. The caller holds the lock.
static int driven_locked(const State& s, int line) {
  uint64_t bit = 1ull << line;
  if ((s.en & bit) && !(s.dir & bit)) return (int)((s.latch >> line) & 1);
  return -1;
}

// The order decides who wins: a line the chip drives reads back its own latch, a column line that
// is not driven takes its level from the key matrix, and only the rest show the outside input.
static int pin_level_locked(State& s, int line) {
  int d = driven_locked(s, line);
  if (d >= 0) return d;
  if (line >= kColGpio0 && line < kColGpio0 + KEY_COLUMNS) return column_level_locked(s, line - kColGpio0);
  return (int)((s.input >> line) & 1);
}
// Every change of latch, direction or enable comes through here, because each of the three can
// alter what a line drives. Edges are only collected in out; the caller passes them to
// report_edges after releasing the lock.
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
    // A line that stops being driven keeps its last level in driven, so driving it again at that
    // same level makes no edge.
    if (lv < 0 || lv == s.driven[(size_t)line]) continue;
    // The first drive after -1 goes into the history and to the hooks but is no toggle. A line
    // first driven to 0 and then to 1 has two history entries and a toggle count of 1, and only
    // the second edge reaches the watchdog.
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

// Must be called without the lock. The shared pointer keeps this hook list alive while the hooks
// run unlocked, so a hook may call back into the board or change the list; a hook removed
// meanwhile can still be called in this round.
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
}  // namespace board

using namespace board;

// ------------------------------------------------------------- GPIO, sim side

void gpio_set_input(int line, int level) {
  if (!line_ok(line)) return;
  std::shared_ptr<const HookList> hooks;
  {
    std::lock_guard<std::mutex> lk(S().mx);
    uint64_t before = S().input;
    if (level) S().input |= 1ull << line;
    else S().input &= ~(1ull << line);
    // Input hooks run only when the stored outside level changes, and after the lock is released.
    // The pointer stays null otherwise, which skips the loop below.
    if (S().input != before) hooks = S().input_hooks;
  }
  if (hooks)
    for (auto& h : *hooks) h.fn(line, level ? 1 : 0);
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

// A negative line clears the history of all lines. Toggle counts and last driven levels stay, so
// later edges are still judged against the level before the clearing.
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
  // The list is copied, extended and swapped in, never changed in place, because report_edges may
  // be walking the old one without the lock. Output and input hooks draw handles from the same
  // counter, so a handle belongs to one list only.
  auto next = std::make_shared<HookList>(*S().hooks);
  int h = S().next_hook++;
  next->push_back(Hook{h, std::move(fn)});
  S().hooks = next;
  return h;
}

int gpio_add_input_hook(std::function<void(int, int)> fn) {
  if (!fn) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  auto next = std::make_shared<HookList>(*S().input_hooks);
  int h = S().next_hook++;
  next->push_back(Hook{h, std::move(fn)});
  S().input_hooks = next;
  return h;
}

void gpio_remove_input_hook(int handle) {
  std::lock_guard<std::mutex> lk(S().mx);
  // Builds a new list without the handle, leaving intact a list that is being called at the
  // moment. An unknown handle changes nothing.
  auto next = std::make_shared<HookList>();
  for (auto& h : *S().input_hooks) if (h.handle != handle) next->push_back(h);
  S().input_hooks = next;
}

void gpio_remove_output_hook(int handle) {
  std::lock_guard<std::mutex> lk(S().mx);
  auto next = std::make_shared<HookList>();
  for (auto& h : *S().hooks) if (h.handle != handle) next->push_back(h);
  S().hooks = next;
}

// The switch is active low: level 0 means the handset is lifted. The input word starts as 1, so
// the telephone begins on hook.
void hook_off() { gpio_set_input(kHookLine, 0); }
void hook_on() { gpio_set_input(kHookLine, 1); }
bool hook_is_off() { return gpio_level(kHookLine) == 0; }

// Both lines change under one lock, so a reader never sees half a step. The input word is written
// directly, without going through gpio_set_input and its hooks.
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
  // Each detent is four phases in which one line changes at a time, starting from and ending at
  // phase 0: up goes 0, 1, 3, 2, 0 and down goes 0, 2, 3, 1, 0.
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
    // All steps are scheduled at once and the call returns before the wheel moves. Two detents at
    // 5 ms per phase give eight timers, at 5, 10 and so on up to 40 ms.
    timer_start((ns_t)(i + 1) * ms_per_phase * kMs, 0, [phase, gen] {
      {
        std::lock_guard<std::mutex> lk(S().mx);
        // A reset bumps the generation, so steps left over from before it are dropped. The lock is
        // released before wheel_set_phase, which takes it itself.
        if (gen != S().generation) return;
      }
      wheel_set_phase(phase);
    });
  }
}
// Refuses a range that overlaps one already mapped; ranges that merely touch, such as 0x1000 and
// 0x1100 with size 0x100 each, are accepted. The built-in blocks are decoded first, so a mapping
// on top of them is not reached.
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
    // Mode and direction change in one update, so a pin turned into an output makes at most one
    // edge, at the level its latch already holds.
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
  // The list is taken out of the spare slot rather than used there, since a hook may change a line
  // on this same thread and would otherwise clear the list being reported.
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
    // The latch is stored even while the pin is an input; the level shows once the pin becomes an
    // output.
    gpio_update_locked(s, value ? (s.latch | bit) : (s.latch & ~bit), s.dir, s.en, edges);
  });
  return 0;
}

int tnetv1050_gpio_toggle(int pin, int times) {
  if (!line_ok(pin) || times < 0) return -1;
  uint64_t bit = 1ull << pin;
  gpio_change([&](State& s, std::vector<Edge>& edges) {
    // The whole burst happens under one lock and its edges are reported afterwards. With times 2
    // from level 1, hooks get 0 and then 1, while the pin already reads 1 during both calls.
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

// Reports each address once, so a polling loop does not flood the output.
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
    // This read has a side effect: when the columns differ from the last read, it sets a bit in
    // the keypad status.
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
  // The device function was copied out so that it runs without the lock and may use the board
  // itself. A range mapped without a read function ends in the warning below.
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
        // Values other than 1 and 2 are ignored, and nothing is stored, as the register reads back
        // 0.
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
  // Hooks, device and reset run only here, after the lock is released, because each may need it.
  report_edges(edges);
  if (dev) dev(addr, value);
  if (reset_mode) board_reset(reset_mode, nullptr);
}
