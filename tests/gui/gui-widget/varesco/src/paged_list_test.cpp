// The title bar over a paged list: the picture of a menu of 12 rows on 3
// pages with icon and clock at a fixed time, Down and Up with wrap and the
// title's page position, number keys, the soft keys at the edges, the
// add-on-module grid, the default focus child, the lists of one row and of
// none; the clock's texts by language and its ticks in manual time.
#include "widget_world.h"

#include <FL/Fl.H>

#include <string>
#include <vector>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {

// Seconds since 1970 of a UTC date and time.
uint32_t at(int year, int month, int day, int hour, int minute, int second = 0) {
  QTm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return q_os_mktime(&t);
}
void set_clock(uint32_t seconds) {
  QTimespec ts{};
  ts.tv_sec = seconds;
  ts.tv_nsec = 0;
  q_os_clock_set_time(&ts);
}

class PagedList : public WidgetWorld {
 protected:
  // A menu: a title with icon and clock over a list of `rows` numbered rows.
  void menu(int rows = 12) {
    set_clock(at(2026, 3, 3, 0, 5));
    title = new Zn_Title_Label(0, 0, 320, 40, (char*)"Phonebook");
    title->use_icon_time_label(1, 1);
    list = new Zn_Scroll(0, 40, 320, 200);
    list->set_dss_button_use(1);
    for (int i = 0; i < rows; ++i) {
      names.push_back("Entry " + std::to_string(i + 1));
      numbers.push_back(i < 9 ? std::to_string(i + 1) : i == 9 ? "0" : i == 10 ? "*" : "#");
    }
    for (int i = 0; i < rows; ++i) {
      auto* r = new Zn_Double_Button(0, 47 + 39 * i, 300, 36, (char*)numbers[(size_t)i].c_str(),
                                     (char*)names[(size_t)i].c_str());
      r->set_first_box_width(25);
      r->set_space_width(3);
      r->callback(Picked::cb, &picked);
    }
    list->end();
    list->set_updated_title(title);
    show();
    list->scroll_to_first();
    pump();
  }
  int focus_row() const {
    for (int i = 0; i < list->children(); ++i)
      if (Fl::focus() == list->child(i)) return i;
    return -1;
  }
  struct Picked {
    std::vector<int> rows;
    static void cb(Fl_Widget* w, void* self) {
      static_cast<Picked*>(self)->rows.push_back(w->parent()->find(w));
    }
  };
  Zn_Title_Label* title = nullptr;
  Zn_Scroll* list = nullptr;
  Picked picked;
  std::vector<std::string> names, numbers;
};

TEST_F(PagedList, TwelveRowsOnThreePagesUnderATitleWithIconAndClock) {
  menu();
  EXPECT_EQ(list->rows_per_page(), 5);   // 193 / 39 = 4, and the fifth still ends inside
  EXPECT_EQ(list->total_page(), 3);
  EXPECT_STREQ(title->time_text(), "3.3 AM 0:05");
  EXPECT_EQ(title->type(), 1);
  expect_snapshot("paged_list_page1");
  list->scroll_to_index(10);
  pump();
  EXPECT_EQ(title->type(), 2);
  EXPECT_EQ(list->current_page(), 2);
  expect_snapshot("paged_list_page3");
  key(ZN_KEY_SCHEME_ORANGE);
  pump();
  expect_snapshot("paged_list_page3_orange");
}

TEST_F(PagedList, DownAndUpMoveWrapAndKeepTheTitleCurrent) {
  menu();
  const struct {
    int key, row, page, title_type;
  } steps[] = {
      {ZN_KEY_UP, 11, 2, 2},   {ZN_KEY_DOWN, 0, 0, 1}, {ZN_KEY_DOWN, 1, 0, 1}, {ZN_KEY_DOWN, 2, 0, 1},
      {ZN_KEY_DOWN, 3, 0, 1},  {ZN_KEY_DOWN, 4, 0, 1}, {ZN_KEY_DOWN, 5, 1, 3}, {ZN_KEY_UP, 4, 0, 1},
  };
  for (auto s : steps) {
    key(s.key);
    EXPECT_EQ(focus_row(), s.row);
    EXPECT_EQ(list->current_focus_index(), s.row);
    EXPECT_EQ(list->current_page(), s.page);
    EXPECT_EQ(title->type(), s.title_type);
  }
}

TEST_F(PagedList, NumberKeysPickTheirRow) {
  menu();
  static_cast<Zn_Double_Button*>(list->child(2))->num_key_connect(0);
  const struct {
    int key, row, page;
    std::vector<int> picked;
  } cases[] = {
      {'7', 6, 1, {6}},   {'0', 9, 1, {9}},   {'*', 10, 2, {10}}, {'#', 11, 2, {11}},
      {'1', 0, 0, {0}},   {'3', 0, 0, {}},    // row 3's number key is not connected: consumed
  };
  for (const auto& c : cases) {
    picked.rows.clear();
    key(c.key);
    EXPECT_EQ(focus_row(), c.row) << (char)c.key;
    EXPECT_EQ(list->current_page(), c.page) << (char)c.key;
    EXPECT_EQ(picked.rows, c.picked) << (char)c.key;
  }
}

