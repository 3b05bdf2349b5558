// Golden pictures of what the toolkit draws on the panel: text in every
// built-in font (hangul included), the added box types, an invert-mode
// cursor drawn twice, one screen in both colour schemes.
#include "support/gui_world.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <memory>
#include <vector>

#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sim/lcd.h"
#include "sim/sim.h"

namespace {

// Builds one full-screen window per test, lets the real toolkit draw it, and compares the panel
// with a stored picture by name, adding single-pixel checks where an exact colour matters. The
// order is fixed: screen() opens the window as FLTK's current group, widgets made after it become
// its children, and show() closes the group, shows the window and pumps until it is drawn. Only
// then do expect_snapshot() and drawn() have something to read. win_ owns the window, and the
// window owns the widgets made with plain new.
class Screens : public GuiToolkitTest {
 protected:
  // A full-screen window of colour 60 holding what the test adds.
  Zn_Window_Base* screen() {
    win_ = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
    win_->box(FL_FLAT_BOX);
    win_->color(60);
    return win_.get();
  }
  Zn_Box_Base* text(int x, int y, int w, int h, int font, const char* t) {
    auto* b = new Zn_Box_Base(x, y, w, h, t);
    b->labelfont(font);
    b->labelcolor(FL_BLACK);
    // Top-left alignment inside the box makes the text start from the given corner, so the rows of
    // different fonts can be placed by their y alone.
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_TOP);
    return b;
  }
  void show() {
    // end() must come after the last widget, since it stops new widgets from joining the window.
    win_->end();
    win_->show();
    pump();
  }
  std::unique_ptr<Zn_Window_Base> win_;
};

TEST_F(Screens, BodyFontsAndHangul) {
  screen();
  text(2, 0, 316, 18, 8, "Font 8: The quick brown fox 0123");
  text(2, 18, 316, 18, 9, "Font 9: jumps over the lazy dog");
  text(2, 36, 316, 20, 10, "Font 10: Call 2045 #*");
  text(2, 56, 316, 20, 11, "Font 11: Hold Transfer");
  text(2, 76, 316, 32, 12, "12: Wide");
  text(2, 110, 316, 32, 13, "13:\xB0\xA1\xB3\xAA");   // full width: the pair is one glyph
  text(2, 144, 316, 28, 21, "21: English 12x28");
  // Nothing is drawn until show(), so this setting is in force when the whole picture is painted,
  // not just for the labels made below it.
  ZnFl::language(1);
  text(2, 174, 316, 18, 8, "8: \xC7\xD1\xB1\xB9\xBE\xEE \xC0\xFC\xC8\xAD");   // hangul at 16
  text(2, 194, 316, 20, 10, "10: \xB9\xAE\xC0\xDA \xB8\xDE\xBD\xC3\xC1\xF6");  // hangul at 18
  text(2, 216, 316, 20, 8, "8: \xA1\xDA\xA2\xC2 \xA3\xC1\xA3\xC2");     // symbols and full-width letters
  show();
  expect_snapshot("fonts_body");
}

TEST_F(Screens, DigitFonts) {
  screen();
  text(2, 0, 316, 22, 14, "0123456789");
  text(2, 24, 316, 38, 15, "#*0189:");
  text(2, 64, 316, 40, 16, " 12:45 IU");
  text(2, 106, 316, 51, 19, "0123:59");
  text(2, 160, 316, 60, 17, "-1,234.5");
  show();
  expect_snapshot("fonts_digits");
}

// Fonts 18 and 20 are 61 and 84 pixels high. Together with the 196 pixels of the five fonts in the
// test above they would need 341 rows, and the panel has 240, so they get a picture of their own.
TEST_F(Screens, LargeDigitFonts) {
  screen();
  text(2, 0, 316, 61, 18, "#*,-.09");
  text(2, 120, 316, 84, 20, "12:34");
  show();
  expect_snapshot("fonts_digits_large");
}

