// A started display (both frame buffers white, the panel on) for tests of
// what is drawn on it, the boot mode the drawing asks, and comparison of the
// shown picture with an expected image under tests/data/lcd/.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bsp/board_startup.h"  // BOOT_KEY: the boot mode the start screen asks
#include "support/sim_fixture.h"


class StartedDisplay : public ManualClockTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The shown picture equals tests/data/lcd/<name>.png. A mismatch (or a
  // missing image) leaves the picture as <build>/lcd-actual/<name>.png to be
  // looked at; with PHONE_UPDATE_IMAGES=1 it becomes the expected image.
  static void expect_snapshot(const std::string& name);
  // The cell at (x, y) shows glyph c: foreground where the font has ink,
  // else `background` (or, with `transparent`, what `before` had there).
  static void expect_glyph(int x, int y, unsigned char c, uint32_t foreground, uint32_t background);
};