TEST_F(PagedList, SoftKeysActOnTheRowOfThePageTheyPointAt) {
  menu();
  list->scroll_to_index(5);   // the second page
  pump();
  const struct {
    int key, row;
  } cases[] = {{0xF914, 7}, {0xFF34, 7}, {0xF912, 5}, {0xFF36, 9}};
  for (auto c : cases) {
    picked.rows.clear();
    key(c.key);
    EXPECT_EQ(focus_row(), c.row);
    EXPECT_EQ(picked.rows, std::vector<int>{c.row});
  }
  key(0xFF31);   // R1: the next page
  EXPECT_EQ(list->current_page(), 2);
  EXPECT_EQ(focus_row(), 10);
  key(0xFF31);   // from the last page to the first
  EXPECT_EQ(list->current_page(), 0);
  key(0xF911);   // L1 from the first page to the last
  EXPECT_EQ(list->current_page(), 2);
}

TEST_F(PagedList, DefaultFocusChildOnTheSecondPage) {
  list = new Zn_Scroll(0, 40, 320, 200);
  for (int i = 0; i < 8; ++i) new Zn_Double_Button(0, 47 + 39 * i, 300, 36, (char*)"1", (char*)"Row");
  list->end();
  list->default_focus_child(6);
  show();
  EXPECT_EQ(list->current_page(), 1);
  EXPECT_EQ(Fl::focus(), list->child(6));
  EXPECT_EQ(list->current_focus_index(), 0);
}

TEST_F(PagedList, AddOnModuleGrid) {
  list = new Zn_Scroll(0, 40, 320, 200);
  for (int i = 0; i < 20; ++i) {
    int page = i / 10, k = i % 10;
    new Zn_Button((k % 2) * 150, 47 + 39 * (k / 2) + page * 195, 140, 36);
  }
  list->end();
  list->set_items_per_page(10);
  list->set_aom_style(1, 20);
  show();
  EXPECT_EQ(list->total_page(), 2);
  list->scroll_to_index(12);
  key(0xFF31);   // R1 on the last page: page 0
  EXPECT_EQ(list->current_page(), 0);
  EXPECT_EQ(Fl::focus(), list->child(0));
  list->scroll_to_index(8);
  key(ZN_KEY_DOWN);   // bottom left: the top of the right column
  EXPECT_EQ(Fl::focus(), list->child(1));
  key(ZN_KEY_UP);     // top of the right column: the bottom of the left one
  EXPECT_EQ(Fl::focus(), list->child(8));
  list->scroll_to_index(9);
  key(ZN_KEY_DOWN);   // bottom right: the top left of the next page
  EXPECT_EQ(Fl::focus(), list->child(10));
  EXPECT_EQ(list->current_page(), 1);
}

// Lists too small for the page arithmetic: one row, a zero row pitch, none.
TEST_F(PagedList, OneRowZeroPitchAndEmptyListsStaySound) {
  auto* one = new Zn_Scroll(0, 0, 320, 100);
  new Zn_Button(0, 7, 300, 36, (char*)"Only");
  one->end();
  auto* flat = new Zn_Scroll(0, 100, 320, 100);
  new Zn_Button(0, 107, 300, 36, (char*)"A");
  new Zn_Button(0, 150, 300, 36, (char*)"B");
  flat->end();
  flat->set_increment(0);
  auto* empty = new Zn_Scroll(0, 200, 320, 40);
  empty->end();
  show();
  one->child(0)->take_focus();
  EXPECT_EQ(one->total_page(), 1);
  EXPECT_EQ(one->get_total_row(), 1);
  key(ZN_KEY_DOWN);   // wraps onto itself
  EXPECT_EQ(Fl::focus(), one->child(0));
  EXPECT_EQ(flat->total_page(), 1);
  EXPECT_EQ(flat->get_page_from_index(1), 0);
  flat->scroll_to_index(1);
  pump();
  EXPECT_EQ(Fl::focus(), flat->child(1));
  int before = asserts();
  EXPECT_EQ(empty->total_page(), 0);   // not laid out
  empty->scroll_to_first();
  EXPECT_GT(asserts(), before);        // "child(index)", page 0
  EXPECT_EQ(empty->current_page(), 0);   // page 0 is shown
}

TEST(TitleClock, TextByLanguage) {
  // the texts need no screen: only the wall clock and the language
  const struct {
    int lang, y, mo, d, h, mi;
    const char* text;
  } cases[] = {
      {1, 2026, 3, 3, 0, 5, "3.3 AM 0:05"},
      {0, 2026, 12, 25, 13, 7, "12.25 PM 1:07"},
      {2, 2026, 2, 1, 23, 59, "1.2  11:59"},
      {0, 2026, 6, 1, 12, 0, "6.1 PM 12:00"},
  };
  for (auto c : cases) {
    ZnFl::language(c.lang);
    set_clock(at(c.y, c.mo, c.d, c.h, c.mi));
    Zn_Title_Label t(0, 0, 320, 40, (char*)"T");
    t.update(0);
    EXPECT_STREQ(t.time_text(), c.text);
  }
  ZnFl::language(0);
}

TEST_F(PagedList, ClockTicksRedrawOnlyWhenTheMinuteChanges) {
  set_clock(at(2026, 3, 3, 13, 6, 58));
  title = new Zn_Title_Label(0, 0, 320, 40, (char*)"Clock");
  title->use_icon_time_label(0, 1);
  show();
  EXPECT_STREQ(title->time_text(), "3.3 PM 1:06");
  advance_ms(100);
  pump();
  EXPECT_EQ(title->damage(), 0);
  advance_ms(1000);
  pump();
  EXPECT_STREQ(title->time_text(), "3.3 PM 1:06");
  advance_ms(1000);
  pump();
  EXPECT_STREQ(title->time_text(), "3.3 PM 1:07");
  title->hide();
  EXPECT_EQ(ZnFl::timeout_count(), 0);
}

}  // namespace
