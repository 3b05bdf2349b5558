// The interpreter of the PBX's display commands. It runs in the CM task on
// the data of one LCD message and changes the handle's lines incrementally,
// so the display persists between messages. Every read is bounded by the
// end of the message's data; no cell beyond column 23 is ever written.
#include "cm/xol-cm-2lcd/xol_cm_2lcd.h"

#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"

volatile uint32_t gbLcdCursor = 0;
// Text, blank and position commands copy the write cursor into this word; the step commands move
// it alone, so the two can differ until the next copy.
volatile int32_t giLcdCursorPos = 0;

namespace {
Q_TRACE_UNIT(Q_MOD_CM);  // the call manager's own module

constexpr QCmLcdCell kBlank{0, 0x20};

// The command bytes.
enum : uint8_t {
  LCD_END = 0x00,
  LCD_CLEAR_ALL = 0x01,
  LCD_CLEAR_LINE1 = 0x02,
  LCD_CLEAR_LINE2 = 0x03,
  LCD_SHIFT_LEFT = 0x06,
  LCD_SHIFT_RIGHT = 0x07,
  LCD_TEXT = 0x08,
  LCD_BLANK = 0x0C,
  LCD_CURSOR_OFF = 0x14,
  LCD_CURSOR_OFF2 = 0x15,
  LCD_CURSOR_ON = 0x16,
  LCD_CURSOR_ON2 = 0x17,
  LCD_CURSOR_BACK = 0x19,
  LCD_CURSOR_ON_STEP = 0x1A,
  LCD_CURSOR_BACK2 = 0x1B,
  LCD_CURSOR_ON_STEP2 = 0x1C,
  LCD_POSITION = 0x1D,
  LCD_TEXT_2BYTE = 0x1E,
  LCD_CLEAR_END = 0x1F,
  LCD_END2 = 0xFF,
};

// Reports a missing handle through the assertion hook and tells the caller to return -1 before it
// touches the handle.
bool missing(const QCm* cm) {
  if (cm) return false;
  q_assert_failed("cm", __FILE__, __LINE__);
  return true;
}

QCmLcdCell* line_of(QCm* cm, int line) { return cm->lcd[line]; }

void show_write_cursor(const QCm* cm) { giLcdCursorPos = (int32_t)cm->lcd_flag; }

// The shown cursor one position back or on, kept on the positions' ranges.
void step_shown_cursor(int by) {
  // Stepping on stops at the end of a range (31 to 32 gives 31, 71 to 72 gives 71). Stepping back
  // from the start of a range lands on the end of the one below: 64 gives 31 and 80 gives 71.
  int32_t v = giLcdCursorPos + by;
  if (v < 0) v = 0;
  else if (v >= 32 && v <= 63) v = 31;
  else if (v >= 72 && v <= 79) v = 71;
  else if (v >= 88) v = 87;
  giLcdCursorPos = v;
}
}  // namespace

bool q_cm_2lcd_place(int p, int* line, int* column) {
  int l, c;
  if (p >= 0 && p <= 15) l = 0, c = p;
  else if (p >= 16 && p <= 31) l = 1, c = p - 16;
  else if (p >= 64 && p <= 71) l = 0, c = p - 48;
  else if (p >= 80 && p <= 87) l = 1, c = p - 64;
  else return false;
  if (line) *line = l;
  if (column) *column = c;
  return true;
}

int _q_cm_2lcd_clear_line(QCmLcdCell* line, int size) {
  if (!line || size < 0) {
    q_assert_failed("line", __FILE__, __LINE__);
    return -1;
  }
  if (size > Q_LCD_LINE_BYTES) size = Q_LCD_LINE_BYTES;
  std::memset(line, 0, (size_t)size);
  // For the full 50 bytes this blanks cells 0 to 23 and leaves the 25th as the memset made it, a
  // zero cell behind the text.
  int cells = size / 2 < Q_LCD_COLUMNS ? size / 2 : Q_LCD_COLUMNS;
  for (int i = 0; i < cells; ++i) line[i] = kBlank;
  return 0;
}

int _q_cm_2lcd_check_2byte(const uint8_t* byte) { return byte && *byte >= 0x80 ? 1 : 0; }

// Walks the text in steps of one or two bytes, so the bytes B0 A1 41 count as 2. A null text or an
// n of zero or less gives 0.
int _q_cm_2lcd_get_str_length(const uint8_t* text, int n) {
  if (!text) return 0;
  int k = 0;
  for (int i = 0; i < n;) {
    if (_q_cm_2lcd_check_2byte(text + i)) {
      if (i + 1 >= n) break;  // half a character: not counted
      i += 2;
    } else {
      ++i;
    }
    ++k;
  }
  return k;
}

