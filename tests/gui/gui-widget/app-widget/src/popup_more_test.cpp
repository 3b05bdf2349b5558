// More of the pop-ups: a long message in the key-scrolled box, the choice
// pop-up of three buttons, the return to the application window, and the
// scheme-following animation frames.
#include "dialog_world.h"

#include <FL/Fl.H>

#include <cstdint>
#include <vector>

#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"

namespace {

// Opens pop-ups through the q_dialog_* calls, drives them with injected keys or direct calls, and
// checks geometry, scrolling, focus and the answer the caller receives. Answers come back through
// record(), which appends the int packed in its pointer argument to g_sel, so an empty vector
// means no choice was reported. pump() has to run after a dialog is made or a scheme is changed,
// before the effects are read. The last test leaves dialogs aside and compares one animated pixmap
// under two colour schemes.
std::vector<int> g_sel;
void record(Fl_Widget*, void* i) { g_sel.push_back((int)(intptr_t)i); }

bool open(Fl_Window* d) {
  // d is only compared, never dereferenced, so the question can still be asked after the dialog
  // has been closed.
  for (Fl_Window* w : Zn_Wmanager::get_dialog_list())
    if (w == d) return true;
  return false;
}

class PopUps : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    // g_sel outlives each test; answers left by an earlier one would spoil the comparisons with
    // the whole vector.
    g_sel.clear();
  }
};

TEST_F(PopUps, LongMessageScrollsByLinesOnTheArrows) {
  Zn_App_Dialog* d = q_dialog_info((char*)"Message",
                                   (char*)"one two three four five six seven eight nine ten eleven twelve "
                                          "thirteen fourteen fifteen sixteen seventeen eighteen nineteen twenty "
                                          "twenty-one twenty-two twenty-three twenty-four",
                                   record, -1, DIALOG_ICON_NONE, 1, 0, 10, 4, 0);
  pump();
  EXPECT_EQ(d->h(), 172) << "a scrolled message takes the tall dialog";
  Zn_VScroll_Box* box = nullptr;
  // The scroll box is found by its type among the children; if there is none, the ASSERT below
  // ends the test before the null pointer is used.
  for (int i = 0; i < d->children(); ++i)
    if (auto* v = dynamic_cast<Zn_VScroll_Box*>(d->child(i))) box = v;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->x(), 30);
  EXPECT_EQ(box->y(), 38);
  EXPECT_EQ(box->w(), 247);
  EXPECT_EQ(box->h(), 120);
  EXPECT_EQ(box->key_enable(), 1);
  ASSERT_GT(box->text_height(), 120) << "the text is longer than the box";
  int top = box->message_box()->y();
  key(ZN_KEY_DOWN);
  // Down moves the message 24 pixels up inside the fixed box, so its y falls; Up adds the same 24
  // back.
  EXPECT_EQ(box->message_box()->y(), top - 24);
  key(ZN_KEY_UP);
  EXPECT_EQ(box->message_box()->y(), top);
  EXPECT_TRUE(open(d)) << "the arrows scroll; they do not close the pop-up";
  key(ZN_KEY_ENTER);
  EXPECT_FALSE(open(d));
  EXPECT_EQ(g_sel, std::vector<int>{-1});
}

TEST_F(PopUps, ChoiceOfThreeButtons) {
  char* names[] = {(char*)"Home", (char*)"Work", (char*)"Mobile"};
  Zn_App_Dialog* d = q_dialog_select((char*)"Number", (char*)"Which number?", 3, names, 2, record, 0, 4, 0);
  pump();
  ASSERT_EQ(d->button_count(), 3);
  // A pitch of 89 for three buttons, less the last gap of 9, makes a row of 258; centred in 292 it
  // starts at x = 17.
  EXPECT_EQ(d->button(0)->x(), (292 - (89 * 3 - 9)) / 2);
  EXPECT_EQ(asserts(), 1) << "three buttons are made, with the report that they are tight";
  EXPECT_EQ(Fl::focus(), d->button(2));
  // Focus starts on button 2, Left takes it to 1, and Enter reports that index.
  key(ZN_KEY_LEFT);
  key(ZN_KEY_ENTER);
  EXPECT_EQ(g_sel, std::vector<int>{1});
}

TEST_F(PopUps, RestoreAppBringsTheApplicationBack) {
  Zn_App_Dialog* d = q_dialog_info((char*)"Information", (char*)"Saved.", record, -1, DIALOG_ICON_NONE, 0, 0, 10, 4, 0);
  pump();
  EXPECT_FALSE(app()->active());
  d->restore_app();
  pump();
  EXPECT_FALSE(open(d));
  EXPECT_TRUE(app()->active());
  EXPECT_TRUE(app()->shown());
  EXPECT_TRUE(g_sel.empty()) << "no selection on a plain return";
}

TEST_F(PopUps, SchemeFramesFollowTheColourScheme) {
  // A new FLTK widget joins the current group, so this keeps win a top-level window. Its
  // constructor then makes win current, which is how the pixmap below becomes its child.
  Fl_Group::current(nullptr);
  Zn_Window_Base win(0, 0, 320, 240);
  auto* a = new Jw_Zn_Animate_Pixmap(10, 10, 24, 28);
  a->add_pixmap(new Jw_Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/0/00_number.bmp",
                                 (char*)"/configs/images/gui/gui-widget/varesco/1/00_number.bmp"));
  a->add_pixmap(new Jw_Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/0/00_number_select.bmp",
                                 (char*)"/configs/images/gui/gui-widget/varesco/1/00_number_select.bmp"));
  win.end();
  app()->hide();
  win.show();
  pump();
  // The pixmap covers x 10 to 33 and y 10 to 37, so (20, 20) samples the image and not the window
  // around it.
  std::vector<uint32_t> blue = drawn(20, 20, 1, 1);
  ZnFl::SetGuiColorScheme(FL_GUI_COLOR_SCHEME_ORANGE);
  win.redraw();
  pump();
  EXPECT_NE(drawn(20, 20, 1, 1), blue) << "frame 0 of the orange scheme";
  advance_ms(1000);
  pump();
  EXPECT_EQ(a->get_next_index(), 1);
  EXPECT_EQ(asserts(), 0);
  win.hide();
}

}  // namespace
