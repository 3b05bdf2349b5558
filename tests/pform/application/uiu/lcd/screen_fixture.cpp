/*
 * Starts the display driver on a freshly reset LCD model before each test, resets the model
 * afterwards, and checks drawn glyphs pixel by pixel against the font. The driver initialises in a
 * task of its own while the test steps the manual clock, for at most 1000 ms. BOOT_KEY stays 2
 * until that task has finished and is 0 when the test body begins.
 */
#include "screen_fixture.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "bsp/board_startup.h"
#include "pform/application/uiu/lcd_font.h"
#include "pform/application/uiu/startup_screen.h"
#include "sim/lcd.h"
#include "support/lcd_snapshot.h"
#include "vxworks.h"

void StartedDisplay::SetUp() {
  ManualClockTest::SetUp();
  sysClkRateSet(500);
  sim::lcd_model_reset();
  BOOT_KEY = 2;  // no start screen while starting
  startup_screen_register();
  SPI_INIT();
  std::atomic<bool> done{false};
  spawn_fn("tDispInit", [&] {
    dispdrv_init(nullptr);
    done = true;
  });
  for (int t = 0; t < 1000 && !done; t += 2) advance_ms(2);
  ASSERT_TRUE(done.load());
  BOOT_KEY = 0;
}

void StartedDisplay::TearDown() {
  BOOT_KEY = 0;
  sim::lcd_model_reset();
  ManualClockTest::TearDown();
}

void StartedDisplay::expect_snapshot(const std::string& name) { expect_lcd_snapshot(name); }

void StartedDisplay::expect_glyph(int x, int y, unsigned char c, uint32_t fg, uint32_t bg) {
  int index = (c >= 0x21 && c <= 0x7E) ? c - 0x20 : 0;
  const unsigned char* g = font_eng_9x18 + index * LCD_FONT_GLYPH_BYTES;
  int wrong = 0;
  for (int row = 0; row < 18; ++row) {
    // A glyph row is two bytes, high byte first, with its leftmost pixel in bit 15; only the top
    // nine bits are compared.
    unsigned bits = (unsigned)g[row * 2] << 8 | g[row * 2 + 1];
    for (int col = 0; col < 9; ++col) {
      uint32_t want = (bits & (0x8000u >> col)) ? fg : bg;
      if (Get_Pixel(x + col, y + row) != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "glyph 0x" << std::hex << (int)c << " at " << std::dec << x << "," << y;
}
