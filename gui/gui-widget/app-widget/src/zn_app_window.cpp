// The application windows (see zn_app_window.h): the three window layouts,
// the item arrays with their callbacks, the numbered rows and their keys, the
// one- and two-column button lists with the item-to-child arithmetic, and
// the set-up message window.
#include "gui/gui-widget/app-widget/src/zn_app_window.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdint>
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

// Builds the application's windows in layers: a base window makes the title and, on request, a
// subtitle and a scroll list; an item layer adds arrays sized once at construction; and the menu
// and list windows fill them with buttons. The scroll list is left as the current FLTK group, so
// buttons made by the later constructors fall into it. Labels and callbacks are then handed out by
// item index, which works only once the buttons exist. Item index and child position are not the
// same thing, and the key and focus code converts between them.
Q_TRACE_UNIT(0);

namespace {
constexpr int kScreenW = 320, kScreenH = 240;
constexpr int kMenuKey = 0xF807;
// Five rows fit on the screen: they start at 49, 88, 127, 166 and 205, and the last ends at 236 of
// 240.
constexpr int kRowX = 4, kRowY = 49, kRowPitch = 39, kRowW = 312, kRowH = 31;
constexpr int kSetupHint = 593;   // the set-up screens' hint line
// The order has to match row_of_key, so that the number drawn on a row is the key that picks it.
const char* const kRowNumbers[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "*", "#"};

// The row a number key picks (0-based), or -1.
int row_of_key(int key) {
  if (key >= '1' && key <= '9') return key - '1';
  if (key == '0') return 9;
  if (key == '*') return 10;
  if (key == '#') return 11;
  return -1;
}
}  // namespace

// ---------------------------------------------------------------- application window
int Zn_App_Window::default_window_callback(Fl_Widget*, void*) { return 0; }

// Draws three nested one-pixel frames, each inset by one, then fills the inside with white. The
// text area is therefore 6 smaller than the box both ways. A box without a label still gets its
// frame.
void Zn_App_Window::subtitle_drawer(Fl_Box* b) {
  int x = b->x(), y = b->y(), w = b->w(), h = b->h();
  fl_color(77);
  fl_rect(x, y, w, h);
  fl_color(72);
  fl_rect(x + 1, y + 1, w - 2, h - 2);
  fl_color(74);
  fl_rect(x + 2, y + 2, w - 4, h - 4);
  fl_color(FL_WHITE);
  fl_rectf(x + 3, y + 3, w - 6, h - 6);
  if (!b->label()) return;
  fl_font(b->labelfont(), b->labelsize());
  fl_color(b->labelcolor());
  zn_draw_text(b->label(), x + 3, y + 3, w - 6, h - 6, FL_ALIGN_INSIDE);
}

// The title label is given the full screen size here, independent of the w and h passed for the
// window.
Zn_App_Window::Zn_App_Window(int x, int y, int w, int h, char* label) : Zn_Window_Base(x, y, w, h, label) {
  title_ = new Zn_Title_Label(0, 0, kScreenW, kScreenH, label);
  add_window_callback(default_window_callback, nullptr);
}

// The title takes the top 43 pixels and the list the remaining 197 of 240. Without a list, scroll_
// is not set here, and later code tests scroll() to tell the two layouts apart.
Zn_App_Window::Zn_App_Window(char* title, int list) : Zn_Window_Base(0, 0, kScreenW, kScreenH) {
  title_ = new Zn_Title_Label(0, 0, kScreenW, 43, title);
  title_->align(FL_ALIGN_LEFT);
  add_window_callback(default_window_callback, nullptr);
  box(FL_FLAT_BOX);
  if (list) {
    // the list stays the current group: the rows made next go into it
    scroll_ = new Zn_Scroll(0, 43, kScreenW, 197);
    scroll_->box(FL_FLAT_BOX);
    scroll_->color(60);
    scroll_->set_updated_title(title_);
    color(62);
  } else {
    title_->type(0);
    color(60);
  }
}

