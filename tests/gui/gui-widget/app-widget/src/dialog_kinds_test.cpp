// The message and radio-choice dialogs: each message type's size and
// buttons, the OK and Cancel buttons with their strings and built-in
// pictures, buttons that close the dialog or run the caller's callback, the
// radio items with their focus and the report of an item that is not there;
// and the call manager's dialog protection reset when a top dialog clears
// the ordinary ones.
#include "dialog_world.h"

#include <FL/Fl.H>

#include <cstdint>
#include <string>
#include <vector>

#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"

namespace {

// Whether d is still in the window manager's dialog list. Only addresses are compared and d is
// never dereferenced, so a test may ask about a dialog that has closed and may be gone.
bool open(Fl_Window* d) {
  for (Fl_Window* w : Zn_Wmanager::get_dialog_list())
    if (w == d) return true;
  return false;
}

class DialogKinds : public DialogWorld {};

// Each case builds a dialog, reads its layout and deletes it without showing it, so the checks
// cover what the constructor sets up and depend on no drawing or focus.
TEST_F(DialogKinds, MessageTypesAndTheirButtons) {
  struct Case {
    DialogMsgType type;
    int h;
    const char* small;   // the small button's text, or null
    bool ok_cancel;
  };
  const Case cases[] = {
      {DIALOG_MSG_PLAIN, 138, nullptr, false}, {DIALOG_MSG_TALL, 172, nullptr, false},
      {DIALOG_MSG_TALL2, 172, nullptr, false}, {DIALOG_MSG_PLAIN2, 138, nullptr, false},
      {DIALOG_MSG_MENU, 138, "menu", false},   {DIALOG_MSG_OK, 138, "Ok", false},
      {DIALOG_MSG_OK_CANCEL, 172, nullptr, true},
  };
  for (const Case& c : cases) {
    auto* d = new Zn_App_Dialog_Msg(c.type, (char*)"Notice", (char*)"Line one and line two");
    // An FLTK group makes itself the current group when it is constructed. Without end(), widgets
    // made afterwards would become children of this dialog and be deleted with it.
    d->end();
    EXPECT_EQ(d->x(), 14);
    EXPECT_EQ(d->y(), 48);
    EXPECT_EQ(d->w(), 292);
    EXPECT_EQ(d->h(), c.h) << c.type;
    EXPECT_EQ(d->title()->w(), 290);
    ASSERT_NE(d->msg_box(), nullptr);
    EXPECT_EQ(zn_ext(d->msg_box())->zn_align(), 256) << "lines broken at spaces";
    if (c.small) {
      ASSERT_NE(d->small_button(), nullptr) << c.type;
      EXPECT_STREQ(d->small_button()->label(), c.small);
      // The button is 43 wide and centred: (292 - 43) / 2 is 124 in integer division. Its top is
      // 31 above the lower edge, so 107 in a dialog 138 high.
      EXPECT_EQ(d->small_button()->x(), (292 - 43) / 2);
      EXPECT_EQ(d->small_button()->y(), c.h - 31);
    } else {
      EXPECT_EQ(d->small_button(), nullptr) << c.type;
    }
    // Checks both directions at once: the OK button exists for the two-button type and is null for
    // the others, so a stray button fails as well as a missing one.
    EXPECT_EQ(d->ok_button() != nullptr, c.ok_cancel) << c.type;
    if (c.ok_cancel) {
      // The expected labels are looked up in the string database that SetUp loads, not written
      // out, so the check holds whatever wording the seed contains.
      EXPECT_STREQ(d->ok_button()->label(), _q_strs_get(9));
      EXPECT_STREQ(d->cancel_button()->label(), _q_strs_get(10));
      EXPECT_EQ(d->ok_button()->x(), 44);
      EXPECT_EQ(d->cancel_button()->x(), 132);
      EXPECT_EQ(d->ok_button()->image_count(), 1);
    }
    // This dialog was never shown, so the test deletes it here. A dialog still in the manager's
    // list at the end is removed and deleted by TearDown.
    delete d;
  }
  EXPECT_EQ(asserts(), 0);
  // 9 is none of the types in the table above. The count runs over the whole test, and the check
  // for 0 just before makes the 1 belong to this constructor alone.
  auto* bad = new Zn_App_Dialog_Msg((DialogMsgType)9, nullptr, nullptr);
  bad->end();
  EXPECT_EQ(asserts(), 1) << "an unknown type is reported and keeps the base layout";
  EXPECT_EQ(bad->h(), 138);
  delete bad;
}

TEST_F(DialogKinds, OkCloseAndCallersCallbacks) {
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_OK, (char*)"Notice", (char*)"Done");
  d->end();
  d->show();
  pump();
  EXPECT_EQ(Fl::focus(), d->small_button());
  // The key goes in through the graphics server and reaches the dialog by way of the focus, which
  // is why the focus is checked first.
  key(ZN_KEY_ENTER);
  EXPECT_FALSE(open(d)) << "the button's default callback closes the dialog";
  EXPECT_TRUE(app()->active());

