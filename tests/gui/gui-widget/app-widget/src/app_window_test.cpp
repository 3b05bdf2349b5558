// The application windows: the picture of a numbered menu of 12 rows with
// its list body, the number texts of the rows, the digit keys of a menu with
// and without a list body, the two-column list and its item-to-child
// arithmetic, the item callbacks and the focused item, and the reports of
// the callers' mistakes.
#include "dialog_world.h"

#include <FL/Fl.H>

#include <cstdint>
#include <string>
#include <vector>

#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {

std::vector<int> g_picked;
void picked(Fl_Widget*, void* i) { g_picked.push_back((int)(intptr_t)i); }

char* labels(int n) {
  static std::vector<std::string> texts;
  static std::vector<char*> ptrs;
  texts.clear();
  ptrs.clear();
  for (int i = 0; i < n; ++i) texts.push_back("Item " + std::to_string(i + 1));
  for (auto& t : texts) ptrs.push_back(const_cast<char*>(t.c_str()));
  return reinterpret_cast<char*>(ptrs.data());
}

class AppWindows : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    g_picked.clear();
    Fl_Group::current(nullptr);
  }
  // Puts a window of the test in front (the manager's front window stays registered).
  void front(Fl_Window* w) {
    w->end();
    app()->hide();
    w->show();
    pump();
  }
};

TEST_F(AppWindows, PictureOfANumberedMenuOfTwelveRows) {
  auto* m = new Zn_App_Sub_Menu((char*)"Settings", 1, 12, 0);
  std::unique_ptr<Fl_Window> keep(m);
  m->set_label(reinterpret_cast<char**>(labels(12)), 12);
  const char* numbers[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "*", "#"};
  for (int i = 0; i < 12; ++i) {
    auto* row = static_cast<Zn_Double_Button*>(m->nth_item(i));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->first_string(), numbers[i]);
    EXPECT_EQ(row->parent(), m->scroll()) << "the rows go into the list body";
    EXPECT_EQ(row->x(), 4);
    EXPECT_EQ(row->y(), 49 + 39 * i);
    EXPECT_EQ(row->w(), 312);
    EXPECT_EQ(row->h(), 31);
  }
  EXPECT_EQ(m->scroll()->get_dss_button_use(), 1);
  EXPECT_EQ(m->scroll()->get_items_per_page(), 5);
  EXPECT_EQ(m->title()->h(), 43);
  m->scroll()->end();
  front(m);
  m->scroll()->scroll_to_index(0);
  pump();
  expect_snapshot("app_sub_menu_12_rows");
  // a thirteenth row starts again at "1"
  Fl_Group::current(nullptr);
  Zn_App_Sub_Menu more((char*)"Settings", 1, 13, 0);
  more.set_label(reinterpret_cast<char**>(labels(13)), 13);
  EXPECT_STREQ(static_cast<Zn_Double_Button*>(more.nth_item(12))->first_string(), "1");
  more.scroll()->end();
  more.end();
  EXPECT_EQ(asserts(), 0);
}

TEST_F(AppWindows, DigitKeysPickRowsOfAMenuWithoutAList) {
  auto* m = new Zn_App_Sub_Menu((char*)"Ring", 0, 10, 0);
  std::unique_ptr<Fl_Window> keep(m);
  m->set_label(reinterpret_cast<char**>(labels(10)), 10);
  m->set_common_callback(picked, 10, nullptr);
  front(m);
  struct Case {
    int key;
    int expect;   // the row's index, or -1: consumed without effect
  };
  const Case cases[] = {{'0', 9}, {'1', 0}, {'7', 6}, {'*', -1}, {0xF807, -1}};
  for (const Case& c : cases) {
    g_picked.clear();
    Fl::e_keysym = c.key;
    EXPECT_EQ(Zn_App_Sub_Menu::key_hook(m, m), 1) << c.key;
    if (c.expect < 0) {
      EXPECT_TRUE(g_picked.empty()) << c.key;
    } else {
      ASSERT_EQ(g_picked.size(), 1u) << c.key;
      EXPECT_EQ(g_picked[0], c.expect);
      EXPECT_EQ(Fl::focus(), m->nth_item(c.expect)) << "the row takes the focus";
    }
  }
  Fl::e_keysym = 0xF803;
  EXPECT_EQ(Zn_App_Sub_Menu::key_hook(m, m), 0) << "other keys go on";
  // the whole road: a key from the keypad
  g_picked.clear();
  key('3');
  EXPECT_EQ(g_picked, std::vector<int>{2});
}

