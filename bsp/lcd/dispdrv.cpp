// The display driver: frame buffers, flush and drawing primitives (see
// dispdrv.h). There is no lock: drawing and flushing run in whichever task
// owns the screen at the time, as on the target.
#include "bsp/lcd/dispdrv.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bsp/lcd/khd270pa.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_random.h"
#include "target/board.h"
#include "target/lcd.h"
#include "target/shell.h"
#include "vx_io.h"

dispdrv_desc_t* dispdrv_desc = nullptr;
uint8_t* m_image_ = nullptr;
int m_ypos = (int)LCD_LINE_BYTES;

namespace {

// The panel as the raster controller drives it, and how the controller runs.
const lcd_hal_panel disp_panel = {"KHD270PA", LCD_RASTER_SAMPLES, LCD_RASTER_LINES, 49, 49, 39, 0, 9, 0};
const lcd_hal_cfg lcd_cfg = {LCD_HAL_MODE_ACTIVE, 16, 3, 16};

// The controller's palette: the first 16-bit entry 0x0040, the rest zero.
alignas(16) uint8_t g_palette[LCD_HAL_PALETTE_BYTES];

uint8_t* alloc_frame() {
  void* p = ::operator new(LCD_FRAME_BYTES, std::align_val_t(16), std::nothrow);
  return static_cast<uint8_t*>(p);
}

inline uint8_t* pixel_at(uint8_t* fb, int x, int y) {
  return fb + (size_t)y * (size_t)m_ypos + (size_t)x * LCD_PIXEL_BYTES;
}

inline bool on_screen(int64_t x, int64_t y) {
  return x >= 0 && x < LCD_SCREEN_WIDTH && y >= 0 && y < LCD_SCREEN_HEIGHT;
}

inline void put(uint8_t* fb, int x, int y, uint32_t colour) {
  uint8_t* p = pixel_at(fb, x, y);
  p[0] = (uint8_t)(colour >> 16);
  p[2] = (uint8_t)(colour >> 8);
  p[4] = (uint8_t)colour;
}

// Rounds n / d up, for d > 0 (128-bit: a line may span the whole 32-bit range).
inline int64_t ceil_div(__int128 n, int64_t d) { return (int64_t)(n / d + ((n % d) > 0 ? 1 : 0)); }

}  // namespace

namespace {
int (*g_flush_request)() = nullptr;
}

void dispdrv_set_flush_request(int (*request)()) { g_flush_request = request; }

int dispdrv_request_flush() {
  if (g_flush_request) return g_flush_request();
  return dispdrv_databuf_flush();
}

uint32_t Conv_RGB2Long(int r, int g, int b) {
  return ((uint32_t)r & 0xFF) << 16 | ((uint32_t)g & 0xFF) << 8 | ((uint32_t)b & 0xFF);
}

namespace {
std::atomic<dispdrv_start_screen> g_start_screen{nullptr};
}

void dispdrv_set_start_screen(dispdrv_start_screen draw) { g_start_screen.store(draw); }

int dispdrv_init(const void* /*start_image*/) {
  if (lcd_hal_init(&disp_panel, &lcd_cfg) != 0)
    vx::printf("dispdrv_init: the LCD controller refused its configuration\n");
  KHD270PA_power_on_sequence(2);
  // A software restart of the simulated target runs this again in the same
  // process: the descriptor and the buffers made the first time are reused.
  if (!dispdrv_desc) {
    auto* d = new (std::align_val_t(16), std::nothrow) dispdrv_desc_t;
    if (!d) return -1;
    d->buffer[0] = d->buffer[1] = nullptr;
    dispdrv_desc = d;
  }
  dispdrv_desc_t* d = dispdrv_desc;
  uint16_t w = 0, h = 0;
  lcd_hal_get_size(&w, &h);
  d->width = w;
  d->height = h;
  for (int i = 0; i < 2; ++i) {
    if (!d->buffer[i]) d->buffer[i] = alloc_frame();
    if (!d->buffer[i]) return -1;
    // every sample's high byte white, the low bytes unused
    for (size_t o = 0; o < LCD_FRAME_BYTES; o += 2) {
      d->buffer[i][o] = 0xFF;
      d->buffer[i][o + 1] = 0x00;
    }
  }
  d->shown = 0;
  m_image_ = d->buffer[1];
  m_ypos = (int)LCD_LINE_BYTES;
  std::memset(g_palette, 0, sizeof g_palette);
  g_palette[0] = 0x00;  // first entry 0x0040, big-endian as the raster reads it
  g_palette[1] = 0x40;
  if (dispdrv_start_screen draw = g_start_screen.load()) draw("Loading...", "", 1);
  lcd_hal_blit(LCD_HAL_BLIT_PALETTE, g_palette);
  dispdrv_databuf_flush();
  dispdrv_shell_init();
  return 0;
}

