// The LCD text task's producer. The task is a target-shell aid that nothing
// starts, so its queue "LCDQ" does not exist and every message is refused
// with 0, changing nothing.
#include "pform/application/uiu/display_requests.h"

int lcd_report_message(uint8_t, uint8_t, uint8_t, const char*) { return 0; }