// The parts are stacked from the top: title to 48, subtitle from 55 to 106, list from 110 to 236.
// The shorter list is set to three lines per page.
Zn_App_Window::Zn_App_Window(char* title, char* subtitle, int list) : Zn_Window_Base(0, 0, kScreenW, kScreenH) {
  title_ = new Zn_Title_Label(0, 0, kScreenW, 48, title);
  add_window_callback(default_window_callback, nullptr);
  subtitle_ = new Zn_Box_Base(7, 55, 306, 51, subtitle);
  subtitle_->box(FL_FLAT_BOX);
  subtitle_->owner_drawer(subtitle_drawer);
  box(FL_FLAT_BOX);
  color(60);
  if (list) {
    scroll_ = new Zn_Scroll(0, 110, kScreenW, 126);
    scroll_->box(FL_FLAT_BOX);
    scroll_->color(60);
    scroll_->set_updated_title(title_);
    scroll_->set_line_per_page(3);
  } else {
    title_->type(0);
  }
}

// ---------------------------------------------------------------- items
void Zn_App_Widget::allocate(int n) {
  // Negative counts are treated as 0, and then no array is allocated.
  count_ = n > 0 ? n : 0;
  if (count_ == 0) return;
  size_t bytes = sizeof(void*) * (size_t)count_;
  // The memory is zeroed, so an item slot reads as null until set_item fills it, and the loops can
  // skip it.
  items_ = static_cast<Fl_Widget**>(q_malloc_bzero(bytes));
  if (!items_) q_assert_text("items_");
  items_callback_ = static_cast<Zn_Item_Callback*>(q_malloc_bzero(bytes));
  if (!items_callback_) q_assert_text("items_callback_");
  btns_callback_arg_ = static_cast<void**>(q_malloc_bzero(bytes));
  if (!btns_callback_arg_) q_assert_text("btns_callback_arg_");
  // an array that could not be had leaves the window without items
  if (!items_ || !items_callback_ || !btns_callback_arg_) {
    // It is all or nothing: if one array is missing, the others are released and the count drops
    // to 0, so the row and button builders create nothing.
    if (items_) q_free(items_);
    if (items_callback_) q_free(items_callback_);
    if (btns_callback_arg_) q_free(btns_callback_arg_);
    items_ = nullptr;
    items_callback_ = nullptr;
    btns_callback_arg_ = nullptr;
    count_ = 0;
  }
}

// The variant without a title still gets a title label, built with a null text, so the title
// remains child 0.
Zn_App_Widget::Zn_App_Widget(int n) : Zn_App_Window(nullptr, 0) { allocate(n); }

Zn_App_Widget::Zn_App_Widget(char* title, int list, int n) : Zn_App_Window(title, list) {
  allocate(n);
  focus_change_type(2);
  if (!list) this->title()->type(0);
}

Zn_App_Widget::Zn_App_Widget(char* title, char* subtitle, int list, int n) : Zn_App_Window(title, subtitle, list) {
  allocate(n);
  focus_change_type(2);
  if (!list) this->title()->type(0);
}

// Frees only the arrays. The widgets they point to are children of an FLTK group, which deletes
// them itself.
Zn_App_Widget::~Zn_App_Widget() {
  if (items_) q_free(items_);
  if (items_callback_) q_free(items_callback_);
  if (btns_callback_arg_) q_free(btns_callback_arg_);
  q_trace(" destuctor\n");
}

// FLTK's label() keeps the pointer and does not copy, so the strings must live as long as the
// items show them. Extra labels beyond the item count are ignored.
void Zn_App_Widget::set_label(char** labels, int n) {
  if (!labels) return;
  for (int i = 0; i < n && i < count_; ++i)
    if (items_[i]) items_[i]->label(labels[i]);
}

