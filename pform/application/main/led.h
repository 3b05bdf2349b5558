// The telephone's LEDs: the speaker, hold and transfer key LEDs and the
// two-colour ring LED. Requests go to the LED task's queue "LEDQ" as small
// commands (on, off, blink at one of six speeds, ring cadence); the task owns
// ten blink timers and the ring-LED timer, whose ticks come back through the
// same queue, so every LED change after start-up happens in the LED task.
#pragma once
#include <cstdint>

#include "mxp.h"

// ---- commands ----
enum : uint32_t {
  LED_ONOFF_TIMER = 0,
  LED_ON_EVENT = 1,
  LED_FLICKER_EVENT = 2,
  LED_OFF_EVENT = 3,
  LED_RING_TIMER = 4,
  LED_RING_EVENT = 5,
};

// ---- LED ids of this board ----
enum : uint32_t {
  LED_SPEAKER = 120,
  LED_HOLD = 121,
  LED_TRANSFER = 122,
  LED_RING = 125,
  LED_RING2 = 126,
};

// The GPIO lines of the 4870W wiring (active low).
constexpr int LED_GPIO_SPEAKER = 4;
constexpr int LED_GPIO_HOLD = 5;
constexpr int LED_GPIO_TRANSFER = 3;
constexpr int LED_GPIO_RING_1 = 6;
constexpr int LED_GPIO_RING_2 = 7;
constexpr uint32_t EPLD_LED_BASE = 0xBE000000;

constexpr int LED_BLINK_SLOTS = 10;
constexpr int LED_RING_SIZE = 40;
constexpr int LED_QUEUE_DEPTH = 80;
constexpr uint32_t LED_QUEUE_EVENT = 10;
constexpr int LED_CADENCES = 17;

// The 12-byte command record (posted by pointer).
struct led_msg {
  uint32_t command;
  uint32_t led;
  uint8_t colour;  // 0 dark, 1 first line, 2 second line, 3 both
  uint8_t speed;   // blink speed 1-6
};

// Ring cadences: on-count, four on-times, four off-times (ms).
extern const uint16_t def_ring_cadence_table[LED_CADENCES][9];
// The cadence the ring LED follows (index into the table; others use 0).
extern volatile uint16_t ring_led_cadence;

// Creates "LED" and "LEDQ".
void led_task_init();
void led_task(intptr_t);
// Posts an LED command to "LEDQ": 1 posted; 0 no queue, 40 pending or a
// refused post.
int led_report_message(uint8_t command, uint32_t led, uint8_t colour, uint8_t speed);
// The 4870W wiring: colour to the LED's lines.
void led_control(uint32_t led, uint32_t colour);
void led_control_4830X(uint32_t led, uint32_t colour);
void led_control_4890Y(uint32_t led, uint32_t colour);
// All key LEDs at once (125, 120, 121, 122).
void key_led_all(uint32_t colour);
// The diagnostic menu's key-LED drive.
void key_led_control(uint32_t index, uint32_t colour);
void epld_light_led(int number, uint16_t value);
void ledtimer_start(XTMRID timer, uint32_t delay_ms, uint32_t period_ticks);
void ledtimer_abort(XTMRID timer);
// The first running blink slot of the LED, or the first free slot; 10 when none.
int led_search_running_timer(uint32_t led);
int led_search_empty_timer();
void ringled_timer_init();
// The LED task's queue (null before the task) and the blink period of a speed, in ticks.
XQID led_queue();
uint32_t led_blink_period_ticks(int speed);
