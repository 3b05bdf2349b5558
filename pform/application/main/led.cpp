// The LED task: commands from the call manager and MAIN, blink timers and the
// ring-LED cadence, and the wiring from an LED id and colour to GPIO lines
// (and, for the 4890Y wiring, the EPLD's LED registers).
#include "pform/application/main/led.h"

#include <atomic>
#include <cstring>

#include "bsp/board_startup.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "target/board.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vxworks.h"

// Each row holds a count of on/off pairs, then four on times and four off times in milliseconds.
// Row 2 has three pairs: 200 on, 200 off, 200 on, 200 off, 200 on, 4000 off.
const uint16_t def_ring_cadence_table[LED_CADENCES][9] = {
    {1, 1000, 0, 0, 0, 2000, 0, 0, 0},
    {1, 1000, 0, 0, 0, 3000, 0, 0, 0},
    {3, 200, 200, 200, 0, 200, 200, 4000, 0},
    {2, 400, 400, 0, 0, 200, 4000, 0, 0},
    {3, 400, 400, 400, 0, 200, 200, 2000, 0},
    {2, 400, 400, 0, 0, 200, 2000, 0, 0},
    {1, 1000, 0, 0, 0, 1000, 0, 0, 0},
    {1, 3000, 0, 0, 0, 1000, 0, 0, 0},
    {2, 400, 400, 0, 0, 200, 3000, 0, 0},
    {1, 1000, 0, 0, 0, 2000, 0, 0, 0},
    {4, 400, 400, 400, 400, 200, 200, 200, 1000},
    {1, 1000, 0, 0, 0, 4000, 0, 0, 0},
    {2, 600, 200, 0, 0, 200, 4000, 0, 0},
    {2, 300, 300, 0, 0, 400, 2000, 0, 0},
    {2, 300, 300, 0, 0, 400, 3000, 0, 0},
    {2, 300, 300, 0, 0, 400, 4000, 0, 0},
    {1, 1000, 0, 0, 0, 0, 0, 0, 0},
};
// Selects the row of def_ring_cadence_table. It is read when a ring command is handled, so a
// change takes effect at the next LED_RING_EVENT, not in a cadence already running.
volatile uint16_t ring_led_cadence = 0;

namespace {
// One index across all the arrays is one blink slot, taken while running is set. The timer posts
// the address of its record, so the records must live as long as the timers.
struct led_mcb_t {
  led_msg record[LED_BLINK_SLOTS];
  XTMRID timer[LED_BLINK_SLOTS];
  uint16_t ticks[LED_BLINK_SLOTS];
  uint16_t led[LED_BLINK_SLOTS];
  uint32_t running[LED_BLINK_SLOTS];
};
// The command must stay the first word, since led_task reads it to tell this record from a
// led_msg. The durations alternate on and off times in milliseconds, and step is the index of the
// next one to start.
struct ringled_msg_t {
  uint32_t command;
  uint32_t colour;
  uint32_t step;
  uint32_t steps;
  uint32_t duration[8];
};

led_mcb_t led_mcb;
ringled_msg_t ringled_timer_msg;
XTMRID ringled_timer = nullptr;
std::atomic<XQID> g_q{nullptr};
XTID g_tid = 0;
// The queue carries pointers, so a posted message needs storage that lasts until the LED task has
// read it; led_report_message takes these records in rotation.
led_msg g_ring[LED_RING_SIZE];
std::atomic<unsigned> g_ring_next{0};

const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_q.store(nullptr);
                             g_tid = 0;
                             ringled_timer = nullptr;
                             std::memset(&led_mcb, 0, sizeof led_mcb);
                           }),
                           true);

int spy_key() { return main_mcb.spy[MCB_SPY_LED]; }

