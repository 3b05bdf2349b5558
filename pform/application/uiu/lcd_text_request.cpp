// The LCD text task's producer: MAIN and the call manager post the text
// display's messages through it. Until the task has been started from the
// target shell its queue "LCDQ" does not exist and every message is refused
// with 0, changing nothing.
#include <cstdio>
#include <cstring>

#include "pform/application/main/log_service.h"
#include "pform/application/uiu/display_requests.h"
#include "pform/application/uiu/lcd_text_task.h"
#include "vx_io.h"

int lcd_report_message(uint8_t event, uint8_t cmd, uint8_t arg, const char* text) {
  if (!lcd_text_queue()) return 0;
  if (event == LCD_EV_NOTICE) {
    if (cmd == 21) {
      lcd_mcb.notice = false;
    } else {
      lcd_mcb.notice = true;
      lcd_mcb.notice_pending = true;
    }
    return 1;
  }
  int pending = XqInquiry(lcd_text_queue());
  if (pending < 0 || pending >= LCD_MSG_RING) {
    vx::printf("[%s]Queue error(rc=%d, count=%d)\n", "lcd_report_message", pending < 0 ? -1 : 0, pending);
    send_syslog_error("[lcd_report_message]Queue error");
    return 0;
  }
  lcd_msg_t& m = *lcd_text_next_record();
  std::memset(&m, 0, sizeof m);
  m.event = event;
  m.command = cmd;
  m.arg = arg;
  if (event == LCD_EV_NOTICE_BYTE || event == LCD_EV_UPGRADE) {
    m.arg = cmd;  // byte 4: the stage
    m.arg2 = arg;  // byte 5: the progress
  }
  if (text && (event == LCD_EV_CONTROL || event == LCD_EV_DATA))
    std::snprintf(m.text, event == LCD_EV_CONTROL ? 83 : 84, "%s", text);
  Xspy(lcd_mcb.spy, 4, "[LCD]: event(%d), command(%d)", (int)event, (int)cmd);
  if (XqPost(lcd_text_queue(), &m) != 0) {
    vx::printf("[%s]XqPost Error!\n", "lcd_report_message");
    return 0;
  }
  return 1;
}