namespace {
// The i-th of the arguments given, or the item's index where none are.
void* item_arg(void** args, int i) { return args ? args[i] : reinterpret_cast<void*>((intptr_t)i); }

// Hands something to each of the first n items: `take(item, i)` on what
// `item(i)` finds; a missing item is asserted and passed over, and nothing
// is handed where `given` is false.
template <class Item, class Take>
void hand_each(bool given, const char* what, int n, Item item, Take take) {
  if (!given) {
    q_assert_text(what);
    return;
  }
  // The bound is the caller's n, not the item count, so asking for more items than exist raises an
  // assertion for each missing one and goes on with the rest.
  for (int i = 0; i < n; ++i) {
    auto* w = item(i);
    if (!w) {
      q_assert_text("items_[i]");
      continue;
    }
    take(w, i);
  }
}
}  // namespace

// cbs, and args when given, need an entry for each item up to n. Without args the callback
// receives the 0-based index, so the third item gets 2.
void Zn_App_Widget::set_callback(Zn_Item_Callback* cbs, int n, void** args) {
  hand_each(cbs != nullptr, "callback_array", n, [this](int i) { return nth_item(i); },
            [&](Fl_Widget* w, int i) { w->callback(cbs[i], item_arg(args, i)); });
}

void Zn_App_Widget::set_common_callback(Zn_Item_Callback cb, int n, void** args) {
  hand_each(cb != nullptr, "callback", n, [this](int i) { return nth_item(i); },
            [&](Fl_Widget* w, int i) { w->callback(cb, item_arg(args, i)); });
}

// Works on the Zn_WidgetExt side of the item that zn_ext returns; an item for which it returns
// null is asserted and skipped like a missing one.
void Zn_App_Widget::set_event_callback(Zn_Item_Event_Callback* cbs, int n, void** args) {
  hand_each(cbs != nullptr, "callback_array", n, [this](int i) { return zn_ext(nth_item(i)); },
            [&](Zn_WidgetExt* e, int i) { e->add_event_callback(cbs[i], item_arg(args, i)); });
}

void Zn_App_Widget::set_common_event_callback(Zn_Item_Event_Callback cb, int n, void** args) {
  hand_each(cb != nullptr, "callback", n, [this](int i) { return zn_ext(nth_item(i)); },
            [&](Zn_WidgetExt* e, int i) { e->add_event_callback(cb, item_arg(args, i)); });
}

// The result is 1-based, so that 0 can mean "no item has the focus". Only the item itself counts:
// focus on a widget nested inside it gives 0.
int Zn_App_Widget::get_focus_item_index() {
  Fl_Widget* f = Fl::focus();
  if (!f || !contains(f)) return 0;
  for (int i = 0; i < count_; ++i)
    if (items_[i] == f) return i + 1;
  return 0;
}

// ---------------------------------------------------------------- numbered menu
Zn_App_Sub_Menu::Zn_App_Sub_Menu(char* title, int list, int n, int type)
    : Zn_App_Widget(title, list, n), type_(type), list_(list) {
  make_rows();
}

Zn_App_Sub_Menu::Zn_App_Sub_Menu(int n, int type) : Zn_App_Widget(n), type_(type), list_(0) { make_rows(); }

Zn_App_Sub_Menu::Zn_App_Sub_Menu(char* title, char* subtitle, int list, int n)
    : Zn_App_Widget(title, subtitle, list, n), type_(3), list_(list) {
  make_rows();
}

Zn_App_Sub_Menu::~Zn_App_Sub_Menu() {
  if (btns_index_str) q_free(btns_index_str);
}

// Runs from the constructors after the item arrays are allocated, as it relies on item_count().
// Types 4 and 5 turn the rows into check buttons.
void Zn_App_Sub_Menu::make_rows() {
  for (int i = 0; i < item_count(); ++i) {
    auto* row = new Zn_Double_Button(kRowX, kRowY + kRowPitch * i, kRowW, kRowH, nullptr, nullptr);
    row->set_first_box_width(25);
    row->set_space_width(3);
    row->set_round(ZN_BUTTON_ROUND_NONE);
    row->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    row->label_user_x(5);
    if (type_ == 4 || type_ == 5) row->set_check_button(1);
    set_item(i, row);
  }
  if (list_ && scroll()) {
    scroll()->set_dss_button_use(1);
    scroll()->set_items_per_page(5);
  }
  add_window_callback(key_hook, this);
}

