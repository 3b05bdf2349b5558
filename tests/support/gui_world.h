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

// The toolkit on top of it: a scratch /configs volume holding the seed's
// images, the display open (graphics server, the process's private X server,
// the project's graphics driver), colour scheme 0 and language 0. Windows
// the test leaves shown are hidden at the end.
class GuiToolkitTest : public GuiScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Rounds of the graphical task's loop without waiting (keys, timeouts,
  // redraws), then the LCD task's copy.
  static void pump(int rounds = 3);
  std::string configs_;   // the host folder behind /configs
};
