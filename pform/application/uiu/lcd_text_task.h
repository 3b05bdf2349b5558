// The LCD text task: the text panel driven as a two-line character display
// from messages (clock and date, call-duration counter, volume bar, WAN and
// address-conflict notices, clear, cursor, insert and delete, characters,
// the reboot notice and upgrade progress). Nothing in the telephone starts
// it: lcdtask_create is a target-shell aid, and until it runs
// lcd_report_message (display_requests.h) posts nothing and returns 0.
#pragma once
#include <cstdint>
#include "mxp.h"
#include "vx_time.h"

// Message events.
enum : uint32_t {
  LCD_EV_CONTROL = 0,
  LCD_EV_COMMAND = 1,
  LCD_EV_DATA = 2,
  LCD_EV_CLOCK_TICK = 3,
  LCD_EV_VOLUME_END = 4,
  LCD_EV_SPOT_TICK = 5,
  LCD_EV_IP_CHANGED = 6,
  LCD_EV_NOTICE_BYTE = 7,
  LCD_EV_UPGRADE = 8,
  LCD_EV_NOTICE = 9,
  LCD_EV_DURATION_TICK = 10,
};
constexpr int LCD_MSG_RING = 80;
constexpr int LCD_LINE_BYTES = 41;

struct lcd_msg_t {
  uint32_t event;
  uint8_t command;  // events 0, 1; the data kind for event 2
  uint8_t arg;      // events 0, 1; events 7, 8: the stage byte
  uint8_t arg2;     // event 8: the progress
  char text[84];    // events 0 (82 characters), 2 (83 characters)
};

struct lcd_mcb_t {
  int spy;
  uint8_t clock_mode;  // 0 12-hour, 1 24-hour
  uint8_t date_mode;   // 0..3
  uint8_t date_col, date_line, dur_col, dur_line;
  char phone_id[24];
  char date[84];
  char line[2][LCD_LINE_BYTES];
  uint8_t cur_col, cur_line;
  bool time_got, clock_on, volume_on, clock_wanted, wan_notice, reboot_notice, notice, notice_pending;
  bool duration_on;
  uint32_t duration;  // seconds
  bool colon;         // the blinking colon's phase
  char held[84];      // text held back while the volume bar shows
  XTMRID clock_timer, duration_timer, volume_timer, spot_timer;
};
extern lcd_mcb_t lcd_mcb;
extern long diff_time;

// Target-shell aids and the task's helpers.
int lcdtask_create(int level, const char* phone_id);
void lcd_set_difftime(const long* seconds);
// Local time of (system time + diff_time); 1 when converted.
int lcd_gettime(vx::tm* out);
int lcd_check_2byte(const char* text);
int lcd_get_str_length(const char* text, int length);
int lcdtimer_start(XTMRID timer, uint32_t delay_ms, const char* name, uint32_t period_ticks);
int lcdtimer_abort(XTMRID timer, const char* name);
void lcd_buffer_display();
void lcd_show_info();
// The queue (null until created) and the next record of the ring.
XQID lcd_text_queue();
lcd_msg_t* lcd_text_next_record();
// Back to power-on: no task, no queue (for tests).
void lcd_text_task_reset();
