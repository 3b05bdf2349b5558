// The display task "LCD": it copies the drawing buffer to the panel when a
// window flush (or the reboot path, or the boot-time menus) asks for it.
// Instead of suspending the task that asked while it copies, the copy holds
// the frame-buffer lock, which the graphical task holds too while it draws
// and flushes a window: no drawing lands in the buffer during a copy.
#pragma once
#include <cstdint>

#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

constexpr int LCD_MSG_BYTES = 10;   // byte 0 the type, the rest carry nothing
constexpr uint8_t LCD_MSG_FLUSH = 1;
constexpr int LCD_QUEUE_MESSAGES = 3;

// Spawns "LCD" (priority 100, stack 4096); the task makes its queue at start.
void lcd_task_init();
// Records the caller as the task that asked, then posts a flush, waiting for
// room when three wait already. 0, or -1 when posting fails (no LCD task yet).
int flush_lcd();
// Posts length bytes to the display queue, waiting without limit; 0 or -1.
int send_msg_to_lcd(const uint8_t* msg, int length);
// The task body.
void lcd_task(intptr_t);

QMsgq lcd_get_qid();
// Stores a non-zero queue identifier and returns 0; -1 for 0 (the old one stays).
int lcd_set_qid(QMsgq qid);
// The task that last called flush_lcd (0 before the first).
QTaskId lcd_app_task_id();
// Flush requests served since power-on (tests, benchmarks).
uint32_t lcd_flush_count();

// The frame-buffer lock: held by the LCD task for its copy and by whoever
// draws into the drawing buffer. Recursive for its holder.
void lcd_fb_lock();
void lcd_fb_unlock();
class LcdFbLock {
 public:
  LcdFbLock() { lcd_fb_lock(); }
  ~LcdFbLock() { lcd_fb_unlock(); }
  LcdFbLock(const LcdFbLock&) = delete;
  LcdFbLock& operator=(const LcdFbLock&) = delete;
};
