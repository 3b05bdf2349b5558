// The LED and text-display handlers that MAIN's LED and LCD requests reach
// (the LED task's command, and the text display's event with its command,
// argument and text). They belong to the platform's LED and text-display
// modules, which are not built yet; tests stand in for them.
#pragma once
#include <cstdint>

int led_report_message(uint8_t command, uint32_t led, uint8_t colour, uint8_t speed);
int lcd_report_message(uint8_t event, uint8_t command, uint8_t arg, const char* text);
