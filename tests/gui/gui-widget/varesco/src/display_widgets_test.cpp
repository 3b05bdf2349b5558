// The animation, the level bar and the server-drawn label: the frame order
// in manual time and the pause while hidden, the bar's steps with and
// without wrapping on its keys, its three drawings (and the empty ranges
// that draw an empty bar rather than divide by zero), the label's place,
// colours and full-width form.
#include "widget_world.h"

#include <FL/Fl.H>

#include <cstring>
#include <vector>

#include "gui/gui-microwin/nanox/nano_gc.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_label.h"
#include "gui/gui-widget/varesco/src/zn_progress.h"

namespace {

const std::string kV = "/configs/images/gui/gui-widget/varesco/";

// An animation that records the frames it draws.
class Recorder : public Zn_Animate_Pixmap {
 public:
  using Zn_Animate_Pixmap::Zn_Animate_Pixmap;
  void draw_pixmap(int index) override {
    drawn.push_back(index);
    Zn_Animate_Pixmap::draw_pixmap(index);
  }
  std::vector<int> drawn;
};

uint32_t rgb(Fl_Color c) { return ZnFl::get_color(c) >> 8; }

class DisplayWidgets : public WidgetWorld {};

TEST_F(DisplayWidgets, AnimationShowsItsFramesInTurnWhileShown) {
  auto* a = new Recorder(10, 10, 24, 28);
  for (const char* f : {"0/00_number.bmp", "0/00_number_select.bmp", "1/00_number.bmp"})
    a->add_pixmap(const_cast<char*>((kV + f).c_str()));
  ASSERT_EQ(a->frame_count(), 3);
  show();
  EXPECT_EQ(a->timer_running(), 1);
  // 3.5 intervals: frames 1, 2 and 0 after the first frame 0
  for (int i = 0; i < 7; ++i) {
    advance_ms(500);
    pump(1);
  }
  ASSERT_FALSE(a->drawn.empty());
  std::vector<int> order;
  for (int f : a->drawn)
    if (order.empty() || order.back() != f) order.push_back(f);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
  // hidden it keeps its frame; shown again it goes on from there
  screen()->hide();
  pump();
  EXPECT_EQ(a->timer_running(), 0);
  EXPECT_EQ(a->get_animate_enable(), 0);
  advance_ms(5000);
  pump();
  EXPECT_EQ(a->get_next_index(), 0);
  screen()->show();
  pump();
  advance_ms(1000);
  pump();
  EXPECT_EQ(a->get_next_index(), 1);
  EXPECT_EQ(asserts(), 0);
}

TEST_F(DisplayWidgets, AnimationWithoutFramesStepsWithoutDividingAndReportsTheMissingFrame) {
  auto* a = new Zn_Animate_Pixmap(10, 10, 20, 20);
  a->set_next_index();
  EXPECT_EQ(a->get_next_index(), 0);
  a->set_animate_interval(0.25);
  show();
  advance_ms(250);
  pump();
  EXPECT_EQ(a->get_next_index(), 0);
  EXPECT_GT(asserts(), 0) << "a missing frame is reported when drawn";
}

TEST_F(DisplayWidgets, ProgressKeysStepWithinOrAroundTheRange) {
  struct Case {
    int wrap, style, start, key;
    int expect;
  };
  const Case cases[] = {
      {0, 0, 5, 0xF801, 5},   // no wrap: past the maximum nothing changes
      {0, 0, 4, 0xF804, 5},   // volume up as Right
      {0, 2, 0, 0xF800, 0},   // below the minimum nothing changes
      {0, 2, 3, 0xF805, 2},   // volume down as Left
      {1, 0, 5, 0xF801, 0},   // wrap: past the maximum to the minimum
      {1, 2, 0, 0xF800, 5},   // and below the minimum to the maximum
      {0, 1, 3, 0xF801, 3},   // style 1 takes no keys
  };
  int calls = 0;
  auto* p = new Zn_Progress(10, 100, 200, 20);
  p->callback([](Fl_Widget*, void* n) { ++*static_cast<int*>(n); }, &calls);
  show();
  for (const Case& c : cases) {
    p->set_value_round(c.wrap);
    p->set_style(c.style);
    p->value(c.start);
    calls = 0;
    Fl::e_keysym = c.key;
    int used = p->handle(FL_KEYBOARD);
    EXPECT_EQ(p->value(), c.expect) << "from " << c.start << " key " << std::hex << c.key;
    EXPECT_EQ(used, c.style == 1 ? 0 : 1);
    EXPECT_EQ(calls, c.style == 1 ? 0 : 1) << "the callback runs also when the value stays";
  }
  p->step(2);
  p->set_style(0);
  p->value(1);
  Fl::e_keysym = 0xF801;
  p->handle(FL_KEYBOARD);
  EXPECT_EQ(p->value(), 3);
  EXPECT_EQ(p->value(3), 0) << "the same value is no change";
  EXPECT_EQ(p->value(4), 1);
}

TEST_F(DisplayWidgets, ProgressDrawsItsThreeStyles) {
  auto* plain = new Zn_Progress(10, 10, 200, 10);
  plain->set_style(1);
  plain->color(7);
  plain->labelcolor(1);
  plain->value(2);   // 200 / 5 * 2 = 80 pixels
  auto* seg = new Zn_Progress(10, 30, 210, 20);
  seg->set_style(2);
  seg->range(0, 100);
  seg->value(50);
  seg->color(7);
  auto* stairs = new Zn_Progress(10, 160, 100, 50);   // the columns grow upward from y 160
  stairs->set_style(0);
  stairs->value(2);
  show();
  // plain: the level in the label colour, the rest in the widget's colour
  EXPECT_EQ(drawn(10, 15, 1, 1)[0], rgb(1));
  EXPECT_EQ(drawn(89, 15, 1, 1)[0], rgb(1));
  EXPECT_EQ(drawn(90, 15, 1, 1)[0], rgb(7));
  // segmented: 50 / 100 x 50 = level 25, segments 0..25 lit
  EXPECT_EQ(seg->segment_level(), 25);
  for (int i : {0, 12, 25}) EXPECT_EQ(drawn(14 + 4 * i + 1, 40, 1, 1)[0], rgb(3)) << "segment " << i;
  for (int i : {26, 49}) EXPECT_EQ(drawn(14 + 4 * i + 1, 40, 1, 1)[0], rgb(255)) << "segment " << i;
  // staircase: columns 18 wide every 20 pixels, 10 pixels a unit
  EXPECT_EQ(drawn(10 + 20 * 1 + 5, 155, 1, 1)[0], rgb(0)) << "column 1 reached";
  EXPECT_EQ(drawn(10 + 20 * 2 + 5, 145, 1, 1)[0], rgb(0)) << "column 2 reached";
  EXPECT_EQ(drawn(10 + 20 * 3 + 5, 135, 1, 1)[0], rgb(49)) << "column 3 above the value";
  EXPECT_EQ(drawn(10 + 20 * 5 + 5, 115, 1, 1)[0], rgb(49)) << "column 5 the maximum";
  EXPECT_EQ(asserts(), 0);
}

TEST_F(DisplayWidgets, ProgressOfAnEmptyRangeDrawsAnEmptyBar) {
  auto* plain = new Zn_Progress(10, 10, 200, 10);
  plain->set_style(1);
  plain->range(3, 3);
  plain->value(3);
  plain->color(7);
  plain->labelcolor(1);
  auto* seg = new Zn_Progress(10, 30, 210, 20);
  seg->set_style(2);
  seg->range(4, 4);
  seg->value(4);
  auto* stairs = new Zn_Progress(10, 160, 100, 50);
  stairs->range(0, 0);
  stairs->step(0);
  show();
  EXPECT_EQ(drawn(10, 15, 1, 1)[0], rgb(7)) << "nothing filled";
  EXPECT_EQ(seg->segment_level(), 0);
  EXPECT_EQ(drawn(15, 40, 1, 1)[0], rgb(3)) << "segment 0 alone lit";
  EXPECT_EQ(drawn(19, 40, 1, 1)[0], rgb(255));
  EXPECT_EQ(asserts(), 0);
  auto* bad = new Zn_Progress(0, 0, 10, 10);
  bad->set_style(7);
  screen()->add(bad);
  screen()->redraw();
  pump();
  EXPECT_GT(asserts(), 0) << "an unknown style is reported";
}

TEST_F(DisplayWidgets, LabelPlacesItsTextAndKeepsItsContextsColours) {
  auto* l = new Zn_Label(20, 50, 200, 24, (char*)"12:30");
  auto* wide = new Zn_Label(20, 100, 200, 24, (char*)"AB");
  wide->labelfont(9);
  wide->align(FL_ALIGN_RIGHT);
  auto* none = new Zn_Label(20, 150, 200, 24, nullptr);
  none->color(49);
  GR_COLOR fg = 1, bg = 1;
  ASSERT_TRUE(GrGetGCInfo(l->gc(), &fg, &bg, nullptr, nullptr));
  EXPECT_EQ(fg, 0x000000u);
  EXPECT_EQ(bg, 0xFFFFFFu);
  l->labelcolor(7);
  l->color(0);
  ASSERT_TRUE(GrGetGCInfo(l->gc(), &fg, &bg, nullptr, nullptr));
  EXPECT_EQ(fg, 0xFFFFFFu);
  EXPECT_EQ(bg, 0x000000u);
  l->labelcolor(3);   // not one of the three: the last converted value
  ASSERT_TRUE(GrGetGCInfo(l->gc(), &fg, nullptr, nullptr, nullptr));
  EXPECT_EQ(fg, 0x000000u);
  show();
  EXPECT_EQ(l->drawn_x(), 28) << "x + the label offset 8";
  EXPECT_EQ(wide->drawn_x(), 20 + 200 - 38) << "two full-width characters from the right";
  EXPECT_EQ(none->drawn_x(), -1) << "no text: the box alone";
  EXPECT_EQ(drawn(25, 160, 1, 1)[0], rgb(49));
  int before = GrGCCount();
  screen()->remove(l);
  delete l;
  EXPECT_EQ(GrGCCount(), before - 1);
}

TEST_F(DisplayWidgets, LabelWidensAsciiToFullWidth) {
  int n = 0;
  char* w = Zn_Label::widen("A b~\xB0", n);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(n, 5);
  EXPECT_STREQ(w, "\xA3\xC1\xA1\xA1\xA3\xE2~\xB0");
  std::free(w);
}

}  // namespace
