// The buttons: Enter on push, toggle and radio buttons with the toggle block
// and the when() bits, Left/Right selection among image records, the Menu
// key, the frame animation in manual time, the owner drawer, check buttons;
// pictures of buttons, check buttons and two-string rows in both colour
// schemes (switched by the scheme key).
#include "widget_world.h"

#include <FL/Fl.H>

#include <vector>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"

namespace {

// Each test passes the address of its own Calls as the callback's user data, so buttons count
// separately and a Calls has to outlive the key events sent to its button.
struct Calls {
  int n = 0;
  static void cb(Fl_Widget*, void* self) { ++static_cast<Calls*>(self)->n; }
};

const std::string kV = "/configs/images/gui/gui-widget/varesco/";

class Buttons : public WidgetWorld {};

// The direction-key callback's last index.
struct Cb {
  // The index travels in the pointer value itself; going through intptr_t first keeps the
  // narrowing to int well formed on 64-bit builds.
  static void dir(Fl_Widget*, void* i) { last = (int)(intptr_t)i; }
  static int last;
};
int Cb::last = -1;

TEST_F(Buttons, EnterOnEachKindOfButton) {
  struct Case {
    const char* what;
    unsigned char type;
    int block, start;
    uint16_t when;
    int value, calls;
  };
  // Each row sends one Enter and gives the resulting value and callback count. The second toggle
  // row starts at 1, flips to 0 and counts two calls, one for each bit in its when(); the radio
  // that is already on has CHANGED set as well, but nothing changes, so it counts one.
  const Case cases[] = {
      {"push, release bit", 0, 0, 0, FL_WHEN_RELEASE, 0, 1},
      {"push, no bit: marked changed", 0, 0, 0, 0, 0, 0},
      {"toggle flips", ZN_TOGGLE_BUTTON, 0, 0, FL_WHEN_RELEASE, 1, 1},
      {"toggle flips, changed bit too", ZN_TOGGLE_BUTTON, 0, 1, FL_WHEN_CHANGED | FL_WHEN_RELEASE, 0, 2},
      {"blocked toggle keeps its value, both callbacks", ZN_TOGGLE_BUTTON, 1, 0, FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY, 0, 2},
      {"radio that is off is set", ZN_RADIO_BUTTON, 0, 0, FL_WHEN_CHANGED, 1, 1},
      {"radio already on: only the Enter callback", ZN_RADIO_BUTTON, 0, 1, FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh counter for every case, so the expected calls are absolute numbers and not running
    // totals.
    Calls calls;
    auto* b = new Zn_Button(10, 10, 100, 30, (char*)"B");
    b->type(c.type);
    b->set_toggle_block(c.block);
    b->value(c.start);
    b->when(c.when);
    b->callback(Calls::cb, &calls);
    show();
    ASSERT_TRUE(b->take_focus());
    // Clears whatever the setup and the focus change left behind, so a changed() seen below can
    // only come from the Enter key.
    b->clear_changed();
    key(ZN_KEY_ENTER);
    EXPECT_EQ(b->value(), c.value);
    EXPECT_EQ(calls.n, c.calls);
    // With no when() bits no callback runs, and the changed flag is the only trace the key leaves.
    if (!c.when) EXPECT_TRUE(b->changed());
    // The button goes before the next case because it still points at this iteration's counter.
    // begin() then makes the window the current group again, so that the next button constructed
    // is added to it.
    win_->hide();
    win_->remove(b);
    delete b;
    win_->begin();
  }
}

TEST_F(Buttons, RadioSetOnlyClearsItsRadioSiblings) {
  auto* a = new Zn_Button(0, 0, 100, 30);
  auto* b = new Zn_Button(0, 30, 100, 30);
  auto* t = new Zn_Button(0, 60, 100, 30);
  a->type(ZN_RADIO_BUTTON);
  b->type(ZN_RADIO_BUTTON);
  t->type(ZN_TOGGLE_BUTTON);
  // Both a and t start switched on; only a may be cleared when b is set, which shows that the type
  // decides and not merely the shared parent.
  a->value(1);
  t->value(1);
  show();
  b->take_focus();
  key(ZN_KEY_ENTER);
  EXPECT_EQ(a->value(), 0);
  EXPECT_EQ(b->value(), 1);
  EXPECT_EQ(t->value(), 1);   // not a radio button
}

TEST_F(Buttons, LeftAndRightMoveTheSelectionWithWrap) {
  Calls calls;
  auto* b = new Zn_Button(10, 10, 200, 40);
  // The records start at x offsets 10, 55 and 100, each 40 wide, so all three fit into the 200
  // pixel button with gaps of 5.
  for (int i = 0; i < 3; ++i) b->add_pixmaps(10 + 45 * i, 0, 40, 40, image(kV + "0/00_number.bmp"), image(kV + "0/00_number_select.bmp"));
  b->set_grab_direction_key(1);
  b->add_direction_key_callback(Cb::dir);
  b->callback(Calls::cb, &calls);
  // No when() bits are set, so the calls counted below come from the selection moves and do not
  // depend on when().
  b->when(0);
  auto* one = new Zn_Button(10, 60, 200, 40);
  one->add_pixmaps(0, 0, 40, 40, image(kV + "0/00_number.bmp"), nullptr);
  one->set_grab_direction_key(1);
  show();
  b->take_focus();
  // From index 0, Left wraps to 2 and Right wraps back to 0; three more Rights go 1, 2 and around
  // to 0 again.
  const struct {
    int key, selected;
  } steps[] = {{ZN_KEY_LEFT, 2}, {ZN_KEY_RIGHT, 0}, {ZN_KEY_RIGHT, 1}, {ZN_KEY_RIGHT, 2}, {ZN_KEY_RIGHT, 0}};
  int n = 0;
  for (auto s : steps) {
    // No record has index -1, so an index left from the previous step cannot pass for a new
    // callback.
    Cb::last = -1;
    key(s.key);
    ++n;
    EXPECT_EQ(b->get_focus_pixmap_index(), s.selected);
    EXPECT_EQ(Cb::last, s.selected);
    EXPECT_EQ(calls.n, n);   // the widget callback after every move
  }
  // With a single record the selection wraps onto itself: the index stays 0, yet the callback
  // still runs once.
  Calls one_calls;
  one->callback(Calls::cb, &one_calls);
  one->when(0);
  one->take_focus();
  key(ZN_KEY_LEFT);
  EXPECT_EQ(one->get_focus_pixmap_index(), 0);
  EXPECT_EQ(one_calls.n, 1);
}

TEST_F(Buttons, MenuKeyAndKeysToAButtonWithoutTheFocus) {
  Calls menu;
  auto* b = new Zn_Button(10, 10, 100, 30);
  auto* other = new Zn_Button(10, 50, 100, 30);
  b->add_menu_key_callback(Calls::cb, &menu);
  show();
  b->take_focus();
  key(0xF807);
  EXPECT_EQ(menu.n, 1);
  other->take_focus();
  // The event is handed to b directly, since ordinary dispatch would send it to the focus widget,
  // other. The return value 0 means b did not take it.
  Fl::e_keysym = ZN_KEY_ENTER;
  EXPECT_EQ(b->handle(FL_KEYBOARD), 0);   // not the focus widget
}

TEST_F(Buttons, FrameAnimationRunsWhileFocusedInManualTime) {
  Zn_Pixmap* frames[3] = {image(kV + "0/00_number.bmp"), image(kV + "0/00_number_select.bmp"),
                          image(kV + "1/00_number.bmp")};
  auto* b = new Zn_Button(10, 10, 100, 40);
  b->add_pixmaps(70, 6, 24, 28, frames, 3);
  auto* other = new Zn_Button(10, 60, 100, 40);
  show();
  EXPECT_EQ(b->get_next_index(), 0);
  EXPECT_DOUBLE_EQ(b->get_animate_interval(), 0.4);
  b->take_focus();
  pump();
  EXPECT_EQ(b->get_next_index(), 1);   // the first step after focusing
  // Keeps the pixels of frame 1 as a reference; 80, 16 is the button's origin 10, 10 plus the
  // record's offset 70, 6.
  const std::vector<uint32_t> one = drawn(80, 16, 24, 28);
  // Focusing has already stepped to frame 1, so the following steps give 2, then wrap to 0, then
  // 1.
  const int expected[] = {2, 0, 1};
  for (int e : expected) {
    // One interval is 0.4 s: at 399 ms the step must not have happened yet, and the last
    // millisecond brings it.
    advance_ms(399);
    pump();
    EXPECT_NE(b->get_next_index(), e);
    advance_ms(1);
    pump();
    EXPECT_EQ(b->get_next_index(), e);
  }
  EXPECT_EQ(drawn(80, 16, 24, 28), one);   // frame 1 again on the panel
  // Losing the focus rewinds to frame 0 and disables the animation; the 2000 ms that follow would
  // be five steps if a timer were still running.
  other->take_focus();
  pump();
  EXPECT_EQ(b->get_next_index(), 0);
  EXPECT_EQ(b->get_animate_enable(), 0);
  advance_ms(2000);
  pump();
  EXPECT_EQ(b->get_next_index(), 0);
  delete frames[2];   // frames past the first two stay with the caller
}

TEST_F(Buttons, OwnerDrawerReplacesTheLookAndHiddenButtonsDrawNothing) {
  // Static because a lambda without captures is needed to convert to a plain function pointer; it
  // is reset by hand since it keeps its value if the test is repeated in one process.
  static int drawn_by_owner = 0;
  drawn_by_owner = 0;
  auto* b = new Zn_Button(10, 10, 100, 30, (char*)"Owner");
  b->owner_drawer([](Zn_Button*) { ++drawn_by_owner; });
  auto* h = new Zn_Button(10, 50, 100, 30, (char*)"Hidden");
  h->type(ZN_HIDDEN_BUTTON);
  // Red would stand out against the window, so any drawing by the hidden button would make the
  // comparison below fail.
  h->color(FL_RED);
  show();
  EXPECT_GE(drawn_by_owner, 1);
  const std::vector<uint32_t> inside = drawn(10, 50, 100, 30);
  // No widget covers this area, so it serves as the bare window background, in the same size as
  // the hidden button.
  const std::vector<uint32_t> window_colour = drawn(200, 200, 100, 30);
  EXPECT_EQ(inside, window_colour);
}

TEST_F(Buttons, CheckButtonMarksAndRadioOnFocus) {
  auto* r1 = new Zn_Check_Button(10, 10, 200, 30, (char*)"One");
  auto* r2 = new Zn_Check_Button(10, 45, 200, 30, (char*)"Two");
  r1->type(ZN_RADIO_BUTTON);
  r2->type(ZN_RADIO_BUTTON);
  auto* c = new Zn_Check_Button(10, 80, 200, 30, (char*)"Check");
  auto* low = new Zn_Check_Button(10, 120, 200, 15, (char*)"Low");
  (void)low;
  show();
  EXPECT_GE(asserts(), 1);   // 15 pixels high: reported, drawn anyway
  r1->take_focus();
  EXPECT_EQ(r1->value(), 1);   // the focus selects a radio item
  // Down moves the focus to r2, which selects it on arrival and thereby clears its radio sibling
  // r1, without Enter being pressed.
  key(ZN_KEY_DOWN);
  EXPECT_EQ(Fl::focus(), r2);
  EXPECT_EQ(r2->value(), 1);
  EXPECT_EQ(r1->value(), 0);
  // This one has no radio type: focusing it is followed by Enter to set the mark, and a second
  // Enter takes it away again.
  c->take_focus();
  key(ZN_KEY_ENTER);
  EXPECT_EQ(c->value(), 1);
  key(ZN_KEY_ENTER);
  EXPECT_EQ(c->value(), 0);
}

// One screen of every kind: buttons with image records (focused and not),
// check buttons of the three styles, two-string rows with badge, status icon
// and check mark; then the scheme key switches every image.
TEST_F(Buttons, PictureInBothSchemes) {
  auto* plain = new Zn_Button(0, 0, 160, 36, (char*)"Plain");
  plain->add_pixmaps(120, 4, 24, 28, image(kV + "0/00_number.bmp"), image(kV + "0/00_number_select.bmp"));
  auto* focused = new Zn_Button(160, 0, 160, 36, (char*)"Focused");
  focused->add_pixmaps(120, 4, 24, 28, image(kV + "0/00_number.bmp"), image(kV + "0/00_number_select.bmp"));
  focused->set_round(ZN_BUTTON_ROUND_LEFT);
  auto* c1 = new Zn_Check_Button(0, 40, 106, 30, (char*)"Style1");
  c1->style(1);
  c1->value(1);
  auto* c2 = new Zn_Check_Button(106, 40, 106, 30, (char*)"Style2");
  c2->type(ZN_RADIO_BUTTON);
  c2->value(1);
  auto* c0 = new Zn_Check_Button(212, 40, 108, 30, (char*)"Style0");
  c0->style(0);
  auto* row1 = new Zn_Double_Button(0, 80, 320, 36, (char*)"1", (char*)"Badge row");
  row1->set_first_box_width(25);
  row1->set_space_width(3);
  auto* row2 = new Zn_Double_Button(0, 118, 320, 36, (char*)"2", (char*)"Absent message", 3);
  auto* row3 = new Zn_Double_Button(0, 156, 320, 36, (char*)"3", (char*)"Checked row");
  row3->set_first_box_width(25);
  row3->set_check_button(1);
  row3->set_select(1);
  auto* row4 = new Zn_Double_Button(0, 194, 320, 36, (char*)"4", (char*)"Focused row");
  row4->set_first_box_width(25);
  row4->set_space_width(3);
  row4->set_round(ZN_BUTTON_ROUND_RIGHT);
  show();
  // The focus is set after show() and goes to the top right button, so every other widget, row4
  // included, is pictured without it.
  focused->take_focus();
  pump();
  expect_snapshot("buttons_blue");
  key(ZN_KEY_SCHEME_ORANGE);
  pump();
  expect_snapshot("buttons_orange");
  key(ZN_KEY_SCHEME_BLUE);
  pump();
  // Compared with the same picture as before the switch, so anything the orange scheme left behind
  // would show up here.
  expect_snapshot("buttons_blue");
  (void)plain, (void)c1, (void)c2, (void)c0, (void)row1, (void)row2, (void)row3;
}

}  // namespace