int dispdrv_databuf_flush() {
  dispdrv_desc_t* d = dispdrv_desc;
  if (!d || !d->buffer[0] || !d->buffer[1]) return 0;
  uint8_t* drawn = d->buffer[d->shown ? 0 : 1];
  uint8_t* shown = d->buffer[d->shown];
  d->shown ^= 1;
  std::memcpy(shown, drawn, LCD_FRAME_BYTES);
  lcd_hal_blit(LCD_HAL_BLIT_FRAME, drawn);
  m_image_ = shown;
  return 0;
}

int dispdrv_ioctl(int command, int* value) {
  if (command < 0 || command > 3) return -5;
  if (!value) return -1;
  switch (command) {
    case 0: *value = dispdrv_desc ? dispdrv_desc->width : LCD_RASTER_SAMPLES; return 0;
    case 1: *value = dispdrv_desc ? dispdrv_desc->height : LCD_RASTER_LINES; return 0;
    case 2: *value = (int)((mmio_read32(LCD_RASTER_TIMING2_ADDR) >> 8) & 0xFF); return 0;
    default: {
      uint32_t v = (uint32_t)*value;
      if (v > 255) v = 255;
      uint32_t r = mmio_read32(LCD_RASTER_TIMING2_ADDR);
      mmio_write32(LCD_RASTER_TIMING2_ADDR, (r & ~0xFF00u) | v << 8);
      return 0;
    }
  }
}

void Put_Pixel(int x, int y, uint32_t colour) {
  if (!m_image_ || !on_screen(x, y)) return;
  put(m_image_, x, y, colour);
}

uint32_t Get_Pixel(int x, int y) {
  if (!m_image_ || !on_screen(x, y)) return 0;
  const uint8_t* p = pixel_at(m_image_, x, y);
  return (uint32_t)p[0] << 16 | (uint32_t)p[2] << 8 | p[4];
}

void fill_rect_color(int x0, int y0, int x1, int y1, uint32_t colour) {
  dispdrv_desc_t* d = dispdrv_desc;
  if (!d || y1 < y0 || x1 < x0) return;
  uint8_t* fb = d->buffer[d->shown ? 0 : 1];
  if (!fb) return;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > LCD_SCREEN_WIDTH - 1) x1 = LCD_SCREEN_WIDTH - 1;
  if (y1 > LCD_SCREEN_HEIGHT - 1) y1 = LCD_SCREEN_HEIGHT - 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) put(fb, x, y, colour);
}

void draw_fillrect(int x0, int y0, int x1, int y1, uint32_t colour) {
  fill_rect_color(x0, y0, x1, y1, colour);
}