  // The lambdas below have to become plain function pointers and so can capture nothing. Static
  // variables can be used in them without a capture.
  static int ok = 0, cancel = 0;
  auto* q = new Zn_App_Dialog_Msg(DIALOG_MSG_OK_CANCEL, (char*)"Notice", (char*)"Sure?");
  q->add_ok_callback([](Fl_Widget*, void*) { ++ok; }, nullptr);
  q->add_cancel_callback([](Fl_Widget*, void*) { ++cancel; }, nullptr);
  q->end();
  q->show();
  pump();
  // Runs the button's callback directly, with no key and no focus involved, so the result depends
  // only on which callback is installed.
  q->cancel_button()->do_callback();
  EXPECT_EQ(cancel, 1);
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(open(q)) << "the caller's callback replaced the closing one";
  // The dialog is still open after its Cancel callback ran, so its disappearance after this key
  // can only be the work of Escape.
  key(ZN_KEY_ESCAPE);
  EXPECT_FALSE(open(q)) << "Escape closes a message dialog";
}

TEST_F(DialogKinds, BuiltInButtonPictures) {
  const _QBitmap16* imgs[2] = {&qbmp_dialog_focus_btn_img, &qbmp_dialog_unfocus_btn_img};
  for (int k = 0; k < 2; ++k) {
    const _QBitmap16& b = *imgs[k];
    // The size has to be right before any pixel is read: at() uses 69 as the row length, so with
    // another width each row after the first would be read from the wrong place.
    ASSERT_EQ(b.width, 69u);
    ASSERT_EQ(b.height, 25u);
    auto at = [&](int x, int y) { return b.pixels[y * 69 + x]; };
    EXPECT_EQ(at(0, 0), 0);
    // The outline is inset by 2 pixels on every side: it starts at (2, 2) and its opposite corner
    // is (69 - 1 - 2, 25 - 1 - 2), which is (66, 22). The points (0, 0) and (67, 23) lie outside
    // it and stay 0.
    EXPECT_EQ(at(2, 2), 15);
    EXPECT_EQ(at(66, 22), 15);
    EXPECT_EQ(at(34, 2), 15);
    EXPECT_EQ(at(3, 3), 0);
    EXPECT_EQ(at(30, 12), k == 0 ? 0 : 15) << "only the unfocused picture is filled";
    EXPECT_EQ(at(67, 23), 0);
  }
}

