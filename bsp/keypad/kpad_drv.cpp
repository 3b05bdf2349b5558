// The keypad, hook switch and wheel driver: start-up of the keypad block and
// the two ticks, the matrix poll, the hook debounce, the wheel decoder and
// the LAN link watch. Everything after start-up runs in timer-interrupt
// context; all the state of one tick is touched by that tick alone.
#include "bsp/keypad/kpad_drv.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "bsp/watchdog/ext_watchdog.h"
#include "bsp/board_startup.h"
#include "pform/application/prov/upgrade_state.h"
#include "target/board.h"
#include "vxworks.h"

// Counts include the scan that first sees the new level. With 30 ms scans, 7 confirms on-hook
// about 180 ms after that scan and 5 confirms off-hook about 120 ms after it.
volatile uint32_t hOn_cnt = 7;
volatile uint32_t hOff_cnt = 5;
volatile uint32_t timer1_count = 0;

namespace {

constexpr uint32_t kDebounce = 3;
constexpr uint32_t kColumnMask = 0x000000FF;
constexpr uint32_t kRowMask = 0x0000FF00;
constexpr int kSettlePasses = 40;     // idle loop passes after a row drive
// The detecting scan leaves hold at 0, so a press is reported on the third confirmed scan after
// it, 30 ms later at one scan per 10 ms.
constexpr int kPressScans = 3;        // confirming scans before a press
constexpr int kLongScans = 42;
constexpr int kContinueScans = 30;
constexpr int kReleaseScans = 3;
constexpr uint32_t kWheelWindowTicks = 30;  // 30 × 3 ms
constexpr uint32_t kLinkUp = 0x80;

// Hook-switch registers: pin multiplex (GPIO 0 is bit 24), GPIO enable,
// direction (1 = input) and input.
constexpr uint32_t kPinMuxHookReg = 0xA8611618;
constexpr uint32_t kHookMuxBit = 1u << 24;

// Stays null until kpad_drv_init succeeds. The register helpers dereference it unchecked, so they
// may run only behind the null test in qrm_kpad_poll.
ti_kpad_ctrl* g_kc = nullptr;

// The reports the layers above registered.
struct Reports {
  // The slots are atomic because the layers above store them while the timer interrupts load them.
  // Each slot changes on its own; a set of reports is not swapped as one unit.
  std::atomic<int (*)(uint32_t)> key_down{nullptr};
  std::atomic<int (*)(uint32_t, uint32_t)> key_up{nullptr};
  std::atomic<int (*)(uint32_t)> hook{nullptr};
  std::atomic<int (*)(uint32_t)> wheel{nullptr};
  std::atomic<int (*)(uint32_t)> link_changed{nullptr};
  std::atomic<int (*)()> second_tick{nullptr};
  std::atomic<void (*)(uint32_t)> diag_wheel{nullptr};
  std::atomic<uint32_t (*)(int)> link_status{nullptr};
  std::atomic<uint32_t> dropped{0};
} g_reports;

// Calls the registered report, or counts the event as dropped (0).
template <typename Fn, typename... A>
int report(const std::atomic<Fn>& slot, A... args) {
  // The slot is loaded once into f, so a clear between the test and the call cannot lead to a call
  // through null.
  if (Fn f = slot.load()) return f(args...);
  ++g_reports.dropped;
  return 0;
}

// Handlers that take raw matrix positions. kpad_drv_init fills the slot itself, so after start-up
// kpad_drv_open succeeds only once kpad_drv_close(0) has emptied it.
struct HandlerSlot {
  kpad_down_handler down = nullptr;
  kpad_up_handler up = nullptr;
} cb_list;

// The numbers do not follow the order of progress: a key goes from kIdle to kDetected, then
// kPressed, then kLong.
enum : int16_t { kIdle = 0, kPressed = 1, kLong = 2, kDetected = 3 };

// Follows one key at a time. hold counts confirmed scans within the current state and restarts at
// each change of state.
struct PollState {
  int16_t state = kIdle;
  int16_t hold = 0;
  int32_t release = 0;
  uint32_t tracked = 0;  // column index << 8 | row index
  int8_t row = 0;
  int8_t column = 0;
  uint32_t column_bit = 0;
} g_poll;

// Starts as "on the hook". A handset already lifted at start-up is therefore reported off-hook
// after hOff_cnt scans, while one lying on the hook causes no report.
struct HookState {
  uint32_t last_raw = 0;
  uint32_t on_count = 0;
  uint32_t off_count = 0;
  uint32_t on_state = 1;
  uint32_t off_state = 0;
  void (*callback)(uint32_t) = nullptr;
  bool initialised = false;
} g_hook;

// Holds the last distinct phases of the two wheel pins, and the steps counted in each direction
// during the current window.
struct WheelState {
  int current = 0, previous = 0, before = 0;
  uint32_t up = 0, down = 0;
  uint32_t ticks = 0;
} g_wheel;

struct LinkState {
  bool recorded = false;
  uint32_t status = 0;
} g_link;

void settle_lines() {
  // The counter is volatile so that the compiler keeps the otherwise empty loop.
  for (volatile int i = 0; i < kSettlePasses; i = i + 1) {
  }
}

uint32_t reg(uint32_t ofs) { return mmio_read32(g_kc->regs + ofs); }
void set_reg(uint32_t ofs, uint32_t v) { mmio_write32(g_kc->regs + ofs, v); }

// Drives one row alone high (a row index past the last drives none) and
// tells whether the column then reads high.
bool column_high_with_row(int row, uint32_t column_bit) {
  // The bounds test keeps row_line from being read past its end when the row search found nothing.
  uint32_t drive = row >= 0 && (uint32_t)row < g_kc->row_count ? 1u << g_kc->row_line[row] : 0;
  set_reg(KPAD_OUT_OFS, drive);
  settle_lines();
  bool high = (reg(KPAD_IN_OFS) & column_bit) != 0;
  // Low rows are the resting state the poll depends on: a pressed key then pulls its column low,
  // and the column goes high only when that key's own row is driven.
  set_reg(KPAD_OUT_OFS, 0);  // all rows low again
  return high;
}

// The highest-numbered low column: the low-column bits shifted right by the
// first column's bit, then by the gaps between the column bits until 1 is left.
int highest_low_column(uint32_t low) {
  // With columns on bits 0, 1 and 2, and columns 0 and 2 low, v runs 5, 2, 1 and the index ends at
  // 2. The column lines must ascend, or a shift would be negative.
  uint32_t v = low >> g_kc->column_line[0];
  int index = 0;
  while (v > 1 && (uint32_t)(index + 1) < g_kc->column_count) {
    v >>= (g_kc->column_line[index + 1] - g_kc->column_line[index]);
    ++index;
  }
  return index;
}

// Column 2, row 3 with a press gives 0x010203. The result is never negative, which leaves -1 free
// to mean "nothing to report".
int with_event(uint32_t code, int event) { return (int)(code | ((uint32_t)event << 16)); }

void set_mmio_bits(uint32_t addr, uint32_t bits) { mmio_write32(addr, mmio_read32(addr) | bits); }

}  // namespace

