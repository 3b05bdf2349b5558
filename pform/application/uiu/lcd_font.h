// The fixed 9 x 18 Latin font of the text printers: 95 glyphs for the bytes
// 0x20 to 0x7E in order, 36 bytes each (18 rows from the top, one big-endian
// 16-bit word a row, bit 15 the leftmost of the 9 columns, bits 6-0 unused).
#pragma once

constexpr int LCD_FONT_WIDTH = 9;
constexpr int LCD_FONT_HEIGHT = 18;
constexpr int LCD_FONT_FIRST = 0x20;
constexpr int LCD_FONT_GLYPHS = 95;
constexpr int LCD_FONT_GLYPH_BYTES = 36;

extern const unsigned char font_eng_9x18[LCD_FONT_GLYPHS * LCD_FONT_GLYPH_BYTES];