TEST_F(DialogKinds, RadioChoiceItemsAndTheirFocus) {
  std::vector<int> chosen;
  // The callback cannot capture the local vector, so it reaches it through this static pointer,
  // which is set anew on each run of the test.
  static std::vector<int>* sink = nullptr;
  sink = &chosen;
  char* labels[] = {(char*)"Bell", (char*)"Chime", (char*)"Melody"};
  auto* r = new Zn_App_Dialog_RadioChoice((char*)"Ring", 0);
  // The last argument is the index of the item that starts with the focus, here the second of
  // three. The focus check and the index reported by Enter below both depend on it.
  r->add_items(labels, 3, 1);
  r->add_callback([](Fl_Widget*, void* i) { sink->push_back((int)(intptr_t)i); }, FL_WHEN_ENTER_KEY);
  r->end();
  r->show();
  pump();
  ASSERT_EQ(r->get_radio_count(), 3);
  EXPECT_EQ(r->radio_btns()[2]->x(), 9);
  EXPECT_EQ(r->radio_btns()[2]->y(), 100);
  EXPECT_EQ(r->radio_btns()[2]->type(), ZN_RADIO_BUTTON);
  EXPECT_EQ(Fl::focus(), r->radio_btns()[1]);
  key(ZN_KEY_ENTER);
  EXPECT_EQ(chosen, std::vector<int>{1});
  // With three items the valid indices are 0 to 2, so 3 is the first one past the end. The call
  // after it shows that the dialog still accepts a valid index following the report.
  r->set_item_focus(3);
  EXPECT_EQ(asserts(), 1) << "an item past the count is reported";
  r->set_item_focus(2);
  EXPECT_EQ(Fl::focus(), r->radio_btns()[2]);
  // new items replace the old ones
  r->add_items(labels, 2, 0);
  EXPECT_EQ(r->get_radio_count(), 2);
  r->destroy();

  // The second argument 1 gives the dialog a list body, and the items become children of that
  // body. This dialog is never shown, so the starting item is read from the body's
  // default_focus_child and not from Fl::focus().
  auto* listed = new Zn_App_Dialog_RadioChoice((char*)"Ring", 1);
  listed->add_items(labels, 3, 2);
  listed->end();
  ASSERT_NE(listed->scroll(), nullptr);
  EXPECT_EQ(listed->radio_btns()[0]->parent(), listed->scroll());
  EXPECT_EQ(listed->scroll()->default_focus_child(), 2);
  delete listed;
}

TEST_F(DialogKinds, TopDialogClearsOrdinaryOnesAndResetsTheProtection) {
  auto* ordinary = new Zn_App_Dialog((char*)"Notice", 20, 60, 200, 100);
  ordinary->end();
  ordinary->show();
  pump();
  // Forgets what showing the ordinary dialog reported, so that the single 2 expected below comes
  // from the top dialog alone.
  protect_calls.clear();
  auto* top = new Zn_App_Dialog((char*)"Alarm", 20, 60, 200, 100);
  // The top flag and the priority are set before show(), because showing the dialog is what makes
  // the manager weigh it against those already open.
  top->top_enable(1);
  top->top_priority(2);
  top->end();
  top->show();
  pump();
  EXPECT_FALSE(open(ordinary));
  EXPECT_TRUE(top->shown());
  EXPECT_EQ(protect_calls, std::vector<int>{2}) << "no dialog protects the keys any more";
  // Unlike protect_calls, this count is not cleared between the two dialogs, so it covers both and
  // is only checked to be above zero.
  EXPECT_GT(wakes, 0) << "a dialog that appears wakes the display";
}

}  // namespace