void Zn_App_Sub_Menu::set_label(char** labels, int n) {
  if (!labels) return;
  // The number strings share one block, a slot of kIndexWidth bytes for each item. It is made on
  // the first call for all items, not just n, so later calls can reuse it; the destructor frees
  // it.
  if (!btns_index_str && item_count() > 0) {
    btns_index_str = static_cast<char*>(q_malloc_bzero((size_t)(kIndexWidth * item_count())));
    if (!btns_index_str) q_assert_text("btns_index_str");
  }
  for (int i = 0; i < n && i < item_count(); ++i) {
    auto* row = dynamic_cast<Zn_Double_Button*>(nth_item(i));
    if (!row) continue;
    char* slot = nullptr;
    if (btns_index_str) {
      slot = btns_index_str + kIndexWidth * i;
      // Numbers repeat after twelve rows: index 11 shows "#" and index 12 shows "1" again.
      std::strncpy(slot, kRowNumbers[i % 12], kIndexWidth - 1);
      // strncpy adds no terminator when the text fills the space, so the last byte is set by hand.
      slot[kIndexWidth - 1] = 0;
    }
    // If the block could not be allocated, slot is null: the row gets no number but still receives
    // its text.
    row->first_string(slot);
    row->second_string(labels[i]);
  }
}

void Zn_App_Sub_Menu::set_check_button(int i, int on) {
  if (auto* row = dynamic_cast<Zn_Double_Button*>(nth_item(i))) row->set_select(on);
}

// i is 0-based, unlike the result of get_focus_item_index. A widget that is no Zn_App_Sub_Menu, or
// an index out of range, is ignored.
void Zn_App_Sub_Menu::set_focus_index(Fl_Widget* w, int i) {
  auto* m = dynamic_cast<Zn_App_Sub_Menu*>(w);
  if (!m || i < 0 || i >= m->item_count()) return;
  if (Fl_Widget* row = m->nth_item(i)) row->take_focus();
}

// The menu key is used up in both layouts, but digits are handled here only without a list. Key
// '3' gives row 2 and so child 3. A number key with no usable row behind it still returns 1, so it
// goes no further.
int Zn_App_Sub_Menu::key_hook(Fl_Widget*, void* self) {
  auto* m = static_cast<Zn_App_Sub_Menu*>(self);
  int key = Fl::event_key();
  if (key == kMenuKey) return 1;
  if (m->list_) return 0;   // the list's own digit handling applies
  int row = row_of_key(key);
  if (row < 0) return 0;
  int pos = row + 1;   // the title is child 0
  if (pos >= m->children()) return 1;
  Fl_Widget* c = m->child(pos);
  auto* b = zn_widget_type(c) == ZN_TYPE_DOUBLE_BUTTON ? dynamic_cast<Zn_Double_Button*>(c) : nullptr;
  // A row can opt out of number keys through num_key_connect(); its key is then used up without a
  // press.
  if (!b || !b->num_key_connect()) return 1;
  b->take_focus();
  b->do_callback();
  return 1;
}

// ---------------------------------------------------------------- button lists
Zn_App_Sub_List::Zn_App_Sub_List(char* title, int list, int n, int layout)
    : Zn_App_Widget(title, list, n), layout_(layout) {
  make_buttons();
}

Zn_App_Sub_List::Zn_App_Sub_List(int n, int layout) : Zn_App_Widget(n), layout_(layout) { make_buttons(); }

Zn_App_Sub_List::Zn_App_Sub_List(char* title, char* subtitle, int list, int n, int layout)
    : Zn_App_Widget(title, subtitle, list, n), layout_(layout) {
  make_buttons();
}

