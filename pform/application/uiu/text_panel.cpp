// The text panel of the boot-time menus (see text_panel.h).
#include "pform/application/uiu/text_panel.h"

#include <cstring>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/uiu/lcd_print.h"
#include "target/board.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vxworks.h"

// Draws a two-line text panel in pixels and blinks a caret on it. Setting the position and
// displaying text both change pos_x and pos_y, which count characters and lines, and the caret is
// drawn from the same pair. Clearing leaves them alone, so a caller sets the position before
// writing. Text and caret drawing do not flush here; LCD_Flush does that as a separate step. A
// caret timer toggles the caret from its watchdog routine until it is closed.
uint8_t pos_x = 0;
uint8_t pos_y = 0;
// 1 while the caret is painted, 0 while it is erased.
int g_bCaretBlink = 0;

namespace {

constexpr uint32_t kScreen = 0xF0F0F0;   // 240, 240, 240
constexpr uint32_t kShadow = 0x807A7A;   // 128, 122, 122
constexpr uint32_t kPanel = 0xE7E1E1;    // 231, 225, 225
constexpr uint32_t kTitleBar = 0xB7B1B1; // 183, 177, 177
constexpr uint32_t kCaret = 0x646464;    // 100, 100, 100

void draw_caret(uint32_t colour) {
  int x = 40 + 9 * pos_x, y = 98 + 36 * pos_y;
  fill_rect_color(x, y, x + 6, y + 18, colour);
}

// The caret timers: watchdog timers that blink the caret and arm themselves
// again. A timer is handed out as its slot number + 1, so that a number typed
// at the shell that names no timer is refused rather than followed.
constexpr int kCaretTimers = 4;
// A slot is free exactly when wd is null; period is the watchdog delay in ticks.
struct CaretTimer {
  WDOG_ID wd;
  int period;
};
CaretTimer g_caret_timers[kCaretTimers];

void caret_tick(intptr_t slot) {
  CaretTimer& t = g_caret_timers[slot];
  // A closed slot ends the chain here, before anything is drawn or armed again.
  if (!t.wd) return;
  lcdcarret();
  // A watchdog fires once per start, so each tick must start the next.
  wdStart(t.wd, t.period, caret_tick, slot);
}

}  // namespace

void KPLCD_Clear(int area) {
  switch (area & 0xFF) {
    case 0: {
      fill_rect_color(0, 0, LCD_SCREEN_WIDTH - 1, LCD_SCREEN_HEIGHT - 1, kScreen);
      // The shadow goes first, 3 pixels right and down, so that the panel painted over it leaves
      // only its right and bottom edges.
      fill_rect_color(13, 53, 313, 173, kShadow);
      fill_rect_color(10, 50, 310, 170, kPanel);
      fill_rect_color(10, 50, 310, 78, kTitleBar);
      lcd_draw_line(11, 78, 310, 78, kShadow);
      int mode = get_bootMode();
      if (mode == 1) lcdprintf_title(40, 55, "%s", "Auto Diagnostic Test");
      else if (mode == 2) lcdprintf_title(40, 55, "%s", "Configuration Setup");
      // These two strips match the text lines at y 98 and 134; areas 1 and 2 blank one strip each.
      fill_rect_color(10, 98, 310, 116, kPanel);
      fill_rect_color(10, 134, 310, 152, kPanel);
      break;
    }
    case 1: fill_rect_color(10, 98, 310, 116, kPanel); break;
    case 2: fill_rect_color(10, 134, 310, 152, kPanel); break;
    default: break;
  }
}

void KPLCD_XY_Set(int column, int line) {
  pos_x = (uint8_t)column;
  pos_y = (uint8_t)line;
}

int KPLCD_Display(const char* text) {
  if (!text) return 0;
  size_t len = std::strlen(text);
  lcdprintf(20 + 9 * pos_x, 98 + 36 * pos_y, "%s", text);
  // Successive calls continue on the same line; the column is a byte and wraps past 255.
  pos_x = (uint8_t)(pos_x + len);
  return (int)len;
}

