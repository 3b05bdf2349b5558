// The dialogs and the pop-up helpers over an application window: pictures
// of an information pop-up of one and of three lines, a yes/no question and
// a menu; the top-dialog rules by priority; the self-closing pop-up and its
// one callback in manual time; the keys of pop-ups with and without buttons
// and of the menu; the selection reported once; the button and client
// geometry; icons, melodies and the texts the pop-ups keep.
#include "dialog_world.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {

// One call of a dialog's selection callback: the widget it passed, which may be null, and the
// index, where -1 means that no button was chosen.
struct Selection {
  Fl_Widget* widget;
  int index;
};
std::vector<Selection> g_sel;
// The callback that most of these tests hand to the dialogs. The index arrives packed in the
// pointer argument and is unpacked through intptr_t, which brings -1 back intact.
void record(Fl_Widget* w, void* i) { g_sel.push_back({w, (int)(intptr_t)i}); }

class Dialogs : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    g_sel.clear();
  }
  // Compares addresses without dereferencing d, so it can be called after the dialog has closed.
  static bool open(Fl_Window* d) {
    for (Fl_Window* w : Zn_Wmanager::get_dialog_list())
      if (w == d) return true;
    return false;
  }
  // A dialog of the toolkit at a corner, top-enabled at a priority or not.
  static Zn_App_Dialog* make(int top, int priority) {
    // The left edge shifts with the priority, 30 for 1 and 60 for 4, so dialogs of different
    // priorities do not cover each other exactly. The dialog is returned unshown, and the caller
    // shows it.
    auto* d = new Zn_App_Dialog((char*)"Notice", 20 + 10 * priority, 60, 200, 100);
    d->top_enable(top);
    d->top_priority(priority);
    d->end();
    return d;
  }
};