// ------------------------------------------------------------ start-up

int kpad_drv_init(uint32_t reg_base, uint32_t bus_freq_hz, uint32_t, uint32_t) {
  ti_kpad_config cfg{reg_base, kDebounce, bus_freq_hz, kColumnMask, kRowMask};
  g_kc = ti_kpad_hal_init(&cfg);
  // If the keypad block cannot be had, start-up goes on: key polls return -1, while the wheel and
  // hook still work.
  if (g_kc) ti_kpad_hal_start(g_kc);
  cb_list.down = KeypadDownHandler;
  cb_list.up = KeypadUpHandler;

  // timer 0 becomes the 3 ms tick (wheel, watchdog line)
  timer16_ctrl(TIMER0_BASE, 0);
  // The timer is stopped and its interrupt masked until the handler is connected; the timer starts
  // only after the wheel pins are inputs.
  sysHwIntDisable(INT_LINE_TIMER0);
  tnetv1050_reset_ctrl(RESET_MODULE_TIMER0, 0);
  tnetv1050_reset_ctrl(RESET_MODULE_TIMER0, 1);
  sysHwIntConnect(INT_LINE_TIMER0, kpad_tick_3ms, 0);
  sysHwIntEnable(INT_LINE_TIMER0);
  qrm_wheel_init();
  timer16_set_params(TIMER0_BASE, bus_freq_hz, TIMER_MODE_PERIODIC, 3000);
  timer16_ctrl(TIMER0_BASE, 1);

  // timer 1: the 10 ms tick (keys, hook, one-second tick, link watch)
  tnetv1050_reset_ctrl(RESET_MODULE_TIMER1, 0);
  tnetv1050_reset_ctrl(RESET_MODULE_TIMER1, 1);
  sysHwIntConnect(INT_LINE_TIMER1, kpad_tick_10ms, 0);
  sysHwIntEnable(INT_LINE_TIMER1);
  timer16_set_params(TIMER1_BASE, bus_freq_hz, TIMER_MODE_PERIODIC, 10000);
  timer16_ctrl(TIMER1_BASE, 1);

  hookswitch_dev_init();
  hookswitch_callback_install(myHookSwitchHandler);
  return 0;
}

