// The producer of the LCD text task's queue, which MAIN's and the call
// manager's text requests reach (the text display's event with its command,
// argument and text): lcd_text_request.cpp. MAIN reaches it through the
// table the unit registers (pform/application/main/uiu_services.h). Until
// the task exists a request is refused with 0. (The LED task's producer,
// led_report_message, is MAIN's: pform/application/main/led.h.)
#pragma once
#include <cstdint>

int lcd_report_message(uint8_t event, uint8_t command, uint8_t arg, const char* text);
