// The LCD text task (see lcd_text_task.h): its producer, its control block,
// its four timers and the handling of each message on the text panel.
#include "pform/application/uiu/lcd_text_task.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bsp/board_startup.h"
#include "pform/application/main/log_service.h"
#include "pform/application/prov/upgrade_state.h"
#include "pform/application/uiu/display_requests.h"
#include "pform/application/uiu/text_panel.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vx_time.h"
#include "vxworks.h"

lcd_mcb_t lcd_mcb;
long diff_time = 0;

namespace {

constexpr uint32_t kQueueEvent = 1u << 5;
constexpr int kLcdType = 0;  // the LCD type the start-up leaves (sysLCD_Type_Get)

XQID g_q = nullptr;  // "LCDQ", null until the task is created

uint32_t now_seconds() {
  vx::timespec ts{};
  vx::clock_gettime_rt(&ts);
  return ts.tv_sec;
}
XTID g_task = 0;
bool g_created = false;
// The queue carries pointers into this ring, not copies, so a record must stay unchanged until the
// task has handled it.
lcd_msg_t g_ring[LCD_MSG_RING];
int g_next = 0;
// Each timer has a record of its own, so ticks use no slots of the ring and cannot overwrite a
// waiting request.
lcd_msg_t g_clock_rec, g_duration_rec, g_volume_rec, g_spot_rec;

void trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The message is formatted here, cut at 159 characters, and passed on as a "%s" argument, so a
// percent sign in displayed text is not read as a format. It uses lcd_mcb.spy, which
// lcdtask_create fills before its first trace.
void trace(const char* fmt, ...) {
  char buf[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  Xspy(lcd_mcb.spy, 3, "%s", buf);
}

// Writes to the panel without touching lcd_mcb.line. Notices, the clock and the volume bar rely on
// this: they cover the panel while the stored text survives for a later redraw.
void show_at(int col, int line, const char* text) {
  KPLCD_XY_Set(col, line);
  KPLCD_Display(text);
}

void clear_line(int line) {
  KPLCD_Clear(line == 0 ? 1 : 2);
  std::memset(lcd_mcb.line[line], ' ', LCD_LINE_BYTES - 1);
  lcd_mcb.line[line][LCD_LINE_BYTES - 1] = '\0';
}

void position(uint8_t arg, uint8_t* col, uint8_t* line) {
  *col = (uint8_t)((arg & 0x0F) * (kLcdType != 0 ? 2 : 1));
  *line = (uint8_t)(arg >> 4);
}

void clock_start() {
  if (lcd_mcb.clock_on) return;
  taskDelay(20);
  clear_line(1);
  lcdtimer_start(lcd_mcb.clock_timer, 500, "Clock", 250);
  lcd_mcb.clock_on = true;
}

void clock_stop() {
  if (!lcd_mcb.clock_on) return;
  lcdtimer_abort(lcd_mcb.clock_timer, "Clock");
  lcd_mcb.clock_on = false;
}

const char* const kVolumeBars[8] = {"L>_______H", "L>>______H", "L>>>_____H", "L>>>>____H",
                                    "L>>>>>___H", "L>>>>>>__H", "L>>>>>>>_H", "L>>>>>>>>H"};

void control(const lcd_msg_t& m) {
  switch (m.command) {
    case 0: lcd_mcb.time_got = true; break;
    case 2:
      // The count starts again from zero with each start request; the first tick comes after 1000
      // ms and one second's worth of ticks separates the later ones.
      lcd_mcb.duration = 0;
      lcd_mcb.duration_on = true;
      lcdtimer_start(lcd_mcb.duration_timer, 1000, "Duration", sysClkRateGet());
      break;
    case 3:
      lcd_mcb.duration_on = false;
      lcdtimer_abort(lcd_mcb.duration_timer, "Duration");
      break;
    case 4:
    case 7:
      position(m.arg, &lcd_mcb.dur_col, &lcd_mcb.dur_line);
      if (m.command == 7) trace("LCD: Duration Position (%d / %d)", lcd_mcb.dur_col, lcd_mcb.dur_line);
      break;
    case 5:
      lcd_mcb.clock_mode = m.arg == 1 ? 1 : 0;
      trace("LCD: Clock Mode(%d)", lcd_mcb.clock_mode);
      break;
    case 6:
      lcd_mcb.date_mode = m.arg <= 3 ? m.arg : 0;
      trace("LCD: Date Mode(%d)", lcd_mcb.date_mode);
      break;
    case 8:
      position(m.arg, &lcd_mcb.date_col, &lcd_mcb.date_line);
      trace("LCD: Date Position (%d / %d)", lcd_mcb.date_col, lcd_mcb.date_line);
      break;
    case 12:
      if (lcd_mcb.volume_on) lcd_mcb.clock_wanted = true;
      else clock_start();
      break;
    case 13:
      if (lcd_mcb.volume_on) lcd_mcb.clock_wanted = false;
      else clock_stop();
      break;
    case 14: {
      // The low four bits are the level, and a high part of 2 halves it to fit the eight bars:
      // 0x2F gives 15 / 2 = 7, the full bar. A level of 8 or more leaves the line blank.
      int level = m.arg & 0x0F;
      if ((m.arg >> 4) == 2) level /= 2;
      // Saved on the first volume message alone. A second one arrives with the clock already
      // stopped, and saving again would lose the wish to restart it.
      if (!lcd_mcb.volume_on) lcd_mcb.clock_wanted = lcd_mcb.clock_on;
      clock_stop();
      clear_line(1);
      if (level < 8) show_at(0, 1, kVolumeBars[level]);
      lcd_mcb.volume_on = true;
      // The earlier run is aborted before the new start, so each further volume message extends
      // the time the bar stays up.
      lcdtimer_abort(lcd_mcb.volume_timer, "Vol");
      lcdtimer_start(lcd_mcb.volume_timer, 2u * (uint32_t)sysClkRateGet(), "Vol", 0);
      break;
    }
    case 16:
      // The clock's state has to be saved before clock_stop clears it; command 17 uses it to bring
      // the clock back.
      lcd_mcb.clock_wanted = lcd_mcb.clock_on;
      clock_stop();
      KPLCD_Clear(0);
      show_at(0, 0, "WAN DISCONNECT");
      lcd_mcb.wan_notice = true;
      break;
    case 17:
      lcd_mcb.wan_notice = false;
      if (lcd_mcb.clock_wanted) clock_start();
      KPLCD_Clear(0);
      show_at(0, 0, lcd_mcb.line[0]);
      break;
    case 18:
    case 19:
      clock_stop();
      KPLCD_Clear(0);
      show_at(0, 0, m.command == 18 ? "IP CONFLICT" : "MAC CONFLICT");
      show_at(0, 1, m.text);
      break;
    default: break;
  }
}

void command(const lcd_msg_t& m) {
  switch (m.command) {
    case 1:
      for (int l = 0; l < 2; ++l) {
        std::memset(lcd_mcb.line[l], ' ', LCD_LINE_BYTES - 1);
        lcd_mcb.line[l][LCD_LINE_BYTES - 1] = '\0';
      }
      lcd_mcb.cur_col = lcd_mcb.cur_line = 0;
      // The stored lines are cleared in either case, but the panel is left alone while the volume
      // bar is showing.
      if (!lcd_mcb.volume_on) KPLCD_Clear(0);
      break;
    case 2:
    case 3: {
      int line = m.command - 2;
      std::memset(lcd_mcb.line[line], ' ', LCD_LINE_BYTES - 1);
      if (!lcd_mcb.volume_on) KPLCD_Clear(line + 1);
      break;
    }
    case 6:
    case 7: {
      int col = m.arg & 0x0F;
      char* l = lcd_mcb.line[(m.arg & 0x10) ? 1 : 0];
      int n = LCD_LINE_BYTES - 1;
      if (col >= n) break;
      if (m.command == 6) {
        // Deleting closes the gap and puts a space at the end; inserting at column 5 moves bytes 5
        // to 38 up by one and drops the old byte 39. Both keep the line at 40 characters.
        std::memmove(l + col, l + col + 1, (size_t)(n - col - 1));
        l[n - 1] = ' ';
      } else {
        std::memmove(l + col + 1, l + col, (size_t)(n - col - 1));
        l[col] = ' ';
      }
      break;
    }
    case 28: position(m.arg, &lcd_mcb.cur_col, &lcd_mcb.cur_line); break;
    default: break;  // 4, 5, 20, 22: the cursor, invisible on this panel
  }
}

void data(const lcd_msg_t& m) {
  // Empty text is ignored for each kind of data, so an empty date message does not erase the date
  // already stored.
  if (!m.text[0]) return;
  switch (m.command) {
    case 0:
    case 1: {
      trace(m.command == 0 ? "LCD: DATA_CHAR(%s)" : "LCD: DATA_2CHAR(%s)", m.text);
      if (m.command == 1) {
        size_t n = std::strlen(m.text);
        // A run of 18 or more spaces is dropped before it can overwrite text or move the cursor.
        if (n >= 18 && std::strspn(m.text, " ") == n) break;
      }
      int line = lcd_mcb.cur_line > 1 ? 1 : lcd_mcb.cur_line;
      char* l = lcd_mcb.line[line];
      int col = lcd_mcb.cur_col;
      // Copying stops at column 40 to keep the terminator, and the cursor ends behind the last
      // stored character, so the next message continues there.
      for (const char* p = m.text; *p && col < LCD_LINE_BYTES - 1; ++p) l[col++] = *p;
      if (lcd_mcb.volume_on) {
        std::snprintf(lcd_mcb.held, sizeof lcd_mcb.held, "%s", m.text);
      } else {
        show_at(lcd_mcb.cur_col, line, m.text);
      }
      lcd_mcb.cur_col = (uint8_t)col;
      break;
    }
    case 2:
      trace("LCD: DATE_DATA(%s)", m.text);
      // Until control command 0 has set time_got, each date message sets the clock back to the
      // start time, replacing an offset given through lcd_set_difftime.
      if (!lcd_mcb.time_got) {
        // the clock the display shows starts at 1 January 2005, 12:00:00
        vx::tm t{};
        t.tm_year = 105;
        t.tm_mday = 1;
        t.tm_hour = 12;
        diff_time = (long)vx::mktime(&t) - (long)now_seconds();
      }
      std::snprintf(lcd_mcb.date, sizeof lcd_mcb.date, "%s", m.text);
      break;
    default: break;
  }
}

void clock_tick() {
  // A tick may still be queued when the clock is stopped, so the flag is checked again here.
  if (!lcd_mcb.clock_on || get_upgrade_running() || BOOT_KEY != 0) return;
  vx::tm t{};
  if (!lcd_gettime(&t)) return;
  show_at(lcd_mcb.date_col, lcd_mcb.date_line, lcd_mcb.date);
  int hour = t.tm_hour;
  // In 12-hour mode 15 becomes 3 and is shown as 03, while 12 stays 12.
  if (lcd_mcb.clock_mode == 0 && hour > 12) hour -= 12;
  char text[16];
  std::snprintf(text, sizeof text, lcd_mcb.colon ? " %02d:%02d" : " %02d %02d", hour, t.tm_min);
  lcd_mcb.colon = !lcd_mcb.colon;
  show_at(lcd_mcb.date_col + (kLcdType == 0 ? 12 : 20), lcd_mcb.date_line, text);
}

void upgrade_progress(const lcd_msg_t& m) {
  trace("LCD: LCD_UPGRADE. index(%d) progress(%d)", m.arg, m.arg2);
  KPLCD_Clear(0);
  const char* t = "[UPGRADE]KNOWN STATE";
  switch (m.arg) {
    case 1: t = "[UPGRADE]UPGRADE START"; break;
    case 2: t = kLcdType == 0 ? "[UPGRADE]DOWNLOADING" : "[UPGRADE]IMAGE DOWNLOADING"; break;
    case 3: t = kLcdType == 0 ? "[UPGRADE]ERASING" : "[UPGRADE]OLD IMAGE ERASING"; break;
    case 4: t = kLcdType == 0 ? "[UPGRADE]WRITING" : "[UPGRADE]NEW IMAGE WRITING"; break;
    case 7: t = "[UPGRADE]UPGRADE FINISH"; break;
    default: break;
  }
  show_at(0, 0, t);
  // A progress of zero leaves the second line empty.
  if (m.arg2) {
    char line[40];
    std::snprintf(line, sizeof line, kLcdType == 0 ? "PROGRESS : %d%%" : "PROGRESS PERCENTAGE : %d%%", m.arg2);
    show_at(0, 1, line);
  }
}

void handle(const lcd_msg_t& m) {
  switch (m.event) {
    case LCD_EV_CONTROL: control(m); break;
    case LCD_EV_COMMAND: command(m); break;
    case LCD_EV_DATA: data(m); break;
    case LCD_EV_CLOCK_TICK: clock_tick(); break;
    case LCD_EV_VOLUME_END:
      lcd_mcb.volume_on = false;
      clear_line(1);
      lcd_mcb.held[0] = '\0';  // the text held back is discarded
      if (lcd_mcb.clock_wanted) clock_start();
      break;
    case LCD_EV_IP_CHANGED:
      // Set before the delay, and from then on lcdtask discards what it takes from the queue, so
      // nothing can replace the reboot notice.
      lcd_mcb.reboot_notice = true;
      clock_stop();
      lcdtimer_abort(lcd_mcb.spot_timer, "Spot");
      taskDelay(300);
      KPLCD_Clear(0);
      show_at(0, 0, "IP CHANGED.");
      show_at(0, 1, "NOW REBOOT...");
      break;
    case LCD_EV_UPGRADE: upgrade_progress(m); break;
    case LCD_EV_DURATION_TICK:
      ++lcd_mcb.duration;
      // A tick queued before the stop request can still arrive; it is counted but not drawn. A
      // count of 125 shows as 02:05.
      if (lcd_mcb.duration_on) {
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u", (unsigned)(lcd_mcb.duration / 60),
                      (unsigned)(lcd_mcb.duration % 60));
        show_at(lcd_mcb.dur_col, lcd_mcb.dur_line, text);
      }
      break;
    case LCD_EV_SPOT_TICK:
    case LCD_EV_NOTICE_BYTE: break;
    default: trace("LCD: Unknown event"); break;
  }
}

void lcdtask(intptr_t) {
  for (;;) {
    XevWait(kQueueEvent, -1);
    // One event may stand for several messages, so the queue is emptied before waiting again.
    while (void* r = XqWait(g_q)) {
      if (lcd_mcb.reboot_notice) continue;
      handle(*static_cast<lcd_msg_t*>(r));
      LCD_Flush();
    }
  }
}

// Ties a timer to the record it will queue. The record must outlive the timer, hence the static
// ones. A failed creation gives null, which lcdtimer_start and lcdtimer_abort report as an error.
XTMRID make_timer(lcd_msg_t* rec, uint32_t event, const char* failure) {
  std::memset(rec, 0, sizeof *rec);
  rec->event = event;
  XTMRID t = XtmrCreate(g_q, rec);
  if (!t) trace(failure, -1);
  return t;
}

}  // namespace

