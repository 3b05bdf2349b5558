// A first window drawn through the toolkit reaches the panel.
#include <FL/Fl.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "sim/lcd.h"
#include "support/gui_world.h"

namespace {
using Toolkit = GuiToolkitTest;

TEST_F(Toolkit, WindowIsDrawnIntoTheFrameBufferAndShown) {
  Zn_Window_Base win(0, 0, 320, 240);
  win.color(fl_rgb_color(255, 0, 0));
  win.box(FL_FLAT_BOX);
  win.end();
  win.show();
  pump();
  auto shot = sim::lcd_snapshot_rgb();
  EXPECT_EQ(shot[0], 0xFF);
  EXPECT_EQ(shot[1], 0x00);
  EXPECT_EQ(drawn(100, 100, 1, 1)[0], 0xFF0000u);
}
}  // namespace