TEST_F(Dialogs, PictureOfAnInformationPopUpOfOneLine) {
  Zn_App_Dialog* d = q_dialog_info((char*)"Information", (char*)"Saved.", nullptr, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  pump();
  ASSERT_TRUE(d->shown());
  EXPECT_EQ(d->x(), 14);
  EXPECT_EQ(d->y(), 48);
  EXPECT_EQ(d->w(), 292);
  EXPECT_EQ(d->h(), 138);
  // the one line is centred in a 190 x 50 box at 90, 57
  Fl_Widget* msg = d->child(d->children() - 1);
  EXPECT_STREQ(msg->label(), "Saved.");
  EXPECT_EQ(msg->x(), 90);
  EXPECT_EQ(msg->y(), 57);
  EXPECT_EQ(msg->w(), 190);
  EXPECT_EQ(msg->h(), 50);
  EXPECT_EQ((int)msg->align(), 144);
  EXPECT_FALSE(app()->active()) << "the window behind is dimmed";
  expect_snapshot("dialog_info_one_line");
}

TEST_F(Dialogs, PictureOfAnInformationPopUpOfThreeLines) {
  Zn_App_Dialog* d = q_dialog_info((char*)"Information", (char*)"The entry was saved in the phone book of this telephone.",
                                   nullptr, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  pump();
  // The message box is the last child of the pop-up, which is how these tests find it without an
  // accessor.
  Fl_Widget* msg = d->child(d->children() - 1);
  // The last argument is the most lines to count. It is 4 here, so the result 3 is a real count
  // and not the limit.
  EXPECT_EQ(zn_popup_message_lines(msg->label(), 190, 4), 3);
  // 149 is the 144 of the one-line pop-up plus FLTK's bits for top (1) and left (4). The box keeps
  // its height of 50 and only the alignment changes.
  EXPECT_EQ((int)msg->align(), 149) << "three lines are left-aligned from the top";
  EXPECT_EQ(msg->h(), 50);
  expect_snapshot("dialog_info_three_lines");
}

TEST_F(Dialogs, PictureOfAYesNoQuestion) {
  // The two null pointers stand where the button names go, and the buttons then take their default
  // texts, 11 and 12 of the string database.
  Zn_App_Dialog* d = q_dialog_yes_no((char*)"Delete", (char*)"Delete this entry?", nullptr, nullptr, 1, record, 0, 4, 0);
  pump();
  ASSERT_EQ(d->button_count(), 2);
  EXPECT_STREQ(d->button(0)->label(), _q_strs_get(11));
  EXPECT_STREQ(d->button(1)->label(), _q_strs_get(12));
  EXPECT_EQ(Fl::focus(), d->button(1)) << "init_val 1 focuses the second button";
  // two buttons on 292: (292 - 169) / 2 = 61, then 89 further
  EXPECT_EQ(d->button(0)->x(), 61);
  EXPECT_EQ(d->button(1)->x(), 150);
  EXPECT_EQ(d->button(0)->y(), 133);
  expect_snapshot("dialog_yes_no");
}

TEST_F(Dialogs, PictureOfAMenuAtItsGeometry) {
  char* items[] = {(char*)"Reply", (char*)"Call", (char*)"Erase"};
  Zn_App_Dialog* d = q_dialog_menu(3, items, record, 4, 0);
  pump();
  // the longest item is 5 bytes, narrower than 94 pixels: the width is the least, 156
  EXPECT_EQ(d->w(), 156);
  // The height is 36 for each row plus 11, so 3 * 36 + 11 = 119. The lower edge rests on the
  // bottom of the 240-pixel screen, giving y = 240 - 119 = 121, and the right edge is at 317,
  // giving x = 317 - 156 = 161.
  EXPECT_EQ(d->h(), 119);
  EXPECT_EQ(d->x(), 161);
  EXPECT_EQ(d->y(), 121);
  EXPECT_EQ(d->get_dialog_type(), 1);
  // MAX_SUB_MENU holds the number of rows in the current menu. It is asserted first because
  // submenu_btns is indexed with 2 right after.
  ASSERT_EQ(MAX_SUB_MENU, 3);
  auto* row = static_cast<Zn_Double_Button*>(submenu_btns[2]);
  EXPECT_EQ(row->x(), 8);
  EXPECT_EQ(row->y(), 80);
  EXPECT_EQ(row->w(), 142);
  EXPECT_STREQ(row->first_string(), "3");
  EXPECT_STREQ(row->second_string(), "Erase");
  expect_snapshot("dialog_menu");
}

TEST_F(Dialogs, MenuDigitsPickTheirRowAndEscapeClosesWithoutASelection) {
  char* items[] = {(char*)"Reply", (char*)"Call", (char*)"Erase"};
  Zn_App_Dialog* d = q_dialog_menu(3, items, record, 4, 0);
  pump();
  // '4' is a digit past the three rows, and the other keys belong to no row. They are tried on the
  // same open menu, so each one also shows that those before it left the menu working.
  for (int k : {(int)'4', (int)'*', (int)'#', ZN_KEY_MENU}) {
    key(k);
    EXPECT_TRUE(open(d)) << "key " << k << " is consumed and does nothing";
  }
  EXPECT_TRUE(g_sel.empty());
  key('3');
  EXPECT_FALSE(open(d));
  ASSERT_EQ(g_sel.size(), 1u);
  EXPECT_EQ(g_sel[0].index, 2);
  // The menu passes no widget with its selection, so a callback has to go by the index alone.
  EXPECT_EQ(g_sel[0].widget, nullptr);
  EXPECT_TRUE(app()->active()) << "the window behind is bright again";

  g_sel.clear();
  d = q_dialog_menu(3, items, record, 4, 0);
  pump();
  key(ZN_KEY_ESCAPE);
  EXPECT_FALSE(open(d));
  EXPECT_TRUE(g_sel.empty()) << "Escape reports no selection";

  // ten rows: '0' is the tenth
  char* ten[10];
  for (auto& t : ten) t = (char*)"Item";
  d = q_dialog_menu(10, ten, record, 4, 0);
  pump();
  // The digits 1 to 9 stand for rows 0 to 8 and '0' for the tenth, index 9, following the order of
  // the keypad.
  key('0');
  ASSERT_EQ(g_sel.size(), 1u);
  EXPECT_EQ(g_sel[0].index, 9);
  EXPECT_EQ(asserts(), 0);
}

TEST_F(Dialogs, MenuOfMoreThanTenItemsIsCutToTenWithAReport) {
  char* items[12];
  for (auto& t : items) t = (char*)"Entry";
  Zn_App_Dialog* d = q_dialog_menu(12, items, record, 4, 0);
  pump();
  EXPECT_EQ(asserts(), 1);
  EXPECT_EQ(MAX_SUB_MENU, 10);
  // The rows are the menu's only children, so the child count shows that the two surplus items got
  // no button and were not merely hidden.
  EXPECT_EQ(d->children(), 10);
  EXPECT_EQ(d->h(), 36 * 10 + 11);
  // The height for ten rows is 371, and the lower edge still rests at 240, so the top is at -131,
  // above the screen.
  EXPECT_EQ(d->y(), 240 - 371);
}

TEST_F(Dialogs, MenuWidthGrowsForItemsOfTwelveBytesOrMore) {
  // fl_width measures in the current font, so the font has to be set before the expected width is
  // computed. With another font px would not match the menu's own measurement.
  fl_font(10, 14);
  char* items[] = {(char*)"Short", (char*)"Twelve bytes"};   // the second is 12 bytes
  int px = (int)fl_width(items[1], 12);
  Zn_App_Dialog* d = q_dialog_menu(2, items, record, 4, 0);
  // For 12 bytes this comes to 36 + px + 29, or px + 65. The position is tied to the right edge at
  // 317, so a wider menu grows to the left.
  EXPECT_EQ(d->w(), 3 * 12 + px + 62 - 33);
  EXPECT_EQ(d->x(), 317 - d->w());
}

// A smaller number is a more important priority. Each case shows a first dialog, then a second,
// and checks which of them is listed and which is visible.
TEST_F(Dialogs, TopDialogRulesByPriority) {
  struct Case {
    const char* what;
    int first_top, first_prio, second_top, second_prio;
    bool first_kept, second_shown;
  };
  const Case cases[] = {
      {"equal priority replaces the first", 1, 1, 1, 1, false, true},
      {"a less important top dialog is held back", 1, 1, 1, 2, true, false},
      {"a more important one replaces the first", 1, 2, 1, 1, false, true},
      {"an ordinary dialog waits behind a top dialog", 1, 1, 0, 4, true, false},
      {"a top dialog closes an ordinary one", 0, 4, 1, 3, false, true},
      {"two ordinary dialogs stand side by side", 0, 4, 0, 4, true, true},
  };
  for (const Case& c : cases) {
    Zn_App_Dialog* a = make(c.first_top, c.first_prio);
    a->show();
    pump();
    ASSERT_TRUE(a->shown()) << c.what;
    Zn_App_Dialog* b = make(c.second_top, c.second_prio);
    b->show();
    pump();
    EXPECT_EQ(open(a), c.first_kept) << c.what;
    // The first dialog may have been closed and deleted by now, so it is dereferenced only where
    // it is expected to be still open.
    if (c.first_kept) EXPECT_TRUE(a->shown()) << c.what;
    EXPECT_EQ(b->shown() != 0, c.second_shown) << c.what;
    // The registration flag goes with being shown: a held-back dialog stays in the list but is not
    // registered.
    EXPECT_EQ(b->wm_reg_init(), c.second_shown ? 1 : 0) << c.what;
    EXPECT_TRUE(open(b)) << c.what << ": a held-back dialog stays listed";
    // Clears the screen between cases, since a dialog left from one case would take part in the
    // priority rules of the next. The loop uses a copy because remove_dialog changes the list.
    for (Fl_Window* d : std::vector<Fl_Window*>(Zn_Wmanager::get_dialog_list())) {
      Zn_Wmanager::remove_dialog(d);
      delete d;
    }
  }
}

TEST_F(Dialogs, TwoSecondPopUpClosesAndCallsBackOnceInManualTime) {
  uint64_t t0 = sim::now_ms();
  Zn_App_Dialog* d = q_dialog_info((char*)"Information", (char*)"Saved.", record, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  // Nothing has been pumped yet, so this shows that the helper itself puts the pop-up up without
  // moving the clock, and the two seconds can be counted from t0.
  ASSERT_EQ(sim::now_ms(), t0) << "the pop-up is shown at once";
  advance_to_ms(t0 + 1999);
  // The base class's pump is called on purpose. DialogWorld::pump would move the clock another 10
  // ms, to 2009, past the closing time that this check has to stay just short of.
  GuiToolkitTest::pump();
  EXPECT_TRUE(open(d));
  EXPECT_TRUE(g_sel.empty());
  advance_to_ms(t0 + 2000);
  GuiToolkitTest::pump();
  EXPECT_FALSE(open(d));
  ASSERT_EQ(g_sel.size(), 1u);
  EXPECT_EQ(g_sel[0].index, -1);
  EXPECT_EQ(g_sel[0].widget, nullptr);
  // Five more seconds pass to show that the timer does not fire again: the number of recorded
  // selections has to stay at 1.
  advance_ms(5000);
  pump();
  EXPECT_EQ(g_sel.size(), 1u);
  EXPECT_TRUE(app()->active());
}

TEST_F(Dialogs, PopUpWithoutButtonsStaysUntilAKeyThatClosesIt) {
  // A time of -1 means that the pop-up does not close by itself, which the ten seconds below
  // confirm.
  Zn_App_Dialog* d = q_dialog_info((char*)"Information", (char*)"Saved.", record, -1, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  pump();
  advance_ms(10000);
  pump();
  ASSERT_TRUE(open(d));
  // The state travels with the key. 0 is a plain press and 3 a long one, so Enter with state 3 is
  // kept here while the plain Enter further down closes the pop-up.
  struct Key {
    int code, state;
  };
  // passed on or consumed without effect
  const Key kept[] = {{ZN_KEY_UP, 0}, {ZN_KEY_SPEAKER, 0}, {ZN_KEY_OFF_HOOK, 0}, {'5', 0},
                      {'#', 0},       {0xF912, 0},        {0xFF33, 0},         {ZN_KEY_ENTER, 3}};
  for (const Key& k : kept) {
    key(k.code, k.state);
    EXPECT_TRUE(open(d)) << std::hex << k.code;
  }
  EXPECT_TRUE(g_sel.empty());
  key(ZN_KEY_ENTER);
  EXPECT_FALSE(open(d));
  ASSERT_EQ(g_sel.size(), 1u);
  EXPECT_EQ(g_sel[0].index, -1);
  EXPECT_EQ(g_sel[0].widget, nullptr);
  // any other key closes too
  d = q_dialog_info((char*)"Information", (char*)"Saved.", record, -1, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  pump();
  key(ZN_KEY_MENU);
  EXPECT_FALSE(open(d));
  // The list was not cleared after the first pop-up, so 2 means exactly one more selection for the
  // second.
  EXPECT_EQ(g_sel.size(), 2u);
}

TEST_F(Dialogs, QuestionReportsItsButtonOrMinusOne) {
  struct Case {
    int key;
    int expect;
  };
  const Case cases[] = {{ZN_KEY_ENTER, 1}, {ZN_KEY_CALL_END, -1}, {ZN_KEY_ESCAPE, -1}};
  for (const Case& c : cases) {
    g_sel.clear();
    Zn_App_Dialog* d = q_dialog_yes_no((char*)"Delete", (char*)"Delete?", nullptr, nullptr, 1, record, 0, 4, 0);
    pump();
    // The question starts on button 1. Left moves the focus to button 0 and Right brings it back,
    // so the Enter case has to report 1 again. The two closing keys report -1 wherever the focus
    // is.
    key(ZN_KEY_LEFT);   // an arrow passes on: the focus moves, the dialog stays
    ASSERT_TRUE(open(d));
    key(ZN_KEY_RIGHT);
    key(c.key);
    EXPECT_FALSE(open(d)) << std::hex << c.key;
    ASSERT_EQ(g_sel.size(), 1u) << std::hex << c.key;
    EXPECT_EQ(g_sel[0].index, c.expect) << std::hex << c.key;
  }
  // a long press and the digits are consumed without effect
  g_sel.clear();
  Zn_App_Dialog* d = q_dialog_yes_no((char*)"Delete", (char*)"Delete?", nullptr, nullptr, 0, record, 0, 4, 0);
  pump();
  // The same key closed the question in the table above when pressed briefly. With state 3 it is
  // swallowed, and the dialog stays open without a selection.
  key(ZN_KEY_CALL_END, 3);
  key('7');
  EXPECT_TRUE(open(d));
  EXPECT_TRUE(g_sel.empty());
}

TEST_F(Dialogs, SelectionIsReportedOnceWhateverClosesTheDialog) {
  // destroyed with the flag set and no callback yet: once, with the dialog
  Zn_App_Dialog* d = make(0, 4);
  d->add_callback(record);
  d->show();
  pump();
  // With this flag set, destroying the dialog before any selection was reported makes the callback
  // run with -1. The widget passed is the dialog itself, where a closing pop-up passes null.
  d->exec_destroy_cb(1);
  d->destroy();
  ASSERT_EQ(g_sel.size(), 1u);
  EXPECT_EQ(g_sel[0].index, -1);
  EXPECT_EQ(g_sel[0].widget, d);
  // a button press, then the destructor: no second call
  g_sel.clear();
  char* names[] = {(char*)"OK"};
  // Unlike q_dialog_info, this helper returns a dialog that is still open for more children and
  // not yet shown, so the test calls end() and show() itself.
  d = q_dialog_message_border((char*)"Notice", 1, names, 0, record, 14, 48, 292, 172);
  d->exec_destroy_cb(1);
  d->end();
  d->show();
  pump();
  key(ZN_KEY_ENTER);
  // The flag asks for a report on destruction, but the button press has already made one, so
  // closing the dialog adds nothing and only index 0 is recorded.
  ASSERT_EQ(g_sel.size(), 1u);
  EXPECT_EQ(g_sel[0].index, 0);
  // the key-aware callback instead of the plain one
  static int seen = 0;
  d = make(0, 4);
  // A callback with three parameters selects the other overload, which passes the index as an int
  // and the caller's argument separately. Button 2 with argument 7 gives 2 * 10 + 7 = 27.
  d->add_callback([](Fl_Widget*, int i, void* arg) { return seen = i * 10 + (int)(intptr_t)arg; }, (void*)7);
  d->show();
  pump();
  d->btn_callback(2);
  EXPECT_EQ(seen, 27);
}

TEST_F(Dialogs, DialogWithKeysDisabledEatsEveryKey) {
  Zn_App_Dialog* d = q_dialog_info((char*)"Information", (char*)"Saved.", record, -1, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  d->key_enabled(0);
  pump();
  // Enter and Menu each close such a pop-up when its keys are enabled, so staying open here is the
  // effect of key_enabled(0).
  for (int k : {ZN_KEY_ENTER, ZN_KEY_ESCAPE, ZN_KEY_MENU, (int)'1'}) key(k);
  EXPECT_TRUE(open(d));
  EXPECT_TRUE(g_sel.empty());
}

TEST_F(Dialogs, ClientRectangleAndTheInBoxChildren) {
  Zn_App_Dialog* d = new Zn_App_Dialog((char*)"Notice", 14, 48, 292, 172);
  int x, y, w, h;
  d->get_client_rect(x, y, w, h);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 29);
  EXPECT_EQ(w, 290);
  EXPECT_EQ(h, 133);
  Fl_Box* boxes[4];
  // The boxes are made while the dialog is the current group and so become its children, deleted
  // along with it. Their left edges 10 to 13 tell them apart.
  for (int i = 0; i < 4; ++i) boxes[i] = new Fl_Box(10 + i, 40, 50, 20);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d->add_resized_child(boxes[i]), 0);
  // There are three slots for children that follow the inner box. A fourth is refused with -1 and,
  // as the last check shows, is left as it was.
  EXPECT_EQ(d->add_resized_child(boxes[3]), -1);
  // The arguments are the top and bottom rows, both included, so the height is 100 - 30 + 1 = 71.
  // The left edge is not touched.
  d->resize_inbox(30, 100);
  EXPECT_EQ(boxes[2]->y(), 30);
  EXPECT_EQ(boxes[2]->h(), 71);
  EXPECT_EQ(boxes[2]->x(), 12);
  EXPECT_EQ(boxes[3]->y(), 40) << "only the three slots";
  d->end();
  delete d;
}

TEST_F(Dialogs, IconsAndMelodies) {
  struct Case {
    const char* title;
    DialogIconType icon;
    const char* melody;   // null: none
    const char* image;
  };
  // A title equal to database text 7 turns an information pop-up into an error one, with another
  // melody and image. The string has to outlive the table, which keeps only a pointer into it.
  std::string err = _q_strs_get(7);
  const Case cases[] = {
      {"Information", DIALOG_ICON_INFO, "/configs/sound_music/report_info_melody.mmf", "00_popup_info"},
      {err.c_str(), DIALOG_ICON_INFO, "/configs/sound_music/report_err_melody.mmf", "00_popup_alert"},
      {"Information", DIALOG_ICON_INFO_SILENT, nullptr, "00_popup_info"},
      {"Question", DIALOG_ICON_QUESTION, nullptr, "00_popup_question"},
  };
  for (const Case& c : cases) {
    melodies.clear();
    Zn_App_Dialog* d = q_dialog_info(const_cast<char*>(c.title), (char*)"Text", nullptr, -1, c.icon, 0, 0, 10, 4, 0);
    pump();
    if (c.melody) {
      ASSERT_EQ(melodies.size(), 1u) << c.title;
      EXPECT_EQ(melodies[0].path, c.melody);
      // The volume hook of the test returns 0x11F, and only its low byte, 0x1F, reaches the
      // player.
      EXPECT_EQ(melodies[0].volume, 0x1F) << "the key-tone volume, cut to a byte";
      EXPECT_EQ(melodies[0].mode, 1);
    } else {
      EXPECT_TRUE(melodies.empty()) << c.title;
    }
    // the icon box holds the image of the same file as a fresh load
    Fl_Widget* icon = d->child(1);
    EXPECT_EQ(icon->x(), 21);
    EXPECT_EQ(icon->y(), 53);
    int iw = icon->w(), ih = icon->h();
    EXPECT_GT(iw, 0);
    // Read in screen coordinates: the dialog's corner (14, 48) plus the icon's place in it (21,
    // 53) gives (35, 101). The pixels are kept before the dialog is destroyed.
    std::vector<uint32_t> shown = drawn(14 + 21, 48 + 53, iw, ih);
    d->destroy();
    pump();
    Fl_Group::current(nullptr);
    // The reference window has the same corner and holds its box at the same offset as the pop-up,
    // so both icons are read from the same screen area and can be compared pixel by pixel.
    Zn_Window_Base probe(14, 48, 292, 138);
    auto* b = new Zn_Box_Base(21, 53, iw, ih);
    (new Zn_Pixmap(const_cast<char*>((std::string("/configs/images/gui/gui-widget/app-widget/0/") + c.image + ".bmp").c_str())))
        ->label(b);
    probe.end();
    probe.show();
    pump();
    EXPECT_EQ(drawn(14 + 21, 48 + 53, b->w(), b->h()), shown) << c.title;
    // The window is on the stack, so it is taken off the screen before it goes out of scope and
    // the next case draws in the same place.
    probe.hide();
    pump();
  }
  // without a registered player the melody is counted and dropped
  zn_popup_set_sound_hooks(nullptr, nullptr);
  // The difference is checked rather than the total, so sounds dropped earlier do not matter.
  int before = zn_popup_dropped_sounds();
  q_dialog_info((char*)"Information", (char*)"Text", nullptr, -1, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  EXPECT_EQ(zn_popup_dropped_sounds(), before + 1);
}

TEST_F(Dialogs, ImageButtonsStandInARow) {
  Zn_Pixmap* images[5];
  for (auto& p : images) p = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/00_radio_select.bmp");
  Zn_App_Dialog* d = q_dialog_pixmap((char*)"Ring", (char*)"Choose one", 5, images, 2, record, 0, 4, 0);
  pump();
  std::vector<int> xs;
  // The title and the message are children too, so the buttons are picked out by widget type. They
  // stand 33 pixels apart, starting at 77.
  for (int i = 0; i < d->children(); ++i)
    if (zn_widget_type(d->child(i)) == ZN_TYPE_BUTTON) xs.push_back(d->child(i)->x());
  EXPECT_EQ(xs, (std::vector<int>{77, 110, 143, 176, 209}));
  key(ZN_KEY_ENTER);
  ASSERT_EQ(g_sel.size(), 1u);
  EXPECT_EQ(g_sel[0].index, 2) << "button init_val had the focus";
}

TEST_F(Dialogs, TextsArePopUpsOwnCopies) {
  char msg[64];
  std::strcpy(msg, "Call from the front desk");
  Zn_App_Dialog* d = q_dialog_info((char*)"Information", msg, nullptr, -1, DIALOG_ICON_NONE, 0, 0, 10, 4, 0);
  // The caller's buffer is overwritten before the first drawing. If the pop-up had kept the
  // pointer, its label would now read as a row of Z.
  std::memset(msg, 'Z', sizeof msg - 1);
  pump();
  EXPECT_STREQ(d->child(d->children() - 1)->label(), "Call from the front desk");
  // a message longer than a pop-up keeps is cut there, and measured only that far
  std::string huge(5 * ZN_POPUP_TEXT_MAX, 'a');
  Zn_App_Dialog* big = q_dialog_info((char*)"Information", const_cast<char*>(huge.c_str()), nullptr, -1,
                                     DIALOG_ICON_NONE, 0, 0, 10, 1, 0);
  pump();
  EXPECT_EQ(std::strlen(big->child(big->children() - 1)->label()), (size_t)ZN_POPUP_TEXT_MAX);
  EXPECT_EQ(zn_popup_message_lines(huge.c_str(), 190, 4), 4) << "counted no further than the layout needs";
  fl_font(10, 14);
  // Whole characters that fit on a line of 190 pixels. The text is one letter repeated with no
  // spaces, so its lines can only break at the width.
  int per_line = 190 / (int)fl_width("a", 1);
  // The limit of 100000 lines is out of reach, so the text cut sets the result. The division
  // rounds up: 10 characters at 4 to a line would give (10 + 3) / 4 = 3 lines.
  EXPECT_EQ(zn_popup_message_lines(huge.c_str(), 190, 100000), (ZN_POPUP_TEXT_MAX + per_line - 1) / per_line);
}

}  // namespace
