// Formatted text drawn cell by cell in the 9 x 18 font straight into the
// display driver's drawing buffer: one cell per byte, character i of a text
// at x + 9i .. x + 9i + 8, y .. y + 17. Bytes 0x21-0x7E draw their glyph,
// every other byte (space, control bytes, bytes of 0x80 and above) the blank
// one. A formatted text holds at most 119 characters; a longer one is cut.
// Nothing is flushed; cells off the screen are not drawn.
#pragma once
#include <cstdarg>
#include <cstdint>

constexpr int LCD_PRINT_MAX = 119;

// Black on the panel colour (231, 225, 225).
int lcdprintf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Black on the title-bar colour (183, 177, 177).
int lcdprintf_title(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Foreground on background (0xRRGGBB): the whole cell is painted.
int c_printf(int x, int y, uint32_t foreground, uint32_t background, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Foreground only: the pixels between the strokes are left as they are; the
// fourth argument is not used.
int clcdprintf(int x, int y, uint32_t foreground, uint32_t unused, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Draws a text as it is (no formatting), at most 119 bytes of it; `transparent`
// leaves the clear glyph pixels alone. Returns the number of cells drawn.
int lcd_draw_text(int x, int y, uint32_t foreground, uint32_t background, bool transparent,
                  const char* text);
