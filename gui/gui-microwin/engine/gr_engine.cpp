// The engine's clipping and drawing (see gr_engine.h).
#include "gui/gui-microwin/engine/gr_engine.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "gui/gui-microwin/drivers/gen_fonts.h"
#include "gui/gui-microwin/drivers/scr_veld.h"

namespace {
// Clips and draws everything against one shared list of screen rectangles before it reaches
// scrdev. Single points are looked up in the list, while fills and pixel areas are cut once
// against each rectangle in it. Lines become fills or points, bitmaps become points, and text
// becomes one bitmap per glyph. The list and the device's drawing mode persist between calls, so a
// caller that narrows the clip has to set it back, for instance with GdClipScreen.
std::vector<GdRect> g_clip = {{0, 0, SCR_WIDTH, SCR_HEIGHT}};

// The intersection of r with the screen and with one clip rectangle.
bool cut(const GdRect& a, const GdRect& b, GdRect* out) {
  // Sums are taken in 64 bits because x + w could overflow an int for a box placed far to the
  // right.
  int64_t x1 = std::max<int64_t>(a.x, b.x), y1 = std::max<int64_t>(a.y, b.y);
  int64_t x2 = std::min<int64_t>((int64_t)a.x + a.w, (int64_t)b.x + b.w);
  int64_t y2 = std::min<int64_t>((int64_t)a.y + a.h, (int64_t)b.y + b.h);
  x1 = std::max<int64_t>(x1, 0);
  y1 = std::max<int64_t>(y1, 0);
  x2 = std::min<int64_t>(x2, SCR_WIDTH);
  y2 = std::min<int64_t>(y2, SCR_HEIGHT);
  // Edges are half-open, so boxes that merely touch give x2 == x1 and count as empty, leaving out
  // unwritten.
  if (x2 <= x1 || y2 <= y1) return false;
  *out = {(int)x1, (int)y1, (int)(x2 - x1), (int)(y2 - y1)};
  return true;
}

bool visible(int x, int y) {
  if (x < 0 || y < 0 || x >= SCR_WIDTH || y >= SCR_HEIGHT) return false;
  for (const GdRect& r : g_clip)
    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
  return false;
}
}  // namespace

void GdSetClipRects(const std::vector<GdRect>& rects) { g_clip = rects; }
void GdClipScreen() { g_clip = {{0, 0, SCR_WIDTH, SCR_HEIGHT}}; }
const std::vector<GdRect>& GdClipRects() { return g_clip; }
int GdSetMode(int mode) { return scr_set_mode(mode); }

void GdPoint(int x, int y, uint32_t colour) {
  if (visible(x, y)) scrdev.DrawPixel(&scrdev, x, y, colour);
}

void GdFillRect(int x, int y, int w, int h, uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  GdRect want{x, y, w, h}, part;
  // scrdev takes inclusive corners, hence the - 1: a part at x 300 with width 20 goes out as 300
  // to 319.
  for (const GdRect& r : g_clip)
    if (cut(want, r, &part)) scrdev.FillRect(&scrdev, part.x, part.y, part.x + part.w - 1, part.y + part.h - 1, colour);
}

void GdLine(int x1, int y1, int x2, int y2, uint32_t colour) {
  if (y1 == y2) {
    // Both ends count: from 3 to 7 is 5 pixels.
    GdFillRect(std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 1, colour);
    return;
  }
  if (x1 == x2) {
    GdFillRect(x1, std::min(y1, y2), 1, std::abs(y2 - y1) + 1, colour);
    return;
  }
  // a line wholly beyond one edge of the screen draws nothing
  if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= SCR_WIDTH && x2 >= SCR_WIDTH) ||
      (y1 >= SCR_HEIGHT && y2 >= SCR_HEIGHT))
    return;
  // lines are drawn in copy mode whatever the server's mode
  int old = scr_set_mode(GR_MODE_COPY);
  // Bresenham's method: dy is kept negative so that err holds the error of both directions in one
  // sum. From (0,0) to (4,2), err starts at 4 - 2 = 2 and the points are (0,0), (1,1), (2,1),
  // (3,2), (4,2).
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1, err = dx + dy;
  // bounded by the longer extent, which the screen bounds in practice
  for (int steps = 0; steps <= dx - dy; ++steps) {
    GdPoint(x1, y1, colour);
    if (x1 == x2 && y1 == y2) break;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x1 += sx; }
    if (e2 <= dx) { err += dx; y1 += sy; }
  }
  scr_set_mode(old);
}

void GdBitmap(int x, int y, int w, int h, const uint16_t* bits, uint32_t fg, uint32_t bg, bool transparent) {
  int words = (w + 15) / 16;
  for (int row = 0; row < h; ++row) {
    if (y + row < 0 || y + row >= SCR_HEIGHT) continue;
    for (int col = 0; col < w; ++col) {
      // Column 17 is in the row's second word, under mask 0x4000.
      bool on = bits[row * words + col / 16] & (0x8000u >> (col % 16));
      if (on) GdPoint(x + col, y + row, fg);
      else if (!transparent) GdPoint(x + col, y + row, bg);
    }
  }
}

void GdArea(int x, int y, int w, int h, const uint32_t* pixels, int pitch) {
  if (w <= 0 || h <= 0 || !pixels) return;
  // the clip rectangles do not overlap (as for GdFillRect): each part of the
  // area that lies in one is drawn once, without a look-up per pixel
  GdRect want{x, y, w, h}, part;
  for (const GdRect& r : g_clip) {
    if (!cut(want, r, &part)) continue;
    for (int row = part.y; row < part.y + part.h; ++row) {
      // pitch counts pixels, and the source skips what clipping cut off: with x = -5 and part.x =
      // 0 the row starts at its sixth pixel.
      const uint32_t* src = pixels + (size_t)(row - y) * (size_t)pitch + (size_t)(part.x - x);
      for (int col = 0; col < part.w; ++col) scrdev.DrawPixel(&scrdev, part.x + col, row, src[col]);
    }
  }
}

int GdText(const gen_font_entry* font, int x, int y, const char* text, int n, uint32_t fg, bool ksx) {
  if (!font || !text || n <= 0) return 0;
  gen_font_info info;
  font->procs->GetFontInfo(font, &info);
  bool full = font->procs == &fullfontprocs;
  // the body fonts carry KS X 1001 glyphs of their height
  int ksx_height = full ? 32 : (info.height == 16 || info.height == 18) ? info.height : 0;
  bool body = std::string_view(font->name).rfind("znp_linden", 0) == 0;
  uint16_t bits[GEN_GLYPH_MAX_WORDS];
  int top = y - info.baseline;
  int pen = x;
  for (int i = 0; i < n; ++i) {
    uint8_t b = (uint8_t)text[i];
    int gw, gh, base;
    // A lead byte at the end of the text, or a pair that gen_ksx_glyph turns down, falls through
    // and is drawn as single bytes.
    if ((ksx || full) && body && ksx_height && b >= 0xA1 && i + 1 < n && (uint8_t)text[i + 1] >= 0xA1 &&
        gen_ksx_glyph(ksx_height, b, (uint8_t)text[i + 1], bits, &gw, &gh)) {
      GdBitmap(pen, top, gw, gh, bits, fg, 0, true);
      // Two bytes take two cells, so the result is n * info.maxwidth whatever mix of glyphs was
      // drawn.
      pen += 2 * info.maxwidth;
      ++i;
      continue;
    }
    font->procs->GetTextBits(font, b, bits, &gw, &gh, &base);
    GdBitmap(pen, top, gw, gh, bits, fg, 0, true);
    pen += info.maxwidth;
  }
  return pen - x;
}
