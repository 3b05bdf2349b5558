// The graphics engine's drawing side: the clip region (a list of screen
// rectangles, the whole 320 x 240 screen when none is set) and the drawing
// operations the server and the toolkit's graphics driver use. Every
// operation is clipped to the screen and to the region before it reaches the
// screen device, so no primitive ever sees a point it must not draw.
#pragma once
#include <cstdint>
#include <vector>

struct gen_font_entry;

struct GdRect {
  int x, y, w, h;
};

// Sets the clip region (screen coordinates); an empty list clips everything away.
void GdSetClipRects(const std::vector<GdRect>& rects);
// Back to the whole screen.
void GdClipScreen();
const std::vector<GdRect>& GdClipRects();
// The drawing mode (GR_MODE_COPY or GR_MODE_INVERT); returns the old one.
int GdSetMode(int mode);

void GdPoint(int x, int y, uint32_t colour);
void GdFillRect(int x, int y, int w, int h, uint32_t colour);
// A straight line, both ends included, always in copy mode.
void GdLine(int x1, int y1, int x2, int y2, uint32_t colour);
// Rows of 16-bit words, MSB left: set bits in fg; clear bits in bg unless
// transparent.
void GdBitmap(int x, int y, int w, int h, const uint16_t* bits, uint32_t fg, uint32_t bg, bool transparent);
// w x h pixels 0xRRGGBB, row by row with `pitch` pixels a row, drawn at x, y.
void GdArea(int x, int y, int w, int h, const uint32_t* pixels, int pitch);
// One byte a glyph in a built-in font, the first glyph's top-left corner at
// (x, y - ascent). With `ksx`, a pair of bytes of 0xA1 or more is one
// double-width KS X 1001 glyph. Returns the width drawn (bytes x width).
int GdText(const gen_font_entry* font, int x, int y, const char* text, int n, uint32_t fg, bool ksx);
