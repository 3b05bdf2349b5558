// The two-line lists and screens of the text-panel boot menus (see
// text_menu_list.h).
#include "pform/application/uiu/text_menu_list.h"

#include <cstdio>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/uiu/text_panel.h"
#include "vxworks.h"

// Draws two-line lists and turns keys into moves or choices through one shared cursor.
// CURSOR_POSITION is the index of the item on the top line, and CURSOR_UP is 1 when the marker
// stands there, 0 when it is on the second line. Moving or selecting changes only that cursor, so
// the list must be drawn again to show it.
const char* const CHECK_FLAG[3] = {" ", ">", " "};

void text_menu_screen(const char* line0, const char* line1) {
  KPLCD_Clear(0);
  KPLCD_XY_Set(0, 0);
  if (line0) KPLCD_Display(line0);
  KPLCD_XY_Set(0, 1);
  if (line1) KPLCD_Display(line1);
  dispdrv_databuf_flush();
}

void text_menu_draw_list(const char* const* items) {
  KPLCD_Clear(0);
  KPLCD_XY_Set(0, 0);
  KPLCD_Display(CHECK_FLAG[CURSOR_UP]);
  KPLCD_Display(items[CURSOR_POSITION]);
  KPLCD_XY_Set(0, 1);
  KPLCD_Display(CHECK_FLAG[CURSOR_UP + 1]);
  KPLCD_Display(items[CURSOR_POSITION + 1]);
  dispdrv_databuf_flush();
}

int text_menu_list_move(uint8_t key, uint8_t count) {
  if (key == TM_KEY_UP) {
    // The marker moves within the window first; the window scrolls only once the marker is on top.
    // With 4 items, position 0 wraps to 3 and items 4 and 1 show.
    if (CURSOR_UP == 0) CURSOR_UP = 1;
    else CURSOR_POSITION = CURSOR_POSITION == 0 ? (uint8_t)(count - 1) : (uint8_t)(CURSOR_POSITION - 1);
    return 1;
  }
  if (key == TM_KEY_DOWN) {
    if (CURSOR_UP == 1) CURSOR_UP = 0;
    else CURSOR_POSITION = CURSOR_POSITION >= count - 1 ? 0 : (uint8_t)(CURSOR_POSITION + 1);
    return 1;
  }
  return 0;
}

int text_menu_chosen(uint8_t key, uint8_t count) {
  if (key >= 1 && key <= 9) return key <= count ? key : 0;
  if (key == TM_KEY_OK)
    for (uint8_t i = 1; i <= count; ++i)
      if (confirm_key(i, count)) return i;
  return 0;
}

void text_menu_select(uint8_t item) {
  CURSOR_UP = 1;
  CURSOR_POSITION = item >= 1 ? (uint8_t)(item - 1) : 0;
}

void text_menu_half_second() { taskDelay(sysClkRateGet() / 2); }