// Active-low lines: 0 lights.
void drive(int gpio, int lit) {
  tnetv1050_gpio_ctrl(gpio, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_out(gpio, lit ? 0 : 1);
}
// The colour works as two bits: 1 lights the first line, 2 the second, 3 both and 0 neither. An
// LED wired with a first line only therefore stays dark for colour 2.
bool first_line(uint32_t c) { return c == 1 || c == 3; }
bool second_line(uint32_t c) { return c == 2 || c == 3; }

void drive_pair(int first, int second, uint32_t led, uint32_t colour) {
  drive(first, first_line(colour));
  if (second >= 0 && (led < 21 || led == LED_RING || led == LED_RING2)) drive(second, second_line(colour));
}

// Once running is cleared, a blink tick still waiting in the queue finds no slot for the LED and
// is dropped, so it can't undo the state set next.
void stop_blink(uint32_t led) {
  int s = led_search_running_timer(led);
  if (s >= LED_BLINK_SLOTS) return;
  led_mcb.running[s] = 0;
  ledtimer_abort(led_mcb.timer[s]);
}

void handle(const led_msg& m) {
  uint32_t id = m.led & 0xFF;
  switch (m.command) {
    case LED_ONOFF_TIMER: {
      Xspy(spy_key(), XSPY_EVENT, "[LED]: LED_ONOFF_TIMER(0x%02x)", (unsigned)id);
      int s = led_search_running_timer(id);
      if (s >= LED_BLINK_SLOTS) return;
      // Even ticks darken and odd ticks light, so a blink begins with its dark half and a full
      // cycle takes two timer periods.
      led_control(id, led_mcb.ticks[s] % 2 == 0 ? 0 : led_mcb.record[s].colour);
      ++led_mcb.ticks[s];
      return;
    }
    case LED_ON_EVENT:
      Xspy(spy_key(), XSPY_EVENT, "[LED]: LED_ON_EVENT(0x%02x)", (unsigned)id);
      stop_blink(id);
      led_control(id, m.colour);
      return;
    case LED_FLICKER_EVENT: {
      Xspy(spy_key(), XSPY_EVENT, "[LED]: LED_FLICKER_EVENT(0x%02x)", (unsigned)id);
      // An LED that was already blinking has just given up its slot, so it never holds two and can
      // restart even when the slots were all taken.
      stop_blink(id);
      int s = led_search_empty_timer();
      if (s >= LED_BLINK_SLOTS) {
        vx::printf("Full run timer\n");
        return;
      }
      led_mcb.led[s] = (uint16_t)id;
      led_mcb.running[s] = 1;
      led_mcb.ticks[s] = 0;
      led_mcb.record[s].led = id;
      led_mcb.record[s].colour = m.colour;
      ledtimer_start(led_mcb.timer[s], 0, led_blink_period_ticks(m.speed));
      return;
    }
    case LED_OFF_EVENT:
      Xspy(spy_key(), XSPY_EVENT, "[LED]: LED_OFF_EVENT(0x%02x)", (unsigned)id);
      stop_blink(id);
      led_control(id, 0);
      if (id == LED_RING || id == LED_RING2) ledtimer_abort(ringled_timer);
      return;
    case LED_RING_EVENT: {
      Xspy(spy_key(), XSPY_EVENT, "[LED]: LED_RING_EVENT(0x%02x)", (unsigned)id);
      uint16_t idx = ring_led_cadence < LED_CADENCES ? ring_led_cadence : 0;
      const uint16_t* c = def_ring_cadence_table[idx];
      uint32_t n = c[0] > 4 ? 4 : c[0];
      ringled_timer_msg.steps = 2 * n;
      ringled_timer_msg.step = 0;
      ringled_timer_msg.colour = m.colour;
      // Interleaves the on and off times. Row 3 has two pairs and gives four steps: 400, 200, 400,
      // 4000.
      for (uint32_t i = 0; i < n; ++i) {
        ringled_timer_msg.duration[2 * i] = c[1 + i];
        ringled_timer_msg.duration[2 * i + 1] = c[5 + i];
      }
      led_control(LED_RING, m.colour);
      if (ringled_timer_msg.steps == 0) return;
      XtmrStart(ringled_timer, ringled_timer_msg.duration[0], 0);
      // The first on phase has just begun, so the next tick must start step 1, the first off time.
      ringled_timer_msg.step = 1;
      return;
    }
    default:
      Xspy(spy_key(), XSPY_EVENT, "[LED]: Unknown LED_EVENT");
      return;
  }
}

// Each tick switches the LED and arms a single shot for that phase, because the phases differ in
// length. With row 0, step 1 goes dark for 2000 ms and wraps to step 0, which lights for 1000 ms.
void handle_ring_tick() {
  ringled_msg_t& r = ringled_timer_msg;
  XtmrAbort(ringled_timer);
  if (r.steps == 0) return;
  led_control(LED_RING, r.step % 2 == 0 ? r.colour : 0);
  XtmrStart(ringled_timer, r.duration[r.step], 0);
  if (++r.step >= r.steps) r.step = 0;
}
}  // namespace