void LCD_Flush() { dispdrv_databuf_flush(); }

void lcdcarret() {
  if (g_bCaretBlink) {
    draw_caret(kPanel);
    g_bCaretBlink = 0;
  } else {
    draw_caret(kCaret);
    g_bCaretBlink = 1;
  }
}

intptr_t open_cursor_timer(int period) {
  if (period < 1) period = 1;
  int slot = -1;
  for (int i = 0; i < kCaretTimers && slot < 0; ++i)
    if (!g_caret_timers[i].wd) slot = i;
  WDOG_ID wd = slot >= 0 ? wdCreate() : nullptr;
  if (!wd) {
    errnoSet(S_objLib_OBJ_UNAVAILABLE);
    vx::perror("timer: Error in creating the timer");
    return 0;
  }
  int key = intLock();
  // The slot is filled before the watchdog starts, because a tick that found wd null would return
  // without arming the next one.
  g_caret_timers[slot] = CaretTimer{wd, period};
  intUnlock(key);
  if (wdStart(wd, period, caret_tick, slot) != OK) {
    vx::perror("timer: Error in setting the timer");
    key = intLock();
    // A failed start gives the slot back before the watchdog is deleted.
    g_caret_timers[slot].wd = nullptr;
    intUnlock(key);
    wdDelete(wd);
    return 0;
  }
  return slot + 1;
}

int close_cursor_timer(intptr_t timer) {
  // The range test comes first so that the index stays within the table; timer 4 is slot 3.
  if (timer < 1 || timer > kCaretTimers || !g_caret_timers[timer - 1].wd) {
    errnoSet(S_objLib_OBJ_ID_ERROR);
    vx::perror("timedemo: Error in deleting the timer");
    return 0;
  }
  // the tick runs in interrupt context: take the timer away from under it
  int key = intLock();
  WDOG_ID wd = g_caret_timers[timer - 1].wd;
  g_caret_timers[timer - 1].wd = nullptr;
  intUnlock(key);
  wdDelete(wd);
  // With the timer gone, a caret still painted would stay on the panel, so one more toggle erases
  // it.
  if (g_bCaretBlink) lcdcarret();
  return 1;
}

void KPLCD_Driver_Init() {
  mmio_write32(0xA8612304, 0x00000401);
  mmio_write32(0xA8612328, 0x00300301);
  mmio_write32(0xA861232C, 0x1D1D9130);
  mmio_write32(0xA8612330, 0x050510EF);
  mmio_write32(0xA8612334, 0x03300000);
  mmio_write32(0xA8612338, 0);
  // Clears four consecutive registers, the end address included.
  for (uint32_t a = 0xA8612344; a <= 0xA8612350; a += 4) mmio_write32(a, 0);
}

// These calls have no effect, and the busy check reports 0 at once.
void KPLCD_HW_Init() {}
void KPLCD_0xff_Fill() {}
void KPLCD_InstRegWrite(int) {}
void KPLCD_Send_Data(int) {}
void KPLCD_Send_DDRAM(int, int) {}
int KPLCD_Busy_Check() { return 0; }
void KPLCD_2CH_Display(const char*) {}
void KPLCD_1CH_Display(int) {}
void KPLCD_KPMenu_Csr_Set(int, int) {}
void KPLCD_Cursor_Set(int) {}
void outhan(const char*) {}
void lcd_reset() {}
void test() {}

void text_panel_shell_init() {
  sim::shell_add_symbol("KPLCD_Clear", &KPLCD_Clear);
  sim::shell_add_symbol("KPLCD_XY_Set", &KPLCD_XY_Set);
  sim::shell_add_symbol("KPLCD_Display", &KPLCD_Display);
  sim::shell_add_symbol("LCD_Flush", &LCD_Flush);
  sim::shell_add_symbol("lcdcarret", &lcdcarret);
  sim::shell_add_symbol("open_cursor_timer", &open_cursor_timer);
  sim::shell_add_symbol("close_cursor_timer", &close_cursor_timer);
  sim::shell_add_symbol("KPLCD_Driver_Init", &KPLCD_Driver_Init);
}
