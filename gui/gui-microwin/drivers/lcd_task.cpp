// The display task and its queue (see lcd_task.h).
#include "gui/gui-microwin/drivers/lcd_task.h"

#include <atomic>
#include <cstring>

#include "bsp/lcd/dispdrv.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "vx_io.h"

namespace {
std::atomic<QMsgq> g_qid{0};
std::atomic<QTaskId> g_app_task_id{0};
std::atomic<uint32_t> g_flushes{0};
// The frame buffer's lock: a kernel mutex, so the LCD task waiting for the
// drawing side counts as waiting and copies as soon as the drawing ends. It
// is made on first use (the drawing side may draw before the LCD task has
// started) and stays valid across a restart of the simulated target.
QKernelMutex g_fb_mx;
}  // namespace

void lcd_fb_lock() { g_fb_mx.lock(); }
void lcd_fb_unlock() { g_fb_mx.unlock(); }

QMsgq lcd_get_qid() { return g_qid.load(); }

int lcd_set_qid(QMsgq qid) {
  if (qid == 0) return -1;
  g_qid.store(qid);
  return 0;
}

QTaskId lcd_app_task_id() { return g_app_task_id.load(); }
uint32_t lcd_flush_count() { return g_flushes.load(); }

void lcd_task_init() {
  // the queue of a previous power-on is gone with it
  g_qid.store(0);
  g_flushes.store(0);
  // the reboot path and the boot-time menus ask through the display driver
  dispdrv_set_flush_request(flush_lcd);
  q_vxworks_task_create("LCD", 100, 4096, lcd_task, 0);
}

int send_msg_to_lcd(const uint8_t* msg, int length) {
  QMsgq q = g_qid.load();
  if (!q || !msg || length <= 0) return -1;
  return q_vxworks_msgq_send(q, msg, length, 1) == length ? 0 : -1;
}

int flush_lcd() {
  g_app_task_id.store(q_vxworks_task_id_self());
  uint8_t msg[LCD_MSG_BYTES] = {LCD_MSG_FLUSH};
  return send_msg_to_lcd(msg, sizeof msg);
}

void lcd_task(intptr_t) {
  QMsgq q = q_vxworks_msgq_create(LCD_QUEUE_MESSAGES, LCD_MSG_BYTES);
  lcd_set_qid(q);
  // one buffer for the task's life
  uint8_t msg[LCD_MSG_BYTES];
  for (;;) {
    std::memset(msg, 0, sizeof msg);
    if (q_vxworks_msgq_receive(q, msg, sizeof msg) < 1) {
      vx::printf("lcd task,,, p_msg not NULL so Error occur!!! ");
      q_vxworks_task_delay(10);
      continue;
    }
    if (msg[0] != LCD_MSG_FLUSH) continue;
    {
      LcdFbLock held;  // given back should the task be deleted mid-copy
      dispdrv_databuf_flush();
    }
    g_flushes.fetch_add(1);
  }
}
