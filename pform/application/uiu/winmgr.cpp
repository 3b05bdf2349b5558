// The small window manager (see winmgr.h). Composition reads each window's
// 4-bit pixels and writes them into the display driver's colour drawing
// buffer through a 16-colour palette, so that what the shell draws can be
// seen on this panel, leaving out the reserved video area.
#include "pform/application/uiu/winmgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/uiu/lcd_font.h"
#include "target/shell.h"
#include "vx_io.h"

// The list runs from bottom to top, and painting in that order lets higher windows cover lower
// ones. An empty list has both ends null.
winmgr_list winmgr_d = {nullptr, nullptr, 0};
video_area video_d = {0, 0, 0, 0, 0};

namespace {

constexpr int kScreenW = 320, kScreenH = 240;
constexpr int kGlyphW = 12, kGlyphH = 16;
constexpr uint32_t kTransparent = 15;

// The 16 colours (0xRRGGBB).
const uint32_t kPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                               0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Compares addresses only and reads nothing through w, so callers can run it before they touch the
// window.
bool in_list(const winmgr_win* w) {
  for (winmgr_win* p = winmgr_d.first; p; p = p->next)
    if (p == w) return true;
  return false;
}

void unlink(winmgr_win* w) {
  winmgr_win* prev = nullptr;
  for (winmgr_win* p = winmgr_d.first; p; prev = p, p = p->next)
    if (p == w) {
      if (prev) prev->next = w->next;
      else winmgr_d.first = w->next;
      // Removing the top window makes its predecessor the top. For a sole window prev is null, so
      // both ends become null together.
      if (winmgr_d.last == w) winmgr_d.last = prev;
      w->next = nullptr;
      return;
    }
}

void append_top(winmgr_win* w) {
  w->next = nullptr;
  if (winmgr_d.last) winmgr_d.last->next = w;
  else winmgr_d.first = w;
  winmgr_d.last = w;
}

// Works out the bytes per row when pixel pairs are aligned to even screen columns. For x = 3 and
// width 4, both edges are odd, half_width is (4 - 2) / 2 = 1 and row_length is 3: a half-used
// byte, a full one and another half-used one.
void set_geometry(winmgr_win* w, int x, int width) {
  w->left_odd = (uint8_t)(x & 1);
  w->right_odd = (uint8_t)((x + width) & 1);
  w->half_width = (uint16_t)((width - w->left_odd - w->right_odd) / 2);
  w->row_length = (uint16_t)(w->half_width + w->left_odd + w->right_odd);
}

void update_transparent(winmgr_win* w) {
  w->transparent = (w->foreground == kTransparent || w->background == kTransparent) ? 1 : 0;
}

// Puts the colour in both nibbles, so that one memset paints two pixels a byte; colour 14 gives
// 0xEE.
uint8_t fill_byte(uint32_t colour) { return (uint8_t)((colour & 0x0F) | ((colour & 0x0F) << 4)); }

// A window pixel (x, y relative to the window): the window's x parity
// decides which nibble holds it, as the composition merges odd edges.
uint8_t* pixel_byte(winmgr_win* w, int x, int y, bool* high) {
  // In a window created at x = 3, column 0 has pos 1, the high nibble of byte 0, and column 1 has
  // pos 2, the low nibble of byte 1.
  int pos = x + w->left_odd;  // pixel index counted from the even boundary at or before the window
  *high = (pos & 1) != 0;
  return w->pixels + (size_t)y * w->row_length + (size_t)(pos / 2);
}

void set_pixel(winmgr_win* w, int x, int y, uint32_t colour) {
  // Clips silently; lines, text and blits rely on this when they run past the window's edge.
  if (x < 0 || y < 0 || x >= w->width || y >= w->height) return;
  bool high;
  uint8_t* b = pixel_byte(w, x, y, &high);
  if ((size_t)(b - w->pixels) >= (size_t)w->row_length * w->height) return;
  // Two pixels share the byte, so the neighbour's nibble must be kept.
  if (high) *b = (uint8_t)((*b & 0x0F) | ((colour & 0x0F) << 4));
  else *b = (uint8_t)((*b & 0xF0) | (colour & 0x0F));
}

uint32_t get_pixel(winmgr_win* w, int x, int y) {
  bool high;
  uint8_t* b = pixel_byte(w, x, y, &high);
  if ((size_t)(b - w->pixels) >= (size_t)w->row_length * w->height) return 0;
  return high ? (uint32_t)(*b >> 4) : (uint32_t)(*b & 0x0F);
}

// Builds a window that is not yet in the list; the caller must append it. Only the size is checked
// here, not the position, since compose cuts off what lies right of or below the screen.
winmgr_win* make(int x, int y, int width, int height, uint32_t background, uint32_t foreground) {
  if (width <= 0 || height <= 0 || width > kScreenW || height > kScreenH) return nullptr;
  auto* w = new (std::nothrow) winmgr_win{};
  if (!w) return nullptr;
  w->x = (uint16_t)x;
  w->y = (uint16_t)y;
  w->width = (uint16_t)width;
  w->height = (uint16_t)height;
  set_geometry(w, x, width);
  // one byte more than the row length for a window whose both edges are odd
  size_t bytes = (size_t)(w->row_length + 1) * (size_t)height;
  w->pixels = static_cast<uint8_t*>(std::malloc(bytes));
  if (!w->pixels) {
    // The window is not in the list yet, so it has to be freed here or it would leak.
    delete w;
    return nullptr;
  }
  std::memset(w->pixels, fill_byte(background), bytes);
  w->background = background & 0x0F;
  w->foreground = foreground & 0x0F;
  update_transparent(w);
  return w;
}

// Paints one window over whatever the drawing buffer holds. It knows nothing of stacking: the
// caller must go through the list from the bottom up to get the overlaps right.
void compose(winmgr_win* w) {
  if (!w || w->hidden) return;
  for (int row = 0; row < w->height; ++row) {
    int sy = w->y + row;
    if (sy >= kScreenH) break;
    for (int col = 0; col < w->width; ++col) {
      int sx = w->x + col;
      if (sx >= kScreenW) break;
      // The edges of the video area are inclusive, so the pixels at right and bottom are left out
      // too.
      if (video_d.in_use && sx >= video_d.left && sx <= video_d.right && sy >= video_d.top && sy <= video_d.bottom)
        continue;
      Put_Pixel(sx, sy, kPalette[get_pixel(w, col, row)]);
    }
  }
}

// The 12 x 16 font, made once from the panel's 9 x 18 font: each glyph's
// columns centred in 12 and its rows 1 to 16.
unsigned char font[127 * 68];
bool g_font_made = false;
const unsigned char* glyph(int c) {
  if (!g_font_made) {
    for (int ch = 0; ch < 127; ++ch) {
      // Characters outside 0x21 to 0x7E share glyph 0 of the source font; 'A' (0x41) takes glyph
      // 0x21.
      int index = (ch >= 0x21 && ch <= 0x7E) ? ch - 0x20 : 0;
      const unsigned char* g9 = font_eng_9x18 + index * LCD_FONT_GLYPH_BYTES;
      unsigned char* out = font + ch * 68;
      std::memset(out, 0, 68);
      for (int row = 0; row < kGlyphH; ++row) {
        // Each source row is two bytes with the leftmost pixel in the top bit. Starting at row + 1
        // drops the first and last of the 18 rows to leave 16.
        unsigned bits9 = (unsigned)g9[(row + 1) * 2] << 8 | g9[(row + 1) * 2 + 1];
        uint32_t bits = 0;
        // Source column 0 goes to bit 10 and column 8 to bit 2, which winmgr_print_ch draws at
        // columns 1 and 9: one blank column on the left, two on the right.
        for (int col = 0; col < 9; ++col)
          if (bits9 & (0x8000u >> col)) bits |= 1u << (11 - (col + 1));
        unsigned char* r = out + 4 + row * 4;
        r[0] = (unsigned char)(bits >> 24);
        r[1] = (unsigned char)(bits >> 16);
        r[2] = (unsigned char)(bits >> 8);
        r[3] = (unsigned char)bits;
      }
    }
    g_font_made = true;
  }
  // There is no range check here; c must be 0 to 126, which winmgr_print_ch ensures.
  return font + c * 68;
}

}  // namespace