// Puts each byte in a cell of its own with attribute 0, even bytes of 0x80 and above; pairs are
// the business of _q_cm_2lcd_input_2char.
int _q_cm_2lcd_input_char(QCm* cm, const uint8_t* text, int n) {
  if (missing(cm)) return -1;
  if (!text || n < 0) n = 0;
  uint32_t c = cm->lcd_flag;
  int line, column, room;
  // The room reaches to column 23, not just to column 15 where this position range ends: at cursor
  // 10 there are 14 cells.
  if (c <= 15) line = 0, column = (int)c, room = Q_LCD_COLUMNS - (int)c;
  else if (c <= 31) line = 1, column = (int)c - 16, room = Q_LCD_COLUMNS - ((int)c - 16);
  else if (c >= 64 && c <= 71) line = 0, column = 16 + ((int)c - 64), room = 8 - ((int)c - 64);
  else if (c >= 80 && c <= 87) line = 1, column = 16 + ((int)c - 80), room = 8 - ((int)c - 80);
  else {
    cm->lcd_flag = c + (uint32_t)n;  // no position: nothing is written
    return 0;
  }
  // Text beyond the room is dropped, never wrapped to the other line, and the cursor advances only
  // by what was written.
  int k = n < room ? n : room;
  QCmLcdCell* cells = line_of(cm, line);
  for (int i = 0; i < k; ++i) cells[column + i] = QCmLcdCell{0, text[i]};
  cm->lcd_flag = c + (uint32_t)k;
  return 0;
}

// Converts the text to cells first, so that the split between the lines and the cursor count
// characters rather than bytes.
int _q_cm_2lcd_input_2char(QCm* cm, const uint8_t* text, int n) {
  if (missing(cm)) return -1;
  if (!text || n < 0) n = 0;
  // the characters as cells; a first byte without its second is dropped
  QCmLcdCell chars[256];
  int k = 0;
  // The parser's count is a single byte, so its texts give at most 255 cells; the bound protects
  // the array from longer texts of other callers.
  for (int i = 0; i < n && k < (int)(sizeof chars / sizeof chars[0]);) {
    if (_q_cm_2lcd_check_2byte(text + i)) {
      if (i + 1 >= n) break;
      chars[k++] = QCmLcdCell{text[i], text[i + 1]};
      i += 2;
    } else {
      chars[k++] = QCmLcdCell{0, text[i]};
      ++i;
    }
  }
  uint32_t c = cm->lcd_flag;
  if (c <= 16) {
    int col = (int)c;
    int first = (int)c + k <= 16 ? k : 16 - (int)c;
    for (int i = 0; i < first; ++i) cm->lcd[0][col + i] = chars[i];
    for (int i = first, col2 = 0; i < k && col2 < Q_LCD_COLUMNS; ++i, ++col2) cm->lcd[1][col2] = chars[i];
    cm->lcd_flag = c + (uint32_t)k;
  } else if (c <= 31) {
    int col = (int)c - 16;
    int m = k < 32 - (int)c ? k : 32 - (int)c;
    for (int i = 0; i < m; ++i) cm->lcd[1][col + i] = chars[i];
    cm->lcd_flag = c + (uint32_t)m;
  }
  // at 32 or more nothing is placed and the cursor stays
  return 0;
}

int _q_cm_2lcd_position(QCm* cm, int p) {
  if (missing(cm)) return -1;
  // Null outputs make this a pure validity check, done before the cursor is changed.
  if (!q_cm_2lcd_place(p, nullptr, nullptr)) return -1;
  cm->lcd_flag = (uint32_t)p;
  return 0;
}

int _q_cm_2lcd_blank(QCm* cm, int p) {
  if (missing(cm)) return -1;
  int line, column;
  if (q_cm_2lcd_place(p, &line, &column)) cm->lcd[line][column] = kBlank;
  // The cursor moves behind p even when p is no position and no cell was blanked.
  cm->lcd_flag = (uint32_t)(p + 1);
  return 0;
}

// Removes the cell at p and closes the gap from the right. The write cursor chooses the line and
// stays where it is; p supplies only the column.
int _q_cm_2lcd_shift_left(QCm* cm, int p) {
  if (missing(cm)) return -1;
  // the line and the column follow the write cursor's range
  uint32_t c = cm->lcd_flag;
  int line, column;
  if (c <= 15) line = 0, column = p;
  else if (c <= 31) line = 1, column = p - 16;
  else if (c >= 64 && c <= 71) line = 0, column = p - 48;
  else if (c >= 80 && c <= 87) line = 1, column = p - 64;
  else return 0;
  // An operand that belongs to another range can fall outside the line: with the cursor at 16 to
  // 31, p = 5 gives column -11 and nothing moves.
  if (column < 0 || column >= Q_LCD_COLUMNS) return 0;
  QCmLcdCell* cells = cm->lcd[line];
  // The loop ends one cell early so that the zero cell behind column 23 is not pulled into the
  // display.
  for (int i = column; i < Q_LCD_COLUMNS - 1; ++i) cells[i] = cells[i + 1];
  cells[Q_LCD_COLUMNS - 1] = kBlank;
  return 0;
}

