// The fixed-font text printers of the colour LCD (see lcd_print.h).
#include "pform/application/uiu/lcd_print.h"

#include <cstdio>
#include <cstring>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/uiu/lcd_font.h"

namespace {

// Turns formatted text into pixels. The four printf-like functions differ only in colours and
// transparency; each passes its arguments to vprint, which formats into a bounded local buffer and
// calls lcd_draw_text, where the glyph bits become Put_Pixel calls. A null format or a formatting
// error draws nothing and returns 0.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kPanelColour = 0xE7E1E1;  // 231, 225, 225
constexpr uint32_t kTitleColour = 0xB7B1B1;  // 183, 177, 177

const unsigned char* glyph_of(unsigned char c) {
  // only 0x21-0x7E have a face; everything else is the blank glyph 0x20
  int index = (c >= 0x21 && c <= 0x7E) ? c - LCD_FONT_FIRST : 0;
  // For example A, 0x41, has index 33 and starts at byte 1188.
  return font_eng_9x18 + index * LCD_FONT_GLYPH_BYTES;
}

int vprint(int x, int y, uint32_t fg, uint32_t bg, bool transparent, const char* format, va_list ap) {
  if (!format) return 0;
  char text[LCD_PRINT_MAX + 1];
  // Only the sign of n matters: for a cut text it is the uncut length, while the caller gets the
  // count from lcd_draw_text.
  int n = std::vsnprintf(text, sizeof text, format, ap);
  if (n < 0) return 0;
  return lcd_draw_text(x, y, fg, bg, transparent, text);
}

}  // namespace

int lcd_draw_text(int x, int y, uint32_t fg, uint32_t bg, bool transparent, const char* text) {
  if (!text) return 0;
  size_t len = strnlen(text, LCD_PRINT_MAX);
  for (size_t i = 0; i < len; ++i) {
    const unsigned char* g = glyph_of((unsigned char)text[i]);
    // 64-bit cell origin: a text placed near the ends of the int range must
    // neither overflow nor draw; cells off the screen are skipped
    int64_t cx = (int64_t)x + (int64_t)i * LCD_FONT_WIDTH;
    // Cells run to the right, so none after this one can be visible, whereas cells left of the
    // screen may be followed by visible ones. With x = -20, cells 0 and 1 are skipped and cell 2,
    // at -2, shows its last seven columns.
    if (cx >= LCD_SCREEN_WIDTH) break;
    if (cx + LCD_FONT_WIDTH <= 0) continue;
    for (int row = 0; row < LCD_FONT_HEIGHT; ++row) {
      int64_t py = (int64_t)y + row;
      if (py < 0 || py >= LCD_SCREEN_HEIGHT) continue;
      unsigned bits = (unsigned)g[row * 2] << 8 | g[row * 2 + 1];
      for (int col = 0; col < LCD_FONT_WIDTH; ++col) {
        int64_t px = cx + col;
        if (px < 0 || px >= LCD_SCREEN_WIDTH) continue;
        if (bits & (0x8000u >> col)) Put_Pixel((int)px, (int)py, fg);
        else if (!transparent) Put_Pixel((int)px, (int)py, bg);
      }
    }
  }
  // Counts the bytes handled, including cells that lay off the screen.
  return (int)len;
}

int lcdprintf(int x, int y, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vprint(x, y, kBlack, kPanelColour, false, format, ap);
  va_end(ap);
  return n;
}

int lcdprintf_title(int x, int y, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vprint(x, y, kBlack, kTitleColour, false, format, ap);
  va_end(ap);
  return n;
}

int c_printf(int x, int y, uint32_t foreground, uint32_t background, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = vprint(x, y, foreground, background, false, format, ap);
  va_end(ap);
  return n;
}

int clcdprintf(int x, int y, uint32_t foreground, uint32_t /*unused*/, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // The background 0 is never painted, because transparent is set.
  int n = vprint(x, y, foreground, 0, true, format, ap);
  va_end(ap);
  return n;
}