void kpad_register_reports(const kpad_reports* r) {
  if (!r) return;
  if (r->key_down) g_reports.key_down.store(r->key_down);
  if (r->key_up) g_reports.key_up.store(r->key_up);
  if (r->hook) g_reports.hook.store(r->hook);
  if (r->wheel) g_reports.wheel.store(r->wheel);
  if (r->link_changed) g_reports.link_changed.store(r->link_changed);
  if (r->second_tick) g_reports.second_tick.store(r->second_tick);
  if (r->diag_wheel) g_reports.diag_wheel.store(r->diag_wheel);
  if (r->link_status) g_reports.link_status.store(r->link_status);
}

// Poll, hook, wheel and link state and the cb_list handlers are kept, so the next link_status
// function is compared with the link state recorded earlier.
void kpad_clear_reports() {
  g_reports.key_down.store(nullptr);
  g_reports.key_up.store(nullptr);
  g_reports.hook.store(nullptr);
  g_reports.wheel.store(nullptr);
  g_reports.link_changed.store(nullptr);
  g_reports.second_tick.store(nullptr);
  g_reports.diag_wheel.store(nullptr);
  g_reports.link_status.store(nullptr);
  g_reports.dropped.store(0);
}

uint32_t kpad_dropped_reports() { return g_reports.dropped.load(); }

int KeypadDownHandler(uint32_t row, uint32_t column) {
  key_down_report(GetKeyPadByRowColumn((uint16_t)row, (uint16_t)column));
  return 0;
}

int KeypadUpHandler(uint32_t row, uint32_t column, uint32_t value) {
  key_up_report(GetKeyPadByRowColumn((uint16_t)row, (uint16_t)column), value);
  return 0;
}

void key_down_report(uint32_t key) {
  // During an upgrade key events are discarded without a log line and without counting as dropped.
  if (get_upgrade_running()) return;
  // A zero means either no receiver or a receiver that could not post. logMsg is used because this
  // runs in interrupt context, where printf is not allowed.
  if (!report(g_reports.key_down, key)) logMsg("Can't send UIU_EVENT_KEY_DOWN message\n");
}

void key_up_report(uint32_t key, uint32_t value) {
  if (get_upgrade_running()) return;
  if (!report(g_reports.key_up, key, value)) logMsg("Can't send UIU_EVENT_KEY_UP message\n");
}

// Turns the debouncer's codes into the receiver's: 1 (on hook) is sent as 0, 2 (off hook) as 1.
// The result is 0 for both even when the report fails; myHookSwitchHandler ignores it.
uint32_t hook_report(uint32_t event) {
  if (uint32_t upgrading = get_upgrade_running()) return upgrading;
  switch (event) {
    case 1:
      if (!report(g_reports.hook, 0u)) logMsg("Can't send UIU_EVENT_HOOK_ON message\n");
      return 0;
    case 2:
      if (!report(g_reports.hook, 1u)) logMsg("Can't send UIU_EVENT_HOOK_OFF message\n");
      return 0;
    case 3: return 1;
    default: return 2;
  }
}

void myHookSwitchHandler(uint32_t event) { hook_report(event & 0xFFFF); }

int hookswitch_dev_init() {
  // A second call changes nothing, so a debounce in progress keeps its level and counts.
  if (g_hook.initialised) return -1;
  g_hook.initialised = true;
  set_mmio_bits(kPinMuxHookReg, kHookMuxBit);
  set_mmio_bits(GPIO_EN_REG, 1u);
  set_mmio_bits(GPIO_DIR_REG, 1u);  // input
  // The current level becomes the baseline, so the first scan does not take it for a change.
  g_hook.last_raw = mmio_read32(GPIO_IN_REG) & 1u;
  return 0;
}

void hookswitch_callback_install(void (*callback)(uint32_t)) { g_hook.callback = callback; }

