// The LED task's producer: the call manager's and MAIN's lamp requests.
// Until the LED task has created its queue, a request is not posted and
// the result is 0.
#include "pform/application/uiu/display_requests.h"

int led_report_message(uint8_t, uint32_t, uint8_t, uint8_t) { return 0; }
