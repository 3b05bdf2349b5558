// The producer of the LCD text task. The task itself is a target-shell aid
// that nothing starts, so its queue "LCDQ" never exists and every message is
// answered with 0 and dropped, as MAIN and the call manager expect.
#include <cstdint>

#include "pform/application/main/platform_services.h"

int lcd_report_message(uint8_t, uint8_t, uint8_t, const char*) { return 0; }