XQID led_queue() { return g_q.load(); }

// At the 500 ticks per second set in usrAppInit, speeds 2 to 5 give 250, 125, 62 and 31 ticks, as
// the division rounds down.
uint32_t led_blink_period_ticks(int speed) {
  uint32_t rate = (uint32_t)sysClkRateGet();
  switch (speed) {
    case 2: return rate / 2;
    case 3: return rate / 4;
    case 4: return rate / 8;
    case 5: return rate / 16;
    default: return rate;  // 1 and 6 (and anything else): one second
  }
}

void ledtimer_start(XTMRID timer, uint32_t delay_ms, uint32_t period_ticks) {
  uint32_t rate = (uint32_t)sysClkRateGet();
  if (!rate) rate = 60;
  uint32_t delay_ticks = delay_ms * rate / 1000;
  if (delay_ticks == 0) delay_ticks = 1;  // the next clock tick
  // XtmrStart takes milliseconds, so the ticks are converted back: at 500 ticks per second the
  // shortest delay becomes 2 ms and a period of 62 ticks 124 ms.
  XtmrStart(timer, delay_ticks * 1000 / rate, period_ticks * 1000 / rate);
}

void ledtimer_abort(XTMRID timer) { XtmrAbort(timer); }

// LED_BLINK_SLOTS means not found and lies one past the arrays, so callers must test the result
// before indexing.
int led_search_running_timer(uint32_t led) {
  for (int s = 0; s < LED_BLINK_SLOTS; ++s)
    if (led_mcb.running[s] && led_mcb.led[s] == led) return s;
  return LED_BLINK_SLOTS;
}

int led_search_empty_timer() {
  for (int s = 0; s < LED_BLINK_SLOTS; ++s)
    if (!led_mcb.running[s]) return s;
  return LED_BLINK_SLOTS;
}

void ringled_timer_init() {
  ringled_timer_msg.command = LED_RING_TIMER;
  ringled_timer = XtmrCreate(g_q.load(), &ringled_timer_msg);
  if (!ringled_timer) Xspy(spy_key(), XSPY_MINOR, "RINGLED: Timer Failed. rc = %d", -1);
}

void led_task(intptr_t) {
  // the creator hands the queue over right after the spawn
  while (!g_q.load()) taskDelay(1);
  for (int s = 0; s < LED_BLINK_SLOTS; ++s) {
    // Set once for good; starting a blink later fills in only the LED and the colour.
    led_mcb.record[s].command = LED_ONOFF_TIMER;
    led_mcb.timer[s] = XtmrCreate(g_q.load(), &led_mcb.record[s]);
    if (!led_mcb.timer[s]) vx::printf("LED Timer Init Failed.\n");
    led_mcb.ticks[s] = 0;
    led_mcb.running[s] = 0;
  }
  ringled_timer_init();
  for (;;) {
    XevWait(LED_QUEUE_EVENT, -1);
    // One wake-up may stand for several messages, so the queue is emptied before the next wait.
    while (void* rec = XqWait(g_q.load())) {
      uint32_t command;
      std::memcpy(&command, rec, sizeof command);
      if (command == LED_RING_TIMER) handle_ring_tick();
      else handle(*static_cast<led_msg*>(rec));
    }
  }
}

void led_task_init() {
  // The task comes first because XqCreate needs its id, which is why led_task has to wait for g_q.
  XTID tid = XtCreate("LED", 80, 5000, led_task, 0);
  if (!tid) {
    vx::printf("led Task: Failed. rc = %d\n", -1);
    return;
  }
  XQID q = XqCreate("LEDQ", LED_QUEUE_DEPTH, tid, LED_QUEUE_EVENT);
  if (!q) {
    vx::printf("LED Queue Task: Failed. rc = %d\n", -1);
    return;
  }
  g_tid = tid;
  g_q.store(q);
}