void qrm_wheel_init() {
  tnetv1050_gpio_ctrl(45, GPIO_PIN, GPIO_INPUT_PIN);
  tnetv1050_gpio_ctrl(44, GPIO_PIN, GPIO_INPUT_PIN);
}

int kpad_drv_open(kpad_down_handler down, kpad_up_handler up) {
  // up may be null, since the scan tests it before calling; down may not, because a null down
  // marks the slot as free.
  if (!down || cb_list.down) return -1;
  cb_list.down = down;
  cb_list.up = up;
  return 0;
}

int kpad_drv_close(int slot) {
  if (slot != 0 || !cb_list.down) return -1;
  cb_list.down = nullptr;
  cb_list.up = nullptr;
  return 0;
}

void* os_platform_malloc(unsigned size) { return std::malloc(size); }
void os_platform_free(void* p) { std::free(p); }
void* os_platform_memset(void* p, int c, unsigned n) { return std::memset(p, c, n); }

// --------------------------------------------------------------- ticks

void kpad_tick_3ms(intptr_t) {
  ++g_wheel.ticks;
  qrm_wheel_scan();
  // The watchdog line is driven from this tick, so stopping timer 0 or holding its interrupt off
  // also stops the toggling.
  watchdog_toggle();
  if (g_wheel.ticks >= kWheelWindowTicks) {
    // A window of 90 ms gives at most one scroll event, however fast the wheel turns: 4 up and 1
    // down give one up, and a tie gives none.
    if (g_wheel.up > g_wheel.down) scroll_up_event();
    else if (g_wheel.down > g_wheel.up) scroll_down_event();
    g_wheel.up = g_wheel.down = 0;
    g_wheel.ticks = 0;
  }
}

void kpad_tick_10ms(intptr_t) {
  // The hook is scanned every 30 ms, the second tick is reported every 100th tick and the link is
  // checked every 500 ms.
  uint32_t n = ++timer1_count;
  qrm_keypad_scan();
  if (n % 3 == 0) hookswitch_scan();
  if (n % 100 == 0) report(g_reports.second_tick);
  if (n % 50 == 0) link_monitor_func();
}

// ------------------------------------------------------------ key matrix

int qrm_kpad_poll() {
  if (!g_kc) return -1;
  uint32_t in = reg(KPAD_IN_OFS) & g_kc->column_mask;
  // All rows are low here, so a set bit in low is a column with a pressed key.
  uint32_t low = ~in & g_kc->column_mask;
  set_reg(KPAD_STATUS_OFS, 0xFFFF0000u);
  int code = -1;
  PollState& p = g_poll;

  if (p.state == kIdle) {
    if (low) {
      // With several keys down, the highest column wins, then the lowest row in it. Other keys are
      // not looked for until the state is idle again.
      int column = highest_low_column(low);
      p.column_bit = 1u << g_kc->column_line[column];
      // If no row answers, row ends at row_count. The next poll then drives no row, cannot confirm
      // the key and falls back to idle without a press.
      int row = 0;
      while ((uint32_t)row < g_kc->row_count && !column_high_with_row(row, p.column_bit)) ++row;
      p.row = (int8_t)row;
      p.column = (int8_t)column;
      p.tracked = (uint32_t)column << 8 | (uint32_t)row;
      p.state = kDetected;
      // The event bits are still 0, so qrm_keypad_scan calls no handler for a mere detection.
      code = (int)p.tracked;
    }
  } else {
    bool confirmed = false;
    // A key counts as held only if its column is low with all rows low and high with its own row
    // driven.
    if (low & p.column_bit) confirmed = column_high_with_row(p.row, p.column_bit);
    uint32_t seen = (uint32_t)p.column << 8 | (uint32_t)p.row;
    if (confirmed && seen == p.tracked) {
      code = (int)p.tracked;
      ++p.hold;
      if (p.state == kDetected && p.hold >= kPressScans) {
        p.state = kPressed;
        p.hold = 0;
        code = with_event(p.tracked, KPAD_EV_PRESS);
      } else if (p.state == kPressed && p.hold >= kLongScans) {
        p.state = kLong;
        p.hold = 0;
        code = with_event(p.tracked, KPAD_EV_LONG);
      } else if (p.state == kLong && p.hold >= kContinueScans) {
        // The state stays kLong and only hold restarts, so this event repeats every 30 confirmed
        // scans.
        p.hold = 0;
        code = with_event(p.tracked, KPAD_EV_CONTINUOUS);
      }
    } else if (p.state == kPressed || p.state == kLong) {
      if (++p.release >= kReleaseScans) {
        p.state = kIdle;
        p.hold = 0;
        p.release = 0;
        code = with_event(p.tracked, KPAD_EV_RELEASE);
      }
    } else {
      // seen once and lost before the press was confirmed
      p.state = kIdle;
      p.hold = 0;
      p.release = 0;
    }
  }
  g_kc->last_column_bit = p.column_bit;
  g_kc->last_input = in;
  return code;
}

