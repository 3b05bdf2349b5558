// The producers of the LED task's and the LCD text task's queues, which
// MAIN's and the call manager's LED and LCD requests reach (the LED
// command, and the text display's event with its command, argument and
// text): main/led.cpp and lcd_text_request.cpp. Until those tasks exist a
// request is refused with 0.
#pragma once
#include <cstdint>

int led_report_message(uint8_t command, uint32_t led, uint8_t colour, uint8_t speed);
int lcd_report_message(uint8_t event, uint8_t command, uint8_t arg, const char* text);
