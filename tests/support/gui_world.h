// The world of the GUI toolkit's tests: a started display (both frame
// buffers, the panel on), the LCD task running, the manual clock, and
// comparison of the shown picture with an expected image under
// tests/data/gui/.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/sim_fixture.h"

class GuiScreenTest : public ManualClockTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Lets the LCD task serve what was posted.
  static void let_lcd_run() { sim::settle(); }
  // The shown picture equals tests/data/gui/<name>.png (exactly). A mismatch
  // leaves the picture as <build>/gui-actual/<name>.png; with
  // PHONE_UPDATE_IMAGES=1 it becomes the expected image.
  static void expect_snapshot(const std::string& name);
  // The drawing buffer's pixels of a rectangle, 0xRRGGBB row by row.
  static std::vector<uint32_t> drawn(int x, int y, int w, int h);
};