TEST_F(Screens, AddedBoxTypes) {
  screen();
  auto* l = new Zn_Box_Base(10, 10, 140, 40, "left");
  l->box(ZN_LEFT_BORDER_BOX);
  l->color(76);
  auto* r = new Zn_Box_Base(170, 10, 140, 40, "right");
  r->box(ZN_RIGHT_BORDER_BOX);
  r->color(80);
  auto* blue = new Zn_Box_Base(10, 70, 140, 40, "73");
  blue->box(ZN_COLOR_BORDER_BOX);
  blue->color(73);
  auto* grey = new Zn_Box_Base(170, 70, 140, 40, "70");
  grey->box(ZN_COLOR_BORDER_BOX);
  grey->color(70);
  // The refusal of colour 5 is reported while the box is drawn, so the capture has to start before
  // show().
  sim::ConsoleCapture cap;
  auto* bad = new Zn_Box_Base(10, 130, 140, 40, "5");
  bad->box(ZN_COLOR_BORDER_BOX);
  bad->color(5);
  show();
  expect_snapshot("box_types");
  EXPECT_NE(cap.text().find("illegal, fl_vantel_color_border()"), std::string::npos);
  // the colour border's edges: 72 top and left, 74 bottom and right
  EXPECT_EQ(drawn(10, 80, 1, 1)[0], 0xBCD2DEu);
  EXPECT_EQ(drawn(60, 70, 1, 1)[0], 0xBCD2DEu);
  // The box is 140 by 40 at (10, 70): its bottom row is 70 + 40 - 1 = 109 and its right column 10
  // + 140 - 1 = 149.
  EXPECT_EQ(drawn(60, 109, 1, 1)[0], 0x1B486Au);
  EXPECT_EQ(drawn(149, 90, 1, 1)[0], 0x1B486Au);
  EXPECT_EQ(drawn(60, 75, 1, 1)[0], 0x3182C0u);
  // an illegal colour is framed in black around its own fill
  EXPECT_EQ(drawn(10, 150, 1, 1)[0], 0u);
  EXPECT_EQ(drawn(149, 150, 1, 1)[0], 0u);
}

TEST_F(Screens, InvertModeCursorDrawnTwiceIsGone) {
  screen();
  text(10, 100, 300, 20, 10, "Cursor here");
  show();
  std::vector<uint8_t> before = sim::lcd_snapshot_rgb();
  // Draws outside the normal draw pass, so it takes the frame buffer lock and selects the window
  // itself. The old draw mode is put back, or everything drawn afterwards would be inverted too.
  auto cursor = [&] {
    LcdFbLock lock;
    win_->make_current();
    int old = ZnFl::draw_mode(ZN_DRAW_INVERT);
    fl_rectf(106, 101, 2, 18);
    ZnFl::draw_mode(old);
  };
  cursor();
  // No pump() follows the direct drawing, so the test passes it on to the panel itself before
  // reading the picture.
  flush_lcd();
  let_lcd_run();
  expect_snapshot("cursor_shown");
  // Inverting flips every bit of the background: 0xE6EBED becomes 0x191412. Flipping again gives
  // the old value back, which is why a second drawing erases the first.
  EXPECT_EQ(drawn(106, 101, 1, 1)[0], 0xFFFFFFu ^ 0xE6EBEDu);
  cursor();
  flush_lcd();
  let_lcd_run();
  // The whole panel is compared, so a stray pixel away from the cursor fails as well.
  EXPECT_EQ(sim::lcd_snapshot_rgb(), before) << "the second cursor did not take the first away";
  expect_snapshot("cursor_gone");
}

TEST_F(Screens, OneScreenInBothSchemes) {
  screen();
  auto* title = new Zn_Box_Base(0, 0, 320, 30, "Settings");
  title->box(FL_FLAT_BOX);
  title->color(76);
  title->labelcolor(57);
  for (int i = 0; i < 3; ++i) {
    auto* b = new Zn_Box_Base(20, 45 + i * 45, 280, 36, i == 0 ? "Ring tone" : i == 1 ? "Brightness" : "Colour");
    b->box(i == 0 ? ZN_COLOR_BORDER_BOX : FL_FLAT_BOX);
    b->color(i == 0 ? 73 : 72);
    b->labelcolor(59);
  }
  auto* foot = new Zn_Box_Base(0, 210, 320, 30, "");
  foot->box(FL_FLAT_BOX);
  foot->color(80);
  show();
  expect_snapshot("scheme_blue");
  // The scheme is switched by a key sent through the graphics server, and the test asks for no
  // redraw itself; the new picture has to follow from the key alone.
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, ZN_KEY_SCHEME_ORANGE, 0, 0);
  pump();
  EXPECT_EQ(ZnFl::GuiColorScheme(), FL_GUI_COLOR_SCHEME_ORANGE);
  expect_snapshot("scheme_orange");
  // (5, 100) lies left of the rows, which start at x = 20, and between title and foot, so it shows
  // the window's own colour 60.
  EXPECT_EQ(drawn(5, 100, 1, 1)[0], 0xFBF9F2u);
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, ZN_KEY_SCHEME_BLUE, 0, 0);
  pump();
  EXPECT_EQ(drawn(5, 100, 1, 1)[0], 0xE6EBEDu);
}

}  // namespace