int led_report_message(uint8_t command, uint32_t led, uint8_t colour, uint8_t speed) {
  XQID q = g_q.load();
  if (!q) return 0;
  int pending = XqInquiry(q);
  // Refuses once as many messages wait as there are records, since the next one would overwrite a
  // message not yet read.
  if (pending < 0 || pending >= LED_RING_SIZE) {
    vx::printf("[%s]Queue error(rc=%d, count=%d)\n", "led_report_message", pending < 0 ? -1 : 0, pending);
    send_syslog_error("[led_report_message]Queue error");
    return 0;
  }
  led_msg& m = g_ring[g_ring_next.fetch_add(1) % LED_RING_SIZE];
  m.command = command;
  m.led = led;
  m.colour = colour;
  m.speed = speed;
  if (XqPost(q, &m) != 0) {
    vx::printf("[%s]XqPost Error!\n", "led_report_message");
    return 0;
  }
  return 1;
}

void led_control(uint32_t led, uint32_t colour) {
  switch (led & 0xFF) {
    case LED_SPEAKER: drive(LED_GPIO_SPEAKER, first_line(colour)); break;
    case LED_HOLD: drive(LED_GPIO_HOLD, first_line(colour)); break;
    case LED_TRANSFER: drive(LED_GPIO_TRANSFER, first_line(colour)); break;
    case LED_RING:
    case LED_RING2: drive_pair(LED_GPIO_RING_1, LED_GPIO_RING_2, led & 0xFF, colour); break;
    default: break;
  }
}

void led_control_4830X(uint32_t led, uint32_t colour) {
  static const int pairs[7][2] = {{3, 2}, {5, 4}, {7, 6}, {41, 40}, {43, 42}, {45, 44}, {47, 46}};
  led &= 0xFF;
  if (led < 7) drive_pair(pairs[led][0], pairs[led][1], led, colour);
  else if (led == LED_SPEAKER) drive(48, first_line(colour));
  else if (led == LED_HOLD) drive(49, first_line(colour));
  else if (led == LED_TRANSFER) drive(50, first_line(colour));
  else if (led == LED_RING || led == LED_RING2) drive_pair(32, 33, led, colour);
}

void led_control_4890Y(uint32_t led, uint32_t colour) {
  static const int gpio[21][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
                                  {35, 34}, {37, 36}, {39, 38}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1},
                                  {3, 2},   {5, 4},   {7, 6},   {41, 40}, {43, 42}, {45, 44}, {47, 46}};
  led &= 0xFF;
  // Board type 0 shifts ids 0 to 14 up by 7: id 0 becomes 7 on GPIO 35 and 34, and id 3 becomes 10
  // on EPLD register 8.
  if (sysBoard_Type_Get() == 0 && led < 15) led += 7;
  auto epld = [&](int n) {
    // Active low here too, with the first line in bit 15 and the second in bit 14: colour 0 gives
    // 0xC000, 1 gives 0x4000, 2 gives 0x8000 and 3 gives 0.
    uint16_t v = uint16_t((first_line(colour) ? 0 : 1) << 15 | (second_line(colour) ? 0 : 1) << 14);
    epld_light_led(n, v);
  };
  // Ids 0 to 6 use EPLD registers 1 to 7 and ids 10 to 13 registers 8 to 11; these are the -1 rows
  // of the table, so they must be caught before the GPIO branch.
  if (led <= 6) epld(int(led) + 1);
  else if (led >= 10 && led <= 13) epld(int(led) - 2);
  else if (led < 21) drive_pair(gpio[led][0], gpio[led][1], led, colour);
  else if (led == LED_SPEAKER) drive(50, first_line(colour));
  else if (led == LED_HOLD) drive(48, first_line(colour));
  else if (led == LED_TRANSFER) drive(49, first_line(colour));
  else if (led == LED_RING || led == LED_RING2) drive_pair(32, 33, led, colour);
}

void key_led_all(uint32_t colour) {
  led_control(LED_RING, colour);
  led_control(LED_SPEAKER, colour);
  led_control(LED_HOLD, colour);
  led_control(LED_TRANSFER, colour);
}

void key_led_control(uint32_t index, uint32_t colour) {
  if (sysBoard_Type_Get() == 0 && index < 15) index += 7;
  if (colour > 3) colour = 0;
  switch (index) {
    case 22: drive(6, first_line(colour)); drive(7, second_line(colour)); break;
    case 23: case 48: drive(3, first_line(colour)); break;
    case 24: case 49: drive(5, first_line(colour)); break;
    case 25: case 50: drive(4, first_line(colour)); break;
    default: break;
  }
}

void epld_light_led(int number, uint16_t value) {
  mmio_write32(EPLD_LED_BASE + 8u * (uint32_t)number, value);
}
