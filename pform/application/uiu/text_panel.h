// The text panel: the character-display interface of the boot-time
// diagnostic and set-up menus, drawn on the colour LCD as a framed panel with
// a title bar and two text lines addressed by column and line. Cell (column
// c, line l) starts at x = 20 + 9c, y = 98 + 36l. Nothing here flushes except
// LCD_Flush.
#pragma once
#include <cstdint>

// The cursor, each kept modulo 256.
extern uint8_t pos_x;
extern uint8_t pos_y;
// Whether the caret is drawn.
extern int g_bCaretBlink;

// 0 draws the whole panel (with the title of the boot mode), 1 clears text
// line 0, 2 text line 1; only the low byte of the area counts.
void KPLCD_Clear(int area);
void KPLCD_XY_Set(int column, int line);
// Draws the text's bytes literally at the cursor and moves the cursor right
// by its length; returns the length (0 for a null text).
int KPLCD_Display(const char* text);
void LCD_Flush();
// Draws the caret when it is not drawn, erases it when it is.
void lcdcarret();
// Target-shell aids: a periodic timer that blinks the caret every `period`
// system ticks; the timer (a small number), or 0 when it cannot be made.
intptr_t open_cursor_timer(int period);
int close_cursor_timer(intptr_t timer);
// Target-shell aid: register values of a character panel for the controller.
void KPLCD_Driver_Init();

// Entry points of the old character display; they do nothing.
void KPLCD_HW_Init();
void KPLCD_0xff_Fill();
void KPLCD_InstRegWrite(int value);
void KPLCD_Send_Data(int value);
void KPLCD_Send_DDRAM(int address, int value);
int KPLCD_Busy_Check();
void KPLCD_2CH_Display(const char* text);
void KPLCD_1CH_Display(int c);
void KPLCD_KPMenu_Csr_Set(int column, int line);
void KPLCD_Cursor_Set(int on);
void outhan(const char* text);
void lcd_reset();
void test();

void text_panel_shell_init();
