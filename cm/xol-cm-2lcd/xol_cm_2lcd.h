// The PBX's two-line character display: the stream of display commands and
// text that the PBX's LCD message carries is interpreted into the handle's
// two lines of 25 two-byte cells (24 columns and a zero cell) and its write
// cursor; the applications draw the lines from the LCD indication and show
// the cursor from the two process-wide words below.
//
// Positions (write cursor and operands): 0-15 line 1 columns 0-15, 16-31
// line 2 columns 0-15, 64-71 line 1 columns 16-23, 80-87 line 2 columns
// 16-23; other values are no position.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

constexpr int Q_LCD_COLUMNS = 24;
constexpr int Q_LCD_LINE_BYTES = 2 * Q_CM_LCD_CELLS;  // 50
constexpr int _Q_LCD_CHAR_MAX = 32;

// Read by the applications when they draw the lines: 1 show a cursor, 0 hide
// it, and the shown cursor's position (in the position values above).
extern volatile uint32_t gbLcdCursor;
extern volatile int32_t giLcdCursorPos;

// Interprets `length` bytes of a command stream into the handle's lines.
// 0 when the stream ended with 0x00 or 0xFF or at its last byte (the caller
// then sends the LCD indication); -1 when it ended with 0x1F (both lines
// cleared, no indication) or the handle or stream is missing. No byte
// beyond `length` is read: a command whose operand is missing ends the
// stream, a text is cut at the end of the data, and the first byte of a
// two-byte character at the end of a mixed text is dropped.
int q_cm_2lcd_parser(QCm* cm, const uint8_t* stream, int length);

// The commands; 0, or -1 for a missing handle.
int _q_cm_2lcd_input_char(QCm* cm, const uint8_t* text, int n);
int _q_cm_2lcd_input_2char(QCm* cm, const uint8_t* text, int n);
// -1 as well when p is no position (the cursor is then unchanged).
int _q_cm_2lcd_position(QCm* cm, int p);
int _q_cm_2lcd_blank(QCm* cm, int p);
int _q_cm_2lcd_shift_left(QCm* cm, int p);
int _q_cm_2lcd_shift_right(QCm* cm, int p);
// Zeroes `size` bytes of a line and blanks its 24 display cells.
int _q_cm_2lcd_clear_line(QCmLcdCell* line, int size);
// 1 when the byte starts a two-byte character (0x80 or above).
int _q_cm_2lcd_check_2byte(const uint8_t* byte);
// The whole characters in n bytes of text (a two-byte character counts
// once; a first byte without its second one at the end is not counted).
int _q_cm_2lcd_get_str_length(const uint8_t* text, int n);

// The line and column of a position, false for no position.
bool q_cm_2lcd_place(int p, int* line, int* column);