TEST_F(AppWindows, ShortMenuConsumesDigitsPastItsRowsAndAListLeavesThemToTheList) {
  auto* m = new Zn_App_Sub_Menu((char*)"Ring", 0, 3, 5);
  std::unique_ptr<Fl_Window> keep(m);
  m->set_label(reinterpret_cast<char**>(labels(3)), 3);
  m->set_common_callback(picked, 3, nullptr);
  m->end();
  Fl::e_keysym = '5';
  EXPECT_EQ(Zn_App_Sub_Menu::key_hook(m, m), 1);
  EXPECT_TRUE(g_picked.empty());
  m->set_check_button(1, 1);
  EXPECT_EQ(static_cast<Zn_Double_Button*>(m->nth_item(1))->get_select(), 1);
  Fl_Group::current(nullptr);
  Zn_App_Sub_Menu listed((char*)"Ring", 1, 3, 0);
  listed.scroll()->end();
  listed.end();
  Fl::e_keysym = '2';
  EXPECT_EQ(Zn_App_Sub_Menu::key_hook(&listed, &listed), 0);
  Fl::e_keysym = 0xF807;
  EXPECT_EQ(Zn_App_Sub_Menu::key_hook(&listed, &listed), 1) << "the Menu key is always consumed";
}

TEST_F(AppWindows, TwoColumnListPlacesItsItemsAndFindsTheirChildren) {
  struct Case {
    int n, item, expect_child;
  };
  const Case cases[] = {
      {7, 6, 1},     // the right button of row 1
      {7, 3, 4},     // the left button of row 3
      {7, 1, 0},
      {13, 12, 11},  // the last page holds left buttons only
      {13, 10, 9},   // page 1: its right column's last
      {16, 12, 12},  // page 2 with 6 items: left buttons of the rows with a right one alternate
      {16, 15, 15},
      {16, 16, 11},  // and its one right button
  };
  for (const Case& c : cases) {
    Fl_Group::current(nullptr);
    Zn_App_Sub_List l((char*)"Groups", 0, c.n, 1);
    l.end();
    int pos = l.child_position(c.item);
    EXPECT_EQ(pos, c.expect_child) << c.n << " items, item " << c.item;
    EXPECT_EQ(l.child(pos + 1), l.nth_item(c.item - 1)) << c.n << " items, item " << c.item;
  }
  Fl_Group::current(nullptr);
  Zn_App_Sub_List l((char*)"Groups", 0, 7, 1);
  l.end();
  EXPECT_EQ(l.nth_item(5)->x(), 164) << "item 6 is the right button of row 1";
  EXPECT_EQ(l.nth_item(5)->y(), 49);
  EXPECT_EQ(l.nth_item(6)->y(), 88);
  EXPECT_EQ(l.nth_item(4)->x(), 0);
  EXPECT_EQ(l.nth_item(4)->y(), 49 + 39 * 4);
  EXPECT_EQ(l.nth_item(7), nullptr);
  EXPECT_EQ(l.nth_item(-1), nullptr);
}

TEST_F(AppWindows, FocusedItemAndItsCallbacks) {
  auto* l = new Zn_App_Sub_List((char*)"Groups", 0, 3, 0);
  std::unique_ptr<Fl_Window> keep(l);
  void* args[3] = {(void*)10, (void*)20, (void*)30};
  l->set_common_callback(picked, 3, args);
  front(l);
  EXPECT_EQ(l->get_focus_item_index(), 0) << "the focus is not in the window yet";
  l->widget_take_focus(2);
  EXPECT_EQ(l->get_focus_item_index(), 2);
  l->nth_item(1)->do_callback();
  EXPECT_EQ(g_picked, std::vector<int>{20});
  // reports of the callers' mistakes, the window goes on
  l->set_callback(nullptr, 3, nullptr);
  l->set_common_callback(nullptr, 3, nullptr);
  l->set_common_callback(picked, 5, nullptr);   // items 4 and 5 do not exist
  EXPECT_EQ(asserts(), 4);
  Fl_Group::current(nullptr);
  Zn_App_Sub_List bad((char*)"Groups", 0, 3, 7);
  bad.end();
  EXPECT_EQ(asserts(), 5) << "an unknown layout makes no buttons";
  EXPECT_EQ(bad.nth_item(0), nullptr);
}

TEST_F(AppWindows, SetupWindowAndTheSubTitleWindow) {
  Fl_Group::current(nullptr);
  App_Setup_Window s((char*)"Network", (char*)"Saved. The phone restarts.");
  s.end();
  EXPECT_EQ(s.message_box()->x(), 28);
  EXPECT_EQ(s.message_box()->y(), 77);
  EXPECT_EQ((int)s.message_box()->align(), 149);
  EXPECT_EQ(s.hint_box()->y(), 207);
  EXPECT_EQ(s.scroll(), nullptr);
  EXPECT_EQ(s.title()->type(), 0);
  Fl_Group::current(nullptr);
  Zn_App_Sub_Menu sub((char*)"Forward", (char*)"All calls", 1, 4);
  sub.scroll()->end();
  sub.end();
  EXPECT_EQ(sub.scroll()->y(), 110);
  EXPECT_EQ(sub.scroll()->rows_per_page(), 3);
  EXPECT_EQ(sub.subtitle_box()->x(), 7);
  EXPECT_EQ(sub.title()->h(), 48);
}

}  // namespace
