// Recording stand-ins for the LED and LCD text tasks' producers (a folder
// that wants them names "display_handlers" in its doubles.txt): each call is
// recorded in platform_double's call list and taken (0).
#include <string>

#include "pform/application/main/led.h"
#include "pform/application/uiu/display_requests.h"
#include "support/platform_doubles.h"

namespace {
std::string text(const char* t) { return t ? std::string("\"") + t + "\"" : std::string("null"); }
}  // namespace

int led_report_message(uint8_t c, uint32_t led, uint8_t colour, uint8_t speed) {
  platform_double::record("led_report_message(" + std::to_string(c) + ", " + std::to_string(led) + ", " +
                          std::to_string(colour) + ", " + std::to_string(speed) + ")");
  return 0;
}
int lcd_report_message(uint8_t e, uint8_t c, uint8_t a, const char* t) {
  platform_double::record("lcd_report_message(" + std::to_string(e) + ", " + std::to_string(c) + ", " +
                          std::to_string(a) + ", " + text(t) + ")");
  return 0;
}