int _q_cm_2lcd_shift_right(QCm* cm, int p) {
  if (missing(cm)) return -1;
  // Here the line comes from p itself, not from the earlier cursor, and the cursor takes p even
  // when p is no position.
  cm->lcd_flag = (uint32_t)p;
  if (p >= _Q_LCD_CHAR_MAX) q_assert_failed("position < _Q_LCD_CHAR_MAX", __FILE__, __LINE__);
  int line, column;
  if (!q_cm_2lcd_place(p, &line, &column)) return 0;
  QCmLcdCell* cells = cm->lcd[line];
  // Runs from the right end so that each cell is copied before it is overwritten; what stood in
  // column 23 is lost.
  for (int i = Q_LCD_COLUMNS - 1; i > column; --i) cells[i] = cells[i - 1];
  cells[column] = kBlank;
  return 0;
}

// A single forward pass: each command byte is followed by its operands, and the helpers change the
// handle at once. What was drawn before the data ended therefore stays.
int q_cm_2lcd_parser(QCm* cm, const uint8_t* stream, int length) {
  if (!cm || !stream) {
    q_assert_failed("cm && stream", __FILE__, __LINE__);
    return -1;
  }
  int i = 0;
  // The operand at i, or false at the end of the data (the stream ends there).
  auto operand = [&](int* v) {
    if (i >= length) return false;
    *v = stream[i++];
    return true;
  };
  // The n text bytes that follow, cut at the end of the data.
  auto text = [&](const uint8_t** t, int* n) {
    int count;
    if (!operand(&count)) return false;
    // Measured after the count byte was consumed: a count of 10 with 4 bytes left gives a text of
    // 4, and the loop then ends with 0.
    int left = length - i;
    *n = count < left ? count : left;
    *t = stream + i;
    i += *n;
    return true;
  };
  while (i < length) {
    uint8_t command = stream[i++];
    int p = 0, n = 0;
    const uint8_t* t = nullptr;
    switch (command) {
      case LCD_END:
      case LCD_END2:
        return 0;
      case LCD_CLEAR_ALL:
        _q_cm_2lcd_clear_line(cm->lcd[0], Q_LCD_LINE_BYTES);
        _q_cm_2lcd_clear_line(cm->lcd[1], Q_LCD_LINE_BYTES);
        cm->lcd_flag = 0;
        giLcdCursorPos = 0;
        break;
      case LCD_CLEAR_LINE1:
        _q_cm_2lcd_clear_line(cm->lcd[0], Q_LCD_LINE_BYTES);
        cm->lcd_flag = 0;
        giLcdCursorPos = 0;
        break;
      case LCD_CLEAR_LINE2:
        _q_cm_2lcd_clear_line(cm->lcd[1], Q_LCD_LINE_BYTES);
        cm->lcd_flag = 16;
        giLcdCursorPos = 16;
        break;
      case LCD_SHIFT_LEFT:
        if (!operand(&p)) return 0;
        _q_cm_2lcd_shift_left(cm, p);
        break;
      case LCD_SHIFT_RIGHT:
        if (!operand(&p)) return 0;
        _q_cm_2lcd_shift_right(cm, p);
        break;
      case LCD_TEXT:
        if (!text(&t, &n)) return 0;
        _q_cm_2lcd_input_char(cm, t, n);
        show_write_cursor(cm);
        break;
      case LCD_BLANK:
        if (!operand(&p)) return 0;
        _q_cm_2lcd_blank(cm, p);
        show_write_cursor(cm);
        break;
      case 0x09: case 0x0A: case 0x0B:
      case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13:
      case 0x18:
        // Only the command byte is consumed, so the byte after it is read as a new command.
        break;  // display features this telephone does not have
      case LCD_CURSOR_OFF:
      case LCD_CURSOR_OFF2:
        gbLcdCursor = 0;
        q_trace("%s cursor FALSE", "q_cm_2lcd_parser");
        break;
      case LCD_CURSOR_ON:
      case LCD_CURSOR_ON2:
        gbLcdCursor = 1;
        q_trace("%s cursor TRUE", "q_cm_2lcd_parser");
        break;
      case LCD_CURSOR_BACK:
      case LCD_CURSOR_BACK2:
        // Moves the shown cursor only; the next text still goes to the write cursor's place.
        step_shown_cursor(-1);
        break;
      case LCD_CURSOR_ON_STEP:
      case LCD_CURSOR_ON_STEP2:
        step_shown_cursor(1);
        break;
      case LCD_POSITION:
        if (!operand(&p)) return 0;
        // A bad operand leaves the write cursor alone, and the shown cursor is then set back to
        // it.
        _q_cm_2lcd_position(cm, p);
        show_write_cursor(cm);
        break;
      case LCD_TEXT_2BYTE:
        if (!text(&t, &n)) return 0;
        _q_cm_2lcd_input_2char(cm, t, n);
        show_write_cursor(cm);
        break;
      case LCD_CLEAR_END:
        _q_cm_2lcd_clear_line(cm->lcd[0], Q_LCD_LINE_BYTES);
        _q_cm_2lcd_clear_line(cm->lcd[1], Q_LCD_LINE_BYTES);
        cm->lcd_flag = 0;
        return -1;
      default:
        // The length of an unknown command cannot be known, so interpretation resumes at the very
        // next byte.
        q_trace("UnKnown LCD Cmd[%x]\n", command);
        break;
    }
  }
  return 0;  // the end of the data ends the stream as an end byte does
}