namespace {

class InputAndChoice : public DialogWorld {};

TEST_F(InputAndChoice, InputDialogLayouts) {
  auto* one = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, (char*)"Name", (char*)"Enter the name");
  one->end();
  ASSERT_NE(one->string_box1(), nullptr);
  EXPECT_EQ(one->string_box1()->y(), 70);
  EXPECT_EQ(one->textbox1()->x(), 55);
  EXPECT_EQ(one->textbox1()->y(), 105);
  EXPECT_EQ(one->textbox1()->get_style(), ZN_TEXT_STYLE_SCROLL);
  EXPECT_EQ(one->textbox2(), nullptr);
  delete one;
  // With a null text there is no text box, and the field moves up from 105 to the 70 where the
  // text box would have been.
  auto* bare = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, (char*)"Name", nullptr);
  bare->end();
  EXPECT_EQ(bare->string_box1(), nullptr);
  EXPECT_EQ(bare->textbox1()->y(), 70);
  bare->mode_window_enable(0);
  EXPECT_EQ(bare->textbox1()->y(), 65) << "without the indicator the field grows";
  EXPECT_EQ(bare->textbox1()->w(), 200);
  EXPECT_EQ(bare->textbox1()->h(), 40);
  EXPECT_EQ(bare->textbox1()->get_font(), 13);
  delete bare;
  auto* two = new Zn_App_Dialog_Input(DIALOG_INPUT_TWO, (char*)"Speed dial", nullptr);
  two->end();
  // The first label is the database text with the permitted range appended, so it is joined as a
  // string here, while the second is the database text unchanged.
  EXPECT_EQ(std::string(two->string_box1()->label()), std::string(_q_strs_get(643)) + " (1~5)");
  EXPECT_STREQ(two->string_box2()->label(), _q_strs_get(644));
  EXPECT_EQ(two->textbox1()->get_maxbytes(), 1);
  EXPECT_EQ(two->textbox1()->get_mode(), ZN_MODE_NUMBER);
  // The first field has its own mode indicator off, yet the dialog's setting, read below by the
  // overload without an argument, is still 1. The two are separate values.
  EXPECT_EQ(two->textbox1()->get_mode_window_enable(), 0);
  EXPECT_EQ(two->textbox2()->y(), 91);
  EXPECT_EQ(two->mode_window_enable(), 1);
  two->add_textbox2_callback(nullptr, nullptr);
  EXPECT_EQ(asserts(), 1) << "a null callback is reported";
  delete two;
  // An unknown type is reported and creates no field, so textbox1() is null. The count is 2
  // because the null callback above was already reported in this test.
  auto* bad = new Zn_App_Dialog_Input((DialogInputType)5, nullptr, nullptr);
  bad->end();
  EXPECT_EQ(asserts(), 2);
  EXPECT_EQ(bad->textbox1(), nullptr);
  delete bad;
}

TEST_F(InputAndChoice, ChoiceDialogSizesAndItems) {
  auto* small = new Zn_App_Dialog_Choice(DIALOG_CHOICE_SMALL, (char*)"Volume", 0);
  small->end();
  EXPECT_EQ(small->x(), 46);
  EXPECT_EQ(small->w(), 229);
  EXPECT_EQ(small->h(), 134);
  EXPECT_EQ(small->get_choice()->x(), 15);
  EXPECT_EQ(small->get_choice()->y(), 60);
  delete small;
  static int runs = 0;
  char* items[] = {(char*)"Low", (char*)"Middle", (char*)"High"};
  auto* large = new Zn_App_Dialog_Choice(DIALOG_CHOICE_LARGE, (char*)"Volume", 0);
  // The items are 3 in number and the final 2 is the index of the first current one. The callback
  // is registered for changes, yet choosing this initial item must not count as a change, which
  // runs verifies.
  EXPECT_EQ(large->add_items(items, [](Fl_Widget*, void*) { ++runs; }, 3, FL_WHEN_CHANGED, nullptr, 2), 1);
  large->end();
  EXPECT_EQ(large->x(), 39);
  EXPECT_EQ(large->y(), 59);
  EXPECT_EQ(large->w(), 243);
  EXPECT_EQ(large->h(), 161);
  EXPECT_EQ(large->get_choice()->item_count(), 3);
  EXPECT_EQ(large->get_choice()->get_item_focus(), 2);
  EXPECT_EQ(runs, 0) << "the first current item runs no callback";
  // The dialog passes the new item on to its choice widget, so the result is read back from
  // get_choice().
  large->set_item_focus(0);
  EXPECT_EQ(large->get_choice()->get_item_focus(), 0);
  delete large;
}

}  // namespace