void qrm_keypad_scan() {
  int code = qrm_kpad_poll();
  if (code < 0) return;
  uint32_t row = (uint32_t)code & 0xFF, column = ((uint32_t)code >> 8) & 0xFF;
  switch (((uint32_t)code >> 16) & 0xFF) {
    case KPAD_EV_PRESS:
      if (cb_list.down) cb_list.down(row, column);
      break;
    case KPAD_EV_RELEASE:
      if (cb_list.up) cb_list.up(row, column, KPAD_RELEASE_VALUE);
      break;
    default:
      break;  // long and continuous presses are MAIN's own timing
  }
}

// ----------------------------------------------------------- hook switch

void hookswitch_scan() {
  uint32_t level = mmio_read32(GPIO_IN_REG) & 1u;  // 1 = on the hook
  HookState& h = g_hook;
  if (level != h.last_raw) {
    h.last_raw = level;
    // The scan that sees the change counts as the first at the new level; a bounce back starts the
    // other count afresh.
    h.on_count = level ? 1 : 0;
    h.off_count = level ? 0 : 1;
  } else if (level && !h.on_state) {
    // The state test allows one report per change of position. The threshold is read on each scan,
    // so a value set from the shell applies at once.
    if (++h.on_count >= hOn_cnt) {
      h.on_state = 1;
      h.off_state = 0;
      if (h.callback) h.callback(1);
    }
  } else if (!level && !h.off_state) {
    if (++h.off_count >= hOff_cnt) {
      h.off_state = 1;
      h.on_state = 0;
      if (h.callback) h.callback(2);
    }
  }
}

// ----------------------------------------------------------------- wheel

void qrm_wheel_scan() {
  WheelState& w = g_wheel;
  int phase = 2 * (tnetv1050_gpio_in(45) > 0 ? 1 : 0) + (tnetv1050_gpio_in(44) > 0 ? 1 : 0);
  // Repeated readings are skipped, so previous and before hold the last two different phases
  // rather than the last two samples.
  if (phase == w.previous) return;
  w.current = phase;
  // Pin 45 is the high bit of the phase. The order 0, 1, 3 counts one step up and 0, 2, 3 one step
  // down; jitter such as 3, 1, 3 counts nothing because before is not 0.
  if (phase == 3 && w.before == 0) {
    if (w.previous == 1) ++w.up;
    else if (w.previous == 2) ++w.down;
  }
  w.before = w.previous;
  w.previous = phase;
}

static void scroll_event(uint32_t key) {
  if (BOOT_KEY == 0) {
    report(g_reports.wheel, key);
  } else if (BOOT_KEY == 1) {
    // diag_wheel returns void, so it cannot go through report, which returns the callee's result;
    // the drop is counted here instead.
    if (auto f = g_reports.diag_wheel.load()) f(key);
    else ++g_reports.dropped;
  }
}

void scroll_up_event() { scroll_event(KPAD_WHEEL_UP_KEY); }
void scroll_down_event() { scroll_event(KPAD_WHEEL_DOWN_KEY); }

// ------------------------------------------------------------ link watch

void link_monitor_func() {
  auto link_status = g_reports.link_status.load();
  if (!link_status) return;  // no Ethernet driver yet: nothing to watch
  // The first status seen is only the baseline, so the link state found at start-up is not
  // reported.
  if (!g_link.recorded) {
    g_link.status = link_status(0);
    g_link.recorded = true;
  }
  uint32_t now = link_status(0);
  // The exclusive-or leaves only a change of the LAN link bit; changes in other status bits are
  // ignored.
  if ((now ^ g_link.status) & kLinkUp) {
    report(g_reports.link_changed, (now & kLinkUp) ? 0u : 1u);
    // Stored even when the report was dropped or refused, so a missed link change is not sent
    // again.
    g_link.status = now;
  }
}
