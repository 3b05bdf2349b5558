// The scrolling text boxes in manual time: the ticker's position after n
// steps and its return inside the right edge, its arrows with keys enabled,
// the vertical box's wrapped line count, its roll and return to the top, its
// line steps on the arrows, and the copy it keeps of a text its caller lets go.
#include "widget_world.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <string>
#include <vector>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"

namespace {

class ScrollBoxes : public WidgetWorld {
 protected:
  // Pixels a character of font 10 takes.
  static int cw() {
    fl_font(10, 14);
    return (int)fl_width("a", 1);
  }
  // Shows the screen and lets the first draw lay the box out.
  void start() {
    show();
    pump();
  }
  // One interval of a box's timer.
  void tick(int ms) {
    advance_ms((uint64_t)ms);
    pump(1);
  }
};

TEST_F(ScrollBoxes, TickerMovesEighteenPixelsAStepAndComesBackInsideTheRightEdge) {
  auto* t = new Zn_Scroll_Box(0, 200, 320, 24, (char*)"Spot news today");
  start();
  const int tw = 15 * cw();
  ASSERT_EQ(t->text_width(), tw);
  Zn_Button* text = t->message_box();
  EXPECT_EQ(text->x(), 0);
  EXPECT_EQ(text->y(), 203);
  EXPECT_EQ(text->w(), tw + 100) << "the label's width and 100 more";
  // the step that takes it below -tw is the last leftward one
  const int last = tw / 18 + 1;
  for (int n = 1; n <= last; ++n) {
    tick(200);
    EXPECT_EQ(text->x(), -18 * n) << "after step " << n;
  }
  tick(199);
  EXPECT_EQ(text->x(), -18 * last) << "a step comes only after the whole interval";
  tick(1);
  EXPECT_EQ(text->x(), 310) << "the tenth step puts it at x + w - 10";
  EXPECT_EQ(text->y(), 203);
  // hidden, it stands; shown again, it goes on from where it stood
  screen()->hide();
  pump();
  EXPECT_EQ(t->running(), 0);
  tick(1000);
  EXPECT_EQ(text->x(), 310);
  screen()->show();
  pump();
  tick(200);
  EXPECT_EQ(text->x(), 292);
}

TEST_F(ScrollBoxes, TickerWithKeysStepsOnlyWhileTheTextReachesPastAnEdge) {
  // 15 characters in a box of 6 and a half
  auto* t = new Zn_Scroll_Box(0, 200, 6 * cw() + cw() / 2, 24, (char*)"Spot news today");
  t->key_enable(1);
  start();
  Zn_Button* text = t->message_box();
  tick(1000);
  EXPECT_EQ(text->x(), 0) << "no timer with keys enabled";
  struct Step {
    int key;
    int expect_x;
  };
  // the text's end passes inside the right edge after k steps
  const int tw = 15 * cw(), right = 6 * cw() + cw() / 2;
  int k = 0;
  while (-18 * k + tw > right) ++k;
  ASSERT_GE(k, 2);
  std::vector<Step> steps = {{0xF800, 0}};   // Left: the text does not start left of the box
  for (int i = 1; i <= k; ++i) steps.push_back({i % 2 ? 0xF801 : 0xF803, -18 * i});   // Right, Down
  steps.push_back({0xF801, -18 * k});      // inside the box now: no step
  steps.push_back({0xF802, -18 * (k + 1)});   // Up: it starts left of the box, the step is leftward
  for (const Step& s : steps) {
    Fl::e_keysym = s.key;
    EXPECT_EQ(t->handle(FL_KEYBOARD), 1);
    EXPECT_EQ(text->x(), s.expect_x) << std::hex << s.key;
  }
  Fl::e_keysym = '5';
  EXPECT_EQ(t->handle(FL_KEYBOARD), 0) << "other keys go to the base handling";
}

TEST_F(ScrollBoxes, VerticalBoxCountsItsWrappedLines) {
  struct Case {
    const char* text;
    int width;
    int expect_lines;
  };
  // widths in characters of font 10 (lines are broken at any character)
  const Case cases[] = {
      {"", 10, 1},
      {"short", 10, 1},
      {"one two three four", 10, 2},
      {"aaaa bbbb cccc dddd eeee", 5, 5},
      {"first\nsecond", 10, 2},
  };
  for (const Case& c : cases) {
    auto* b = new Zn_VScroll_Box(0, 40, c.width * cw() + 2, 72, (char*)c.text);
    start();
    EXPECT_EQ(b->get_lines(), c.expect_lines) << '"' << c.text << '"';
    EXPECT_EQ(b->text_height(), 24 * c.expect_lines);
    screen()->hide();
    screen()->remove(b);
    delete b;
    screen()->begin();
  }
}

TEST_F(ScrollBoxes, VerticalBoxRollsUpAPixelATenthAndReturnsToTheTop) {
  auto* b = new Zn_VScroll_Box(10, 100, 5 * cw() + 2, 48, (char*)"aaaa bbbb cccc");   // 3 lines, 72 high
  start();
  ASSERT_EQ(b->text_height(), 72);
  Zn_Button* text = b->message_box();
  EXPECT_EQ(text->x(), 14);
  EXPECT_EQ(text->y(), 100);
  for (int n = 1; n <= 47; ++n) tick(100);
  EXPECT_EQ(text->y(), 53) << "47 pixels up";
  tick(100);
  EXPECT_EQ(text->y(), 100) << "its bottom less 25 passed the top: back to the top";
  tick(100);
  EXPECT_EQ(text->y(), 99);
  EXPECT_EQ(text->x(), 14) << "no sideways step by default";
}

TEST_F(ScrollBoxes, VerticalBoxWithKeysMovesByWholeLines) {
  auto* b = new Zn_VScroll_Box(0, 40, 5 * cw() + 2, 72, (char*)"aaaa bbbb cccc dddd eeee");   // 5 lines
  b->key_enable(1);
  start();
  ASSERT_EQ(b->text_height(), 120);
  Zn_Button* text = b->message_box();
  tick(1000);
  EXPECT_EQ(text->y(), 40) << "no timer with keys enabled";
  struct Step {
    int key;
    int expect_y;
  };
  const Step steps[] = {
      {0xF803, 16}, {0xF803, -8}, {0xF803, -8},   // the third Down: its bottom reached the box's
      {0xF801, -8},                               // Right as Down
      {0xF802, 16}, {0xF800, 40}, {0xF802, 40},   // back down while its top is above the box's
  };
  for (const Step& s : steps) {
    Fl::e_keysym = s.key;
    EXPECT_EQ(b->handle(FL_KEYBOARD), 1);
    EXPECT_EQ(text->y(), s.expect_y) << std::hex << s.key;
  }
  EXPECT_EQ(b->handle(FL_PUSH), 0);
}

TEST_F(ScrollBoxes, TextsAreTheBoxesOwnCopies) {
  char news[64];
  std::strcpy(news, "Spot news today");
  auto* t = new Zn_Scroll_Box(0, 200, 320, 24, news);
  char msg[64];
  std::strcpy(msg, "aaaa bbbb cccc");
  auto* v = new Zn_VScroll_Box(0, 40, 5 * cw() + 2, 48, msg);
  std::memset(news, 'X', sizeof news - 1);   // the caller reuses its buffers
  std::memset(msg, 'Y', sizeof msg - 1);
  start();
  EXPECT_STREQ(t->label(), "Spot news today");
  EXPECT_STREQ(t->message_box()->label(), "Spot news today");
  EXPECT_STREQ(v->message_box()->label(), "aaaa bbbb cccc");
  EXPECT_EQ(v->get_lines(), 3);
  // a text longer than a box keeps is cut, and measured only that far
  std::string huge(3 * ZN_SCROLL_TEXT_MAX, 'a');
  auto* big = new Zn_Scroll_Box(0, 0, 320, 24, const_cast<char*>(huge.c_str()));
  EXPECT_EQ(std::strlen(big->label()), ZN_SCROLL_TEXT_MAX);
  EXPECT_EQ(big->text_width(), cw() * (int)ZN_SCROLL_TEXT_MAX);
  delete big;
}

}  // namespace

namespace {

TEST(BoundedCopy, CutsAtTheLimitButNeverInsideATwoByteCharacter) {
  struct Case {
    std::string text;
    size_t max;
    size_t expect;
  };
  const std::string pair = "\xB0\xA1";   // one two-byte character
  const Case cases[] = {
      {"short", 16, 5},
      {std::string(20, 'a'), 16, 16},
      {std::string(15, 'a') + pair, 16, 15},          // the pair would be cut: it goes whole
      {std::string(14, 'a') + pair + pair, 16, 16},   // two whole pairs fit
      {pair + pair + pair, 5, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(zn_bounded_copy(c.text.c_str(), c.max).size(), c.expect) << c.text;
  EXPECT_EQ(zn_bounded_copy(nullptr, 16), "");
}

}  // namespace