XQID lcd_text_queue() { return g_q; }

// Hands out the slots in turn without clearing them, so the caller must set each field its event
// uses. A slot comes round again after 80 calls.
lcd_msg_t* lcd_text_next_record() {
  lcd_msg_t* m = &g_ring[g_next];
  g_next = (g_next + 1) % LCD_MSG_RING;
  return m;
}

int lcdtask_create(int level, const char* phone_id) {
  if (!g_created) {
    // Done on the first call alone; the trace handle is taken here because every later trace needs
    // it. A phone id of "201" is stored as "201:", and a null one as ":".
    std::memset(&lcd_mcb, 0, sizeof lcd_mcb);
    lcd_mcb.spy = gg_spy_table_add_entry("LCD", level);
    lcd_mcb.date_col = 0;
    lcd_mcb.date_line = 1;
    lcd_mcb.clock_mode = 0;
    std::snprintf(lcd_mcb.phone_id, sizeof lcd_mcb.phone_id, "%s:", phone_id ? phone_id : "");
    g_created = true;
  }
  g_task = XtCreate("LCD", 1, 8192, lcdtask, 0);
  if (!g_task) vx::printf("LCD Task: Failed. rc = %d\n", -1);
  vx::printf("[BOOTMSG] LCD Task Configured.\n");
  g_q = XqCreate("LCDQ", LCD_MSG_RING, g_task, kQueueEvent);
  if (!g_q) {
    trace("MAIN Queue Task: Failed. rc = %d", -1);
    return 1;
  }
  // The timers come after the queue, since each is created with the queue it posts to.
  lcd_mcb.clock_timer = make_timer(&g_clock_rec, LCD_EV_CLOCK_TICK, "LCD Timer: Failed. rc = %d");
  lcd_mcb.duration_timer = make_timer(&g_duration_rec, LCD_EV_DURATION_TICK, "LCD Duration Timer: Failed. rc = %d");
  lcd_mcb.volume_timer = make_timer(&g_volume_rec, LCD_EV_VOLUME_END, "LCD Vol Timer: Failed. rc = %d");
  lcd_mcb.spot_timer = make_timer(&g_spot_rec, LCD_EV_SPOT_TICK, "LCD Spot Timer: Failed. rc = %d");
  return 1;
}

