// The start-up message screen (see startup_screen.h). The whole screen is
// redrawn for every message: gradient, logo, text, flush.
#include "pform/application/uiu/startup_screen.h"

#include <cstdint>
#include <cstring>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/uiu/lcd_print.h"

namespace {

constexpr int kCentreX = 160;
constexpr int kCentreY = 120;
constexpr int kFarSquared = 26451;   // from here on the gradient is at its darkest
constexpr int kMaxChars = 35;        // a longer text shows its first 35 characters
constexpr int kLogoX = 90;
constexpr int kLogoBottom = 144;     // the logo covers y = 97 to 144
constexpr int kTransparent = 201;    // blue, green and red all at least this: not drawn

void draw_line_of_text(int y, const char* text) {
  char shown[kMaxChars + 1];
  size_t n = strnlen(text, kMaxChars);
  std::memcpy(shown, text, n);
  shown[n] = '\0';
  clcdprintf(calc_center_of_xaxis((int)n), y, 0x000000, Conv_RGB2Long(26, 65, 108), "%s", shown);
}

}  // namespace

int abs_distance_to_percent(int x, int y) {
  int64_t dx = (int64_t)x - kCentreX, dy = (int64_t)y - kCentreY;
  int64_t d = dx * dx + dy * dy;
  if (d >= kFarSquared) return 100;
  return (int)(d * 100 / 26450);
}

uint32_t get_blue_degradation_color(int x, int y) {
  int p = abs_distance_to_percent(x, y);
  int r = 255 - 235 * p / 100;
  int g = 255 - 215 * p / 100;
  int b = 255 - 165 * p / 100;
  return Conv_RGB2Long(r, g, b);
}

int calc_center_of_xaxis(int length) { return 160 - (length / 2) * 9; }

void draw_background_to_bluedegradation() {
  for (int x = 0; x < LCD_SCREEN_WIDTH; ++x)
    for (int y = 0; y < LCD_SCREEN_HEIGHT; ++y) Put_Pixel(x, y, get_blue_degradation_color(x, y));
}

void draw_korvane_logo() {
  const unsigned char* px = korvane_logo_bmp + KORVANE_LOGO_PIXELS_OFFSET;
  for (int row = 0; row < KORVANE_LOGO_HEIGHT; ++row) {
    int y = kLogoBottom - row;  // the data starts with the picture's bottom row
    for (int col = 0; col < KORVANE_LOGO_WIDTH; ++col, px += 3) {
      int b = px[0], g = px[1], r = px[2];
      int x = kLogoX + col;
      if (b >= kTransparent && g >= kTransparent && r >= kTransparent)
        Put_Pixel(x, y, get_blue_degradation_color(x, y));
      else
        Put_Pixel(x, y, Conv_RGB2Long(r, g, b));
    }
  }
}

void display_msg_to_lcd(const char* first, const char* second, int layout) {
  if (!first || !second || get_bootMode() != 0) return;
  draw_background_to_bluedegradation();
  draw_korvane_logo();
  if (layout == 1) {
    draw_line_of_text(190, first);
  } else if (layout == 2) {
    draw_line_of_text(160, first);
    draw_line_of_text(200, second);
  }
  dispdrv_databuf_flush();
}

void startup_screen_register() { dispdrv_set_start_screen(display_msg_to_lcd); }
