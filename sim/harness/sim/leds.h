// The telephone's LEDs as a test, the console or the window sees them: the
// key LEDs and the two-colour ring LED on their active-low GPIO lines, the
// EPLD's LED registers at 0xBE000000 (16-bit words 8 bytes apart), each with
// a time-stamped history.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim.h"

namespace sim {

// The LEDs of this board's wiring, by name.
enum class Led { Speaker, Hold, Transfer, RingFirst, RingSecond };
constexpr int kLedCount = 5;
// The GPIO line of an LED (active low).
int led_gpio(Led led);
const char* led_name(Led led);
// Lit: its line is a driven GPIO output at 0.
bool led_lit(Led led);

struct LedChange { ns_t at; bool lit; };
// The LED's changes, oldest first (from the line's history).
std::vector<LedChange> led_history(Led led);
void led_clear_history(Led led);

// ---- EPLD LED registers ----
constexpr uint32_t kEpldBase = 0xBE000000;
constexpr int kEpldLeds = 16;
struct EpldWrite { ns_t at; uint16_t value; };
uint16_t epld_led_value(int n);
std::vector<EpldWrite> epld_led_history(int n);

// A one-line summary ("speaker on, hold off, ...").
std::string leds_summary();
// Registers the console command "leds" (board_console_init does).
void board_leds_console_init();

}  // namespace sim