// Bresenham's line from the first point to the second along the longer
// extent, the error starting at minor - major / 2. The minor coordinate of
// step k is then b0 + ceil((e0 + (k - 1) * minor) / major) steps, so only the
// steps whose major coordinate lies on the screen are visited: a line far
// off the screen costs nothing and draws exactly the pixels the full walk
// would draw.
void lcd_draw_line(int x0, int y0, int x1, int y1, uint32_t colour) {
  if (!m_image_) return;
  int64_t dx = (int64_t)x1 - x0, dy = (int64_t)y1 - y0;
  int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  bool x_major = adx >= ady;
  int64_t major = x_major ? adx : ady, minor = x_major ? ady : adx;
  int64_t a0 = x_major ? x0 : y0, sa = x_major ? sx : sy;
  int64_t b0 = x_major ? y0 : x0, sb = x_major ? sy : sx;
  int64_t alim = x_major ? LCD_SCREEN_WIDTH : LCD_SCREEN_HEIGHT;
  if (major == 0) {
    Put_Pixel(x0, y0, colour);
    return;
  }
  // steps k in [0, major] whose major coordinate a0 + k * sa is in [0, alim)
  int64_t kmin, kmax;
  if (sa > 0) {
    kmin = -a0;
    kmax = alim - 1 - a0;
  } else {
    kmin = a0 - (alim - 1);
    kmax = a0;
  }
  if (kmin < 0) kmin = 0;
  if (kmax > major) kmax = major;
  int64_t e0 = minor - major / 2;
  for (int64_t k = kmin; k <= kmax; ++k) {
    int64_t m = ceil_div((__int128)e0 + (__int128)(k - 1) * minor, major);
    if (m < 0) m = 0;
    int64_t a = a0 + k * sa, b = b0 + m * sb;
    int64_t x = x_major ? a : b, y = x_major ? b : a;
    if (on_screen(x, y)) put(m_image_, (int)x, (int)y, colour);
  }
}

void draw_line(int x0, int y0, int x1, int y1, uint32_t colour) { lcd_draw_line(x0, y0, x1, y1, colour); }

void draw_rect(int x0, int y0, int x1, int y1, uint32_t colour) {
  lcd_draw_line(x0, y0, x1, y0, colour);
  lcd_draw_line(x1, y0, x1, y1, colour);
  lcd_draw_line(x1, y1, x0, y1, colour);
  lcd_draw_line(x0, y1, x0, y0, colour);
}

void draw_rect_color(int x0, int y0, int x1, int y1, uint32_t colour) {
  lcd_draw_line(x0, y0, x1, y0, colour);
  lcd_draw_line(x1, y0, x1, y1, colour);
  lcd_draw_line(x0, y1, x1, y1, colour);
  lcd_draw_line(x0, y0, x0, y1, colour);
}

void get_screen_size() {}

void lcd_progress_rect(int step, int component) {
  // worked out wide: a step far off the panel draws all of it or nothing
  const int64_t s = step;
  auto coord = [](int64_t c) { return (int)std::clamp<int64_t>(c, -1, LCD_SCREEN_WIDTH); };
  uint32_t v = (uint32_t)(243 - 12 * s) & 0xFF;
  uint32_t colour = component == 0 ? v << 16 : component == 1 ? v << 8 : component == 2 ? v : 0;
  fill_rect_color(coord(8 * s), coord(5 * s), coord(319 - 8 * s), coord(239 - 5 * s), colour);
  dispdrv_databuf_flush();
}

void lcd_random_rect() {
  int x = q_vxworks_rand() % LCD_SCREEN_WIDTH;
  int y = q_vxworks_rand() % LCD_SCREEN_HEIGHT;
  int w = 30 + q_vxworks_rand() % 100;
  int h = 30 + q_vxworks_rand() % 150;
  uint32_t colour = (uint32_t)q_vxworks_rand() & 0xFFFFFF;
  fill_rect_color(x, y, x + w - 1, y + h - 1, colour);
  dispdrv_databuf_flush();
}

void dispdrv_shell_init() {
  sim::shell_add_symbol("dispdrv_databuf_flush", &dispdrv_databuf_flush);
  sim::shell_add_symbol("fill_rect_color", &fill_rect_color);
  sim::shell_add_symbol("lcd_draw_line", &lcd_draw_line);
  sim::shell_add_symbol("draw_rect", &draw_rect);
  sim::shell_add_symbol("draw_rect_color", &draw_rect_color);
  sim::shell_add_symbol("Put_Pixel", &Put_Pixel);
  sim::shell_add_symbol("Get_Pixel", &Get_Pixel);
  sim::shell_add_symbol("lcd_progress_rect", &lcd_progress_rect);
  sim::shell_add_symbol("lcd_random_rect", &lcd_random_rect);
  khd270pa_shell_init();
}