winmgr_win* winmgr_root() { return winmgr_d.first; }

// Starts afresh: all existing windows are freed, so pointers to them must not be used afterwards.
// Call it before creating windows, because the first window in the list counts as the root. If the
// new root cannot be made, the list stays empty.
int winmgr_init(const uint8_t* image, uint32_t background) {
  vx::printf("\r\nwinmgr_init...");
  while (winmgr_d.first) {
    winmgr_win* w = winmgr_d.first;
    winmgr_d.first = w->next;
    std::free(w->pixels);
    delete w;
  }
  winmgr_d.last = nullptr;
  winmgr_win* root = make(0, 0, kScreenW, kScreenH, background, 14);
  if (!root) return -1;
  // The image must hold 160 x 240 = 38400 bytes, two pixels a byte with the even one in the low
  // nibble; a shorter one would be read past its end.
  if (image) std::memcpy(root->pixels, image, (size_t)root->row_length * kScreenH);
  append_top(root);
  winmgr_d.changed = 1;
  return 0;
}

int winmgr_win_create(int x, int y, int width, int height, uint32_t background, uint32_t foreground,
                      winmgr_win** out) {
  vx::printf("\r\nwinmgr_win_create...");
  winmgr_win* w = make(x, y, width, height, background, foreground);
  if (!w) return -1;
  append_top(w);
  // With a null out the window is still created and stays in the list.
  if (out) *out = w;
  return 0;
}

