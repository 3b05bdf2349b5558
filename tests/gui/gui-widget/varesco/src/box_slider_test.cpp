// The text box with its cursor and the volume slider: the cursor placed by
// column and line (two-byte characters counting as one), its cell and its
// blinking every half second in manual time, the cursor left undrawn outside
// the box; the slider's keys with 8 and 16 levels, mute and the volume keys'
// switch; and the pictures of both.
#include "widget_world.h"

#include <FL/Fl.H>

#include <string>
#include <vector>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_volume_slider.h"
#include "sim/lcd.h"

namespace {

constexpr int kLeft = 0xF800, kRight = 0xF801, kUp = 0xF802, kDown = 0xF803, kVolUp = 0xF804, kVolDown = 0xF805;

class BoxAndSlider : public WidgetWorld {
 protected:
  Zn_Box* text_box(const char* text, int x = 10, int y = 60, int w = 300, int h = 60) {
    auto* b = new Zn_Box(FL_FLAT_BOX, x, y, w, h, const_cast<char*>(text));
    b->color(7);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    return b;
  }
  // The cursor's cell as the frame shows it: every pixel black, or every one white.
  bool cell_is(Zn_Box* b, uint32_t rgb) {
    int x, y, w, h;
    b->get_cursor_position(x, y);
    b->get_cursor_size(w, h);
    for (uint32_t p : drawn(x, y, w, h))
      if (p != rgb) return false;
    return w > 0;
  }
};

TEST_F(BoxAndSlider, TheCursorGoesUnderTheCharacterOfItsColumnAndLine) {
  struct Case {
    const char* text;
    int column, line;
    int expect_char;
    const char* expect_line;
  };
  // "\xB0\xA1" and "\xB3\xAA" are two hangul syllables: one character each
  const Case kCases[] = {
      {"ABCDEFGH\nIJKLMNOP", 3, 1, 3, "IJKLMNOP"},
      {"ABCDEFGH\nIJKLMNOP", 0, 0, 0, "ABCDEFGH"},
      {"\xB0\xA1\xB3\xAA" "XY", 3, 0, 3, "\xB0\xA1\xB3\xAA" "XY"},
      {"\xB0\xA1\xB3\xAA" "XY", 1, 0, 1, "\xB0\xA1\xB3\xAA" "XY"},
      {"SHORT", 9, 0, 5, "SHORT"},   // past the line's end: under its end
  };
  Zn_Box* b = text_box("");
  show();
  for (const Case& c : kCases) {
    b->label(c.text);
    EXPECT_EQ(b->set_cursor_position(c.column, c.line), 0) << c.text;
    EXPECT_EQ(b->cursor_char(), c.expect_char) << c.text << " column " << c.column;
    EXPECT_EQ(b->cursor_line(), c.line) << c.text;
    EXPECT_STREQ(b->cursor_line_text(), c.expect_line) << c.text;
  }
  EXPECT_EQ(asserts(), 0);
  // a line the text does not have is reported
  b->label("ONE LINE");
  b->set_cursor_position(0, 3);
  EXPECT_GT(asserts(), 0);
  // without a text there is nowhere to put it
  b->label(nullptr);
  EXPECT_EQ(b->set_cursor_position(0, 0), -1);
}

TEST_F(BoxAndSlider, TheCursorCellIsOneDigitWideAndStandsUnderItsCharacter) {
  Zn_Box* b = text_box("ABCDEFGH\nIJKLMNOP");
  show();
  b->set_cursor_position(3, 1);
  b->enable_cursor(1, 1);
  pump();
  int x0, y0, x3, y3, w, h;
  b->get_cursor_size(w, h);
  EXPECT_EQ(h, 2);
  b->get_cursor_position(x3, y3);
  b->set_cursor_position(0, 1);
  pump();
  b->get_cursor_position(x0, y0);
  EXPECT_EQ(x3 - x0, 3 * w) << "three cells further right";
  EXPECT_EQ(y3, y0);
  EXPECT_TRUE(cell_is(b, 0x000000));
  // line 0 lies one font height above line 1
  b->set_cursor_position(0, 0);
  pump();
  int xa, ya;
  b->get_cursor_position(xa, ya);
  EXPECT_EQ(xa, x0);
  EXPECT_EQ(y0 - ya, fl_font_height(10));
}

TEST_F(BoxAndSlider, ABlinkingCursorTurnsBlackAndWhiteEveryHalfSecond) {
  Zn_Box* b = text_box("ABCDEFGH");
  show();
  b->set_cursor_position(2, 0);
  pump();
  b->enable_cursor_blink(1);
  b->enable_cursor(1, 1);
  let_lcd_run();
  EXPECT_EQ(b->get_cursor(), 1);
  EXPECT_TRUE(cell_is(b, 0x000000)) << "drawn black at once";
  bool black = true;
  for (int i = 1; i <= 4; ++i) {
    advance_ms(499);
    pump(1);
    EXPECT_EQ(cell_is(b, 0x000000), black) << "still as it was at " << i * 500 - 1 << " ms";
    advance_ms(1);
    pump(1);
    black = !black;
    EXPECT_EQ(cell_is(b, 0x000000), black) << "turned at " << i * 500 << " ms";
    EXPECT_EQ(cell_is(b, 0xFFFFFF), !black);
  }
  // switched off it is erased and the blinking stops
  b->enable_cursor(0, 1);
  let_lcd_run();
  EXPECT_TRUE(cell_is(b, 0xFFFFFF));
  advance_ms(2000);
  pump();
  EXPECT_TRUE(cell_is(b, 0xFFFFFF));
}

TEST_F(BoxAndSlider, ACursorOutsideTheBoxIsNotDrawnButTheDisplayIsFlushed) {
  // a box one line high: a cursor placed on its second line falls below it
  Zn_Box* b = text_box("ABCD\nEFGH", 10, 60, 300, 18);
  show();
  b->set_cursor_position(1, 1);
  int flushes = sim::lcd_blit_count();
  b->enable_cursor(1, 1);
  let_lcd_run();
  int x, y;
  b->get_cursor_position(x, y);
  EXPECT_GE(y + 2, b->y() + b->h() + 2) << "below the box";
  EXPECT_GT(sim::lcd_blit_count(), flushes) << "flushed all the same";
}

TEST_F(BoxAndSlider, AHiddenBoxTakesItsCursorAlongAndShowsItAgain) {
  Zn_Box* b = text_box("ABCDEFGH");
  show();
  b->set_cursor_position(1, 0);
  b->enable_cursor_blink(1);
  b->enable_cursor(1, 1);
  pump();
  b->hide();
  pump();
  EXPECT_EQ(b->get_cursor(), 1) << "still enabled";
  advance_ms(1500);
  pump();
  b->show();
  pump();
  // shown again, it blinks again: black and white by turns
  std::vector<bool> black;
  for (int i = 0; i < 3; ++i) {
    black.push_back(cell_is(b, 0x000000));
    EXPECT_NE(black.back(), cell_is(b, 0xFFFFFF));
    advance_ms(500);
    pump(1);
  }
  EXPECT_NE(black[0], black[1]);
  EXPECT_NE(black[1], black[2]);
}

TEST_F(BoxAndSlider, TheBoxWithItsCursorLooksAsExpected) {
  Zn_Box* b = text_box("CALL 2001\nCONNECTED");
  b->labelfont(10);
  show();
  b->set_cursor_position(4, 1);
  b->enable_cursor(1, 1);
  pump();
  expect_snapshot("box_cursor");
}

struct SliderCase {
  int levels;
  int mute;
  int volume_keys;
  int start;
  std::vector<int> keys;
  int expect;
  int taken;   // keys it consumed (each runs the callback)
};

TEST_F(BoxAndSlider, TheSliderKeysMoveItsLevelWithinItsBounds) {
  const SliderCase kCases[] = {
      {8, 0, 1, 8, {kUp}, 8, 1},                      // at the top: stays, the callback runs
      {8, 0, 1, 8, {kVolUp, kRight}, 8, 2},
      {8, 0, 1, 2, {kDown, kDown, kDown}, 1, 3},      // without mute it stops at 1
      {8, 1, 1, 2, {kVolDown, kDown, kDown}, 0, 3},   // with mute down to 0
      {8, 0, 0, 5, {kDown, kVolDown}, 5, 0},          // volume keys off: down is not its key
      {8, 0, 0, 5, {kLeft}, 4, 1},                    // the left key always is
      {8, 0, 0, 5, {kRight, kUp, kVolUp}, 6, 1},
      {16, 0, 1, 14, {kUp, kUp, kUp}, 16, 3},
      {16, 1, 1, 1, {kLeft}, 0, 1},
  };
  for (const SliderCase& c : kCases) {
    auto* s = new Volume_Slider(nullptr);
    s->max_level(c.levels);
    s->mute_enabled(c.mute);
    s->volume_key_enable(c.volume_keys);
    s->set_value(c.start);
    int calls = 0;
    s->callback([](Fl_Widget*, void* n) { ++*static_cast<int*>(n); }, &calls);
    screen()->add(s);
    show();
    ASSERT_TRUE(s->take_focus());
    for (int k : c.keys) key(k);
    EXPECT_EQ(s->get_value(), c.expect) << c.levels << " levels from " << c.start;
    EXPECT_EQ(calls, c.taken) << "the callback runs for every key it takes";
    screen()->remove(s);
    delete s;
  }
}

TEST_F(BoxAndSlider, TheSliderChoosesItsImages) {
  auto* s = new Volume_Slider(nullptr);
  EXPECT_EQ(s->x(), 27);
  EXPECT_EQ(s->y(), 54);
  EXPECT_EQ(s->w(), 238);
  EXPECT_EQ(s->h(), 84);
  EXPECT_EQ(s->style(), 1);
  EXPECT_EQ(zn_widget_type(s), 8);
  EXPECT_EQ(s->image_count(), 16) << "16 sound images until a max level is set";
  s->max_level(8);
  EXPECT_EQ(s->image_count(), 8);
  s->max_level(16);
  EXPECT_EQ(s->image_count(), 16);
  s->set_brightness_value(1);
  EXPECT_EQ(s->image_count(), 8) << "the brightness images";
  screen()->add(s);
}

TEST_F(BoxAndSlider, TheSlidersLookAsExpected) {
  auto* eight = new Volume_Slider(40, 10, 238, 84, 1);
  eight->max_level(8);
  eight->set_value(5);
  auto* sixteen = new Volume_Slider(40, 120, 238, 84, 0);
  sixteen->max_level(16);
  sixteen->set_value(11);
  show();
  expect_snapshot("volume_slider_8_16");
  // muted at 0: the mute mark of the scheme
  eight->set_value(0);
  eight->redraw();
  sixteen->set_value(0);
  sixteen->redraw();
  pump();
  expect_snapshot("volume_slider_muted");
}

}  // namespace