// Layout 0 is a single column. Layout 1 puts ten items on a page, 0 to 4 on the left and 5 to 9 on
// the right. An unknown layout is asserted and creates no buttons.
void Zn_App_Sub_List::make_buttons() {
  int n = item_count();
  if (layout_ == 0) {
    for (int i = 0; i < n; ++i) {
      auto* b = new Zn_Button(kRowX, kRowY + kRowPitch * i, kRowW, kRowH);
      b->box(FL_FLAT_BOX);
      set_item(i, b);
    }
  } else if (layout_ == 1) {
    for (int p = 0; 10 * p < n; ++p) {
      int r = n - 10 * p;
      int left = r < 5 ? r : 5;
      for (int j = 0; j < left; ++j) {
        // Each page starts five rows below the previous one, so the first button of page 1 has y =
        // 49 + 39 * 5 = 244.
        int y = kRowY + kRowPitch * (5 * p + j);
        auto* l = new Zn_Button(0, y, 156, 30);
        l->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
        l->set_round(ZN_BUTTON_ROUND_RIGHT);
        l->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
        l->label_user_x(8);
        set_item(10 * p + j, l);
        // Left and right buttons are created alternately, so child order differs from item order:
        // with 8 items the children are items 0, 5, 1, 6, 2, 7, 3, 4. child_position depends on
        // this order, and the two must change together.
        if (r > 5 && j < r - 5) {
          auto* rb = new Zn_Button(164, y, 156, 30);
          rb->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
          rb->set_round(ZN_BUTTON_ROUND_LEFT);
          rb->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
          rb->label_user_x(8);
          set_item(10 * p + left + j, rb);
        }
      }
    }
  } else {
    q_assert_text("0");
    return;
  }
  if (scroll()) {
    scroll()->set_dss_button_use(1);
    scroll()->set_items_per_page(5);
  }
}

// Turns a 1-based item number into the 0-based place where make_buttons created it, or -1 when k
// is out of range. Outside layout 1 the two orders agree.
int Zn_App_Sub_List::child_position(int k) const {
  int n = item_count();
  if (k < 1 || k > n) return -1;
  int q = k - 1;
  if (layout_ != 1) return q;
  int page = q / 10, j = q % 10, m = n % 10;
  // True only for a partly filled last page: with 20 items page 1 gives 20 < 20, false, and counts
  // as full.
  bool last_page = n < 10 * (page + 1);
  if (m < 6 && last_page) return q;   // the last page has only a left column
  if (j < 5) {
    // Left buttons with no right partner follow the m % 5 complete pairs. With 8 items, k = 4
    // gives j = 3 and position 3 + 3 = 6.
    if (m >= 6 && j >= m % 5 && j != 0 && last_page) return 10 * page + (m % 5) + j;
    return 10 * page + 2 * j;
  }
  // A right button comes directly after its left partner: k = 7 gives j = 6 and position 12 - 9 =
  // 3, next to item 1 at position 2.
  return 10 * page + 2 * j - 9;
}

// k is 1-based. A list receives the position as it is, while without a list the buttons are
// children of the window itself and one is added to step over the title.
void Zn_App_Sub_List::widget_take_focus(int k) {
  int pos = child_position(k);
  if (pos < 0) return;
  if (scroll()) {
    scroll()->default_focus_child(pos);
    return;
  }
  if (pos + 1 < children()) child(pos + 1)->take_focus();
}

// ---------------------------------------------------------------- set-up message window
App_Setup_Window::App_Setup_Window(char* title, char* message) : Zn_App_Window(title, 0) {
  message_ = new Zn_Box_Base(28, 77, 275, 40, message);
  message_->align((Fl_Align)149);
  auto* line = new Zn_Box_Base(0, 194, 320, 1);
  line->box(FL_FLAT_BOX);
  line->color(FL_BLACK);
  hint_ = new Zn_Box_Base(29, 207, 263, 18, _q_strs_get(kSetupHint));
  hint_->align((Fl_Align)145);
}