int winmgr_win_del(winmgr_win* w) {
  // The root cannot be deleted. Membership is tested before anything is freed, so a pointer that
  // is not in the list gives -1.
  if (!w || w == winmgr_d.first || !in_list(w)) return -1;
  unlink(w);
  std::free(w->pixels);
  delete w;
  winmgr_d.changed = 1;
  return 0;
}

int winmgr_win_mv(winmgr_win* w, int x, int y) {
  if (!w || !in_list(w)) return -1;
  // the pixel rows keep their parity: a move keeps the buffer as drawn
  w->x = (uint16_t)x;
  w->y = (uint16_t)y;
  winmgr_d.changed = 1;
  return 0;
}

int winmgr_win_endis(winmgr_win* w, int on) {
  if (!w || !in_list(w)) return -1;
  // Only 1 shows the window; any other value hides it. A hidden window keeps its place in the list
  // and can still be drawn into.
  w->hidden = on == 1 ? 0 : 1;
  winmgr_d.changed = 1;
  return 0;
}

// Raises the window to the top by taking it out and appending it again; its pixels are untouched.
int winmgr_win_touch(winmgr_win* w) {
  if (!w || !in_list(w)) return -1;
  unlink(w);
  append_top(w);
  winmgr_d.changed = 1;
  return 0;
}

// Like the other drawing calls, this writes only to the window's own pixels, and nothing is seen
// until a flush. Only null is checked, not membership, so w must be a live window.
int winmgr_draw_pixel(winmgr_win* w, int x, int y) {
  if (!w) return -1;
  set_pixel(w, x, y, w->foreground);
  return 0;
}

int winmgr_draw_line(winmgr_win* w, int x0, int y0, int x1, int y1) {
  if (!w) return -1;
  // Ordering the ends by x means the loop only ever steps right; sy carries the vertical
  // direction.
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (y0 == y1) {
    for (int x = x0; x <= x1; ++x) set_pixel(w, x, y0, w->foreground);
    return 0;
  }
  // Bresenham's line: err tracks the distance from the ideal line in whole numbers. From (0,0) to
  // (3,1), err starts at 3 - 1 = 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
  int dx = x1 - x0, dy = std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx - dy, x = x0, y = y0;
  for (;;) {
    set_pixel(w, x, y, w->foreground);
    if (x == x1 && y == y1) break;
    // Taken once before either step, so that both tests judge the same error and a diagonal move
    // can change x and y together.
    int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      ++x;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
  return 0;
}

int winmgr_draw_rectangle(winmgr_win* w, int x, int y, int width, int height, int filled) {
  if (!w) return -1;
  // A rectangle that does not fit entirely is refused and nothing is drawn, unlike lines and text,
  // which are clipped.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > w->width || y + height > w->height) return -4;
  for (int r = 0; r < height; ++r) {
    bool edge = r == 0 || r == height - 1;
    if (filled || edge) {
      // Rectangles, outlines included, use the background colour; set it with winmgr_ioctl command
      // 0 first.
      for (int c = 0; c < width; ++c) set_pixel(w, x + c, y + r, w->background);
    } else {
      set_pixel(w, x, y + r, w->background);
      set_pixel(w, x + width - 1, y + r, w->background);
    }
  }
  return 0;
}

int winmgr_set_cursor(winmgr_win* w, int x, int y) {
  if (!w) return -1;
  if (x > w->x + w->width - 2 || y > w->y + w->height - 2) return -2;
  w->cursor_x = (uint16_t)x;
  w->cursor_y = (uint16_t)y;
  return 0;
}

// Paints the whole 12 x 16 cell, background included, so new text replaces old. A refused code
// leaves the cursor where it was.
int winmgr_print_ch(winmgr_win* w, int c) {
  if (!w) return -1;
  if (c < 0 || c >= 127) return -2;
  const unsigned char* g = glyph(c);
  for (int row = 0; row < kGlyphH; ++row) {
    // 68 bytes a glyph: a word not used for drawing, then 16 rows of 32-bit
    // words (big-endian here), bit b the pixel at column 11 - b
    const unsigned char* r = g + 4 + row * 4;
    uint32_t bits = (uint32_t)r[0] << 24 | (uint32_t)r[1] << 16 | (uint32_t)r[2] << 8 | r[3];
    for (int b = 0; b < kGlyphW; ++b)
      set_pixel(w, w->cursor_x + (11 - b), w->cursor_y + row, (bits >> b) & 1 ? w->foreground : w->background);
  }
  w->cursor_x = (uint16_t)(w->cursor_x + kGlyphW);
  return 0;
}

int winmgr_print_str(winmgr_win* w, const char* text) {
  if (!w || !text) return -1;
  // The cast keeps bytes above 127 from turning negative; they are refused and skipped without a
  // gap. There is no line wrap, so text beyond the right edge is clipped.
  for (const char* p = text; *p; ++p) winmgr_print_ch(w, (unsigned char)*p);
  return 0;
}

int winmgr_blt_img(winmgr_win* w, const uint8_t* image, int x, int y, int width, int height) {
  if (!w || !image) return -1;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      // Image rows start on a whole byte whatever the window's parity: a width of 5 takes (5 + 1)
      // / 2 = 3 bytes a row. As the nibbles may not line up with the window's, pixels are copied
      // one by one.
      size_t i = (size_t)r * (size_t)((width + 1) / 2) + (size_t)(c / 2);
      uint8_t v = (c & 1) ? (uint8_t)(image[i] >> 4) : (uint8_t)(image[i] & 0x0F);
      set_pixel(w, x + c, y + r, v);
    }
  return 0;
}