// Forgets the handles without deleting the task, queue or timers. The control block keeps its
// contents until the next lcdtask_create, which zeroes it because g_created is false again.
void lcd_text_task_reset() {
  g_q = nullptr;
  g_task = 0;
  g_created = false;
  g_next = 0;
  diff_time = 0;
}

// Stores the distance from the system time rather than the time itself, so the clock keeps running
// with the system time.
void lcd_set_difftime(const long* seconds) {
  if (seconds) diff_time = *seconds - (long)now_seconds();
}

int lcd_gettime(vx::tm* out) {
  uint32_t now = (uint32_t)((long)now_seconds() + diff_time);
  return vx::localtime_r(&now, out) ? 1 : 0;
}

int lcd_check_2byte(const char* text) { return text && ((uint8_t)*text & 0x80) ? 1 : 0; }

// Counts characters in the first length bytes, taking a byte of 0x80 or more together with the
// next as one: five bytes holding one letter and two pairs give 3. It does not stop at a
// terminator, so length must not exceed the text.
int lcd_get_str_length(const char* text, int length) {
  int n = 0;
  for (int i = 0; text && i < length; ++i, ++n)
    if ((uint8_t)text[i] >= 0x80) ++i;
  return n;
}

// The delay is in milliseconds but the period in clock ticks, converted here with the fraction
// dropped: 250 ticks at 500 Hz give 500 ms.
int lcdtimer_start(XTMRID timer, uint32_t delay_ms, const char* name, uint32_t period_ticks) {
  uint32_t period_ms = period_ticks * 1000u / (uint32_t)sysClkRateGet();
  if (!timer || XtmrStart(timer, delay_ms, period_ms) != 0) {
    trace("%s Timer run Error", name);
    return -1;
  }
  return 0;
}