int winmgr_ioctl(winmgr_win* w, int command, uint32_t* value) {
  if (!w) return -1;
  // Commands 4 and 5 also give their answer as the return value, so they alone accept a null
  // pointer.
  if (!value && command != 4 && command != 5) return -1;
  int v = 0;
  switch (command) {
    case 0: w->background = *value & 0x0F; update_transparent(w); return 0;
    case 1: w->foreground = *value & 0x0F; update_transparent(w); return 0;
    case 2: *value = w->background; return 0;
    case 3: *value = w->foreground; return 0;
    case 4: if (value) *value = kGlyphW; return kGlyphW;
    case 5: if (value) *value = kGlyphH; return kGlyphH;
    case 6: dispdrv_ioctl(0, &v); *value = (uint32_t)v; return 0;
    case 7: dispdrv_ioctl(1, &v); *value = (uint32_t)v; return 0;
    default: return -5;
  }
}

// Composes a single window without flushing, even over windows stacked above it.
int dispdrv_update_databuf(winmgr_win* w) {
  compose(w);
  return 0;
}

int winmgr_win_flush(winmgr_win* w) {
  // After a change of arrangement everything is repainted from the bottom. Otherwise the previous
  // flush has already composed the other windows into this buffer, and only w is painted again.
  if (winmgr_d.changed) {
    for (winmgr_win* p = winmgr_d.first; p; p = p->next) compose(p);
  } else if (w && !w->hidden) {
    compose(w);
  }
  dispdrv_databuf_flush();
  // the drawing continues in the other buffer: compose again into it
  for (winmgr_win* p = winmgr_d.first; p; p = p->next) compose(p);
  // Cleared only now, when both buffers have received the new arrangement.
  winmgr_d.changed = 0;
  return 0;
}

int dispdrv_alloc_videobuf(int left, int top, int width, int height) {
  // One area at a time: a second request gives -3 and leaves the first as it is.
  if (video_d.in_use) return -3;
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > kScreenW || top + height > kScreenH)
    return -4;
  // Stored with inclusive edges: left 10 and width 100 give right 109.
  video_d = {1, left, top, left + width - 1, top + height - 1};
  return 0;
}

void winmgr_shell_init() {
  sim::shell_add_symbol("winmgr_init", &winmgr_init);
  sim::shell_add_symbol("winmgr_win_create", &winmgr_win_create);
  sim::shell_add_symbol("winmgr_win_del", &winmgr_win_del);
  sim::shell_add_symbol("winmgr_win_mv", &winmgr_win_mv);
  sim::shell_add_symbol("winmgr_win_endis", &winmgr_win_endis);
  sim::shell_add_symbol("winmgr_win_touch", &winmgr_win_touch);
  sim::shell_add_symbol("winmgr_draw_pixel", &winmgr_draw_pixel);
  sim::shell_add_symbol("winmgr_draw_line", &winmgr_draw_line);
  sim::shell_add_symbol("winmgr_draw_rectangle", &winmgr_draw_rectangle);
  sim::shell_add_symbol("winmgr_set_cursor", &winmgr_set_cursor);
  sim::shell_add_symbol("winmgr_print_ch", &winmgr_print_ch);
  sim::shell_add_symbol("winmgr_print_str", &winmgr_print_str);
  sim::shell_add_symbol("winmgr_win_flush", &winmgr_win_flush);
  sim::shell_add_symbol("dispdrv_alloc_videobuf", &dispdrv_alloc_videobuf);
}