int lcdtimer_abort(XTMRID timer, const char* name) {
  if (!timer || XtmrAbort(timer) != 0) {
    trace("%s Timeout Error", name);
    return -1;
  }
  return 0;
}

void lcd_buffer_display() {}

void lcd_show_info() {
  vx::printf("########################################\n");
  vx::printf("# Spy level          : %d\n", XspyGetLevel(lcd_mcb.spy));
  vx::printf("# Timer id           : %p\n", (void*)lcd_mcb.clock_timer);
  vx::printf("# Time Get flag      : %s\n", lcd_mcb.time_got ? "TRUE" : "FALSE");
  vx::printf("# Clock Mode         : %s\n", lcd_mcb.clock_mode ? "24HOUR" : "12HOUR");
  vx::printf("# Date Mode          : %d\n", lcd_mcb.date_mode);
  vx::printf("# Duration position  : %d / %d\n", lcd_mcb.dur_col, lcd_mcb.dur_line);
  vx::printf("# Date position      : %d / %d\n", lcd_mcb.date_col, lcd_mcb.date_line);
  if (lcd_mcb.phone_id[0]) vx::printf("# Phone id data      : %s\n", lcd_mcb.phone_id);
  if (lcd_mcb.date[0]) vx::printf("# Date data          : %s\n", lcd_mcb.date);
  vx::printf("# Char data          : %s\n", lcd_mcb.line[0]);
  vx::printf("# Two Char data      : %s\n", lcd_mcb.line[1]);
  vx::printf("########################################\n");
}
