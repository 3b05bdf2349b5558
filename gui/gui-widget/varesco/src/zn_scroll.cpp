// The paged list (see zn_scroll.h): layout from the rows' saved positions,
// page changes, the scroll bar and its thumb, and the keys. Its arithmetic
// stays sound for the small lists as well: a list of one row, or a row pitch
// or page size of zero, is laid out as one page and its thumb stands at the
// top of the bar.
#include "gui/gui-widget/varesco/src/zn_scroll.h"

#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {
// Lays rows out in pages by moving the child widgets up and down. init() saves each child's
// position, and page changes, row numbers and page counts are computed from those saved positions
// rather than from where the rows currently stand. Focus drives most movement: keys choose a
// child, scroll_to_index() turns to its page and focuses it, and the thumb follows the focused
// row. Layout happens on first need, so several methods call init() when none exists yet.
Zn_Pixmap* g_pImgScrollShaft[2] = {};
constexpr int kKeyR1 = 0xFF31, kKeyL1 = 0xF911;
constexpr int kKeyL2 = 0xF912, kKeyL6 = 0xF916, kKeyR2 = 0xFF32, kKeyR6 = 0xFF36;
constexpr int kTypeEntry = ZN_TYPE_TEXT;

int arrow_fltk(int key) {
  switch (key) {
    case ZN_KEY_LEFT: return FL_Left;
    case ZN_KEY_RIGHT: return FL_Right;
    case ZN_KEY_UP: return FL_Up;
    default: return FL_Down;
  }
}
}  // namespace

Zn_Scroll::Zn_Scroll(int x, int y, int w, int h, char* label) : Zn_Group_Base(x, y, w, h, label) {
  widget_type(ZN_TYPE_SCROLL);
  box(FL_FLAT_BOX);
  color(60);
  focus_change_type(7);
  bar_x_ = x + w - 17, bar_y_ = y + 7, bar_w_ = 10, bar_h_ = h - 11;
  thumb_x_ = bar_x_, thumb_y_ = bar_y_, thumb_w_ = 10, thumb_h_ = 30;
  // The two shaft pictures, one per colour scheme, are shared by all lists and loaded by the first
  // one built.
  if (!g_pImgScrollShaft[0]) {
    g_pImgScrollShaft[0] = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/0/scroll_shaft.bmp");
    g_pImgScrollShaft[1] = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/1/scroll_shaft.bmp");
  }
}

Zn_Scroll::~Zn_Scroll() { deinit(); }

void Zn_Scroll::scroll_shaft_gap_t(int gap) {
  gap_ = gap;
  bar_y_ = y() + gap;
  bar_h_ = h() - gap - 4;
}

int Zn_Scroll::current_page() {
  if (!laid_out()) init();
  return page_;
}

int Zn_Scroll::total_page() {
  if (!laid_out()) init();
  return total_pages_;
}

int Zn_Scroll::get_total_row() const {
  if (pitch_ <= 0) return 1;
  // First row at 40, last at 160 and a pitch of 30 give 120 / 30 + 1 = 5 rows.
  return (bottom_ - top_) / pitch_ + 1;
}

void Zn_Scroll::measure_visible() {
  bool any = false;
  for (size_t i = 0; i < saved_.size() && (int)i < children(); ++i) {
    if (!child((int)i)->visible()) continue;
    // The saved position counts, not the current one, so the result does not depend on the page
    // being shown. Hidden rows are left out.
    int yy = saved_[i].y;
    if (!any || yy < top_) top_ = yy;
    if (!any || yy > bottom_) bottom_ = yy;
    any = true;
  }
  if (!any) top_ = bottom_ = y();
}

// Total pages and the thumb's height from the rows a page (never below 1).
void Zn_Scroll::page_data() {
  if (rows_ < 1) rows_ = 1;
  int total = get_total_row();
  if (total < 1) total = 1;
  // Rounds up: 13 rows at 6 a page make 3 pages. A bar of 130 pixels then gets a thumb of 130 * 6
  // / 13 = 60.
  total_pages_ = (total + rows_ - 1) / rows_;
  thumb_h_ = std::min(bar_h_, bar_h_ * rows_ / total);
}

void Zn_Scroll::init() {
  deinit();
  int n = children();
  if (!n) return;
  saved_.resize((size_t)n);
  // Whatever positions the children have now become those of page 0, so the rows must not be
  // shifted to another page when this runs.
  for (int i = 0; i < n; ++i) saved_[(size_t)i] = {child(i)->x(), child(i)->y()};
  measure_visible();
  rows_ = pitch_ > 0 ? (h() - gap_) / pitch_ : 1;
  // Counts one more row if it fits whole. A list at y 0 with height 100, gap 20 and pitch 30
  // starts with 2 rows; with the first row at 5 and 30 high, 5 + 60 + 30 is below 100 and it gets
  // 3.
  if (top_ + rows_ * pitch_ + child(0)->h() < y() + h()) ++rows_;
  page_ = 0;
  page_data();
  if (default_child_ != -1 && default_child_ != 0) {
    if (default_child_ < 0 || default_child_ >= n) q_assert_text("child(default_focus_index_)");
    else scroll_to_index(default_child_);
  }
  focus_index_ = 0;
}

void Zn_Scroll::deinit() { saved_.clear(); }

void Zn_Scroll::move_children(int offset) {
  // Offsets apply to the saved positions, so repeated page changes do not add up.
  for (size_t i = 0; i < saved_.size() && (int)i < children(); ++i)
    child((int)i)->position(saved_[i].x, saved_[i].y - offset);
}

void Zn_Scroll::run_own_callback() {
  // FLTK's default callback would put the widget in its read queue, so it is not run.
  if (callback() != Fl_Widget::default_callback) do_callback();
}

void Zn_Scroll::scroll_to_page(int p) {
  if (p < 0) {
    q_assert_text("page >= 0");
    return;
  }
  if (!laid_out()) init();
  page_ = p;
  // With a pitch of 30 and 5 rows a page, page 2 shifts the rows up by 300 pixels.
  move_children(p * pitch_ * rows_);
  if (title_) update_title_label();
  run_own_callback();
  damage(FL_DAMAGE_ALL);
}

void Zn_Scroll::update_title_label() {
  if (!title_) return;
  // The title's type is 0 for a single page, 1 on the first page, 2 on the last and 3 in between.
  int t = total_pages_ < 2 ? 0 : page_ == 0 ? 1 : page_ == total_pages_ - 1 ? 2 : 3;
  if (title_->type() != t) {
    title_->type((unsigned char)t);
    title_->redraw();
  }
}

int Zn_Scroll::get_page_from_index(int i) {
  if (i < 0 || i >= children()) {
    q_assert_text("child(index)");
    return 0;
  }
  if (!laid_out()) init();
  if (i >= (int)saved_.size() || pitch_ <= 0) return 0;
  int row = (saved_[(size_t)i].y - top_) / pitch_;
  // At 5 rows a page, row 7 is on page 1. A row above the measured top counts as page 0.
  return row < 0 ? 0 : row / std::max(rows_, 1);
}

int Zn_Scroll::get_row_index(int i) {
  if (!laid_out()) {
    q_assert_text("0");
    init();
  }
  if (i < 0 || i >= (int)saved_.size() || pitch_ <= 0) return 0;
  return (saved_[(size_t)i].y - top_) / pitch_;
}

void Zn_Scroll::scroll_to_index(int i, int run_callback) {
  if (i < 0 || i >= children()) {
    q_assert_text("0");
    return;
  }
  int page = get_page_from_index(i);
  // The page is turned before the child takes the focus, so that the row already stands at its
  // shown position.
  if (page != page_) scroll_to_page(page);
  Fl_Widget* c = child(i);
  c->take_focus();
  focus_index_ = i;
  int t = zn_widget_type(c);
  if (run_callback && (t == ZN_TYPE_BUTTON || t == ZN_TYPE_AOM_BUTTON || t == ZN_TYPE_DOUBLE_BUTTON)) c->do_callback();
}

void Zn_Scroll::scroll_to_first() {
  // take_focus() is test and action in one: the first child that accepts it ends the search and
  // holds the focus.
  int i = 0, n = children();
  while (i < n && !child(i)->take_focus()) ++i;
  focus_index_ = i;
  scroll_to_page(get_page_from_index(i));
}

void Zn_Scroll::scroll_to_last() {
  int i = children() - 1;
  while (i >= 0 && !child(i)->take_focus()) --i;
  focus_index_ = i;
  scroll_to_page(get_page_from_index(i));
}

void Zn_Scroll::update_scroll_info() {
  if (!laid_out()) init();
  if (!children() || !laid_out()) return;
  page_ = 0;
  // Puts the rows back to page 0, then measures again without saving positions anew. This lets
  // rows be shown or hidden while on a later page; the focused row's page is restored below.
  move_children(0);
  measure_visible();
  page_data();
  if (focus_index_ >= 0 && focus_index_ < children()) {
    int p = get_page_from_index(focus_index_);
    if (p != 0) {
      page_ = p;
      move_children(p * pitch_ * rows_);
    }
  }
}

void Zn_Scroll::resize(int X, int Y, int W, int H) {
  int dx = X - x(), dy = Y - y();
  for (int i = 0; i < children(); ++i) child(i)->position(child(i)->x() + dx, child(i)->y() + dy);
  init();
  // Sets just the list's own box. The children were moved above, and FLTK's group version would
  // move or scale them again.
  Fl_Widget::resize(X, Y, W, H);
}

void Zn_Scroll::bbox(int& X, int& Y, int& W, int& H) {
  X = x() + Fl::box_dx(box());
  Y = y() + Fl::box_dy(box());
  W = w() - Fl::box_dw(box());
  H = h() - Fl::box_dh(box());
}

void Zn_Scroll::draw_clip(void* self, int X, int Y, int W, int H) {
  auto* s = static_cast<Zn_Scroll*>(self);
  fl_push_clip(X, Y, W, H);
  if (s->damage() != FL_DAMAGE_ALL && s->box() != FL_NO_BOX) {
    fl_color(s->color());
    fl_rectf(X, Y, W, H);
  }
  int right = X, bottom = Y;
  for (int i = 0; i < s->children(); ++i) {
    Fl_Widget* c = s->child(i);
    s->draw_child(*c);
    s->draw_outside_label(*c);
    right = std::max(right, c->x() + c->w());
    bottom = std::max(bottom, c->y() + c->h());
  }
  fl_color(s->color());
  // Fills what the children leave free: if they reach 181 in an area from 0 to 200, the strip from
  // 181 on is painted.
  if (right < X + W) fl_rectf(right, Y, X + W - right, H);
  if (bottom < Y + H) fl_rectf(X, bottom, W, Y + H - bottom);
  fl_pop_clip();
}

void Zn_Scroll::draw_scroll_bar() {
  if (!scroll_enabled_) return;
  int s = ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE ? 1 : 0;
  if (g_pImgScrollShaft[s]) g_pImgScrollShaft[s]->draw(bar_x_, bar_y_, bar_w_, bar_h_);
  if (focus_index_ == -1)
    for (int i = 0; i < children(); ++i)
      if (child(i) == Fl::focus()) focus_index_ = i;
  int row = focus_index_ >= 0 && focus_index_ < children() ? get_row_index(focus_index_) : 0;
  int range = get_total_row() - 1;
  thumb_y_ = bar_y_;
  // The thumb's free travel is shared out by row. With a bar of 130, a thumb of 60 and row 6 of
  // 13, it stands 70 * 6 / 12 = 35 pixels below the bar's top.
  if (range > 0) thumb_y_ = bar_y_ + (int)((double)(bar_h_ - thumb_h_) * row / range + 0.5);
  int X = thumb_x_, Y = thumb_y_, W = thumb_w_, H = thumb_h_;
  fl_color(67);
  fl_rect(X, Y, W, H);
  fl_color(57);
  fl_line(X + 1, Y + H - 2, X + 1, Y + 1);
  fl_line(X + 1, Y + 1, X + W - 2, Y + 1);
  fl_color(76);
  fl_line(X + 2, Y + H - 2, X + W - 2, Y + H - 2);
  fl_line(X + W - 2, Y + H - 2, X + W - 2, Y + 2);
  fl_color(73);
  fl_rectf(X + 2, Y + 2, W - 4, H - 4);
}

void Zn_Scroll::draw() {
  if (title_) update_title_label();
  bool bar = bar_shown();
  int cw = bar ? w() - 19 : w();
  if (damage() & ~FL_DAMAGE_CHILD) {
    draw_box();
    if (total_pages_ >= 2) draw_scroll_bar();
    run_own_callback();
    // Rows of other pages remain children at shifted positions; the clip keeps them from painting
    // outside the list's area and over the bar.
    fl_push_clip(x(), y() + gap_, cw, bar_h_);
    draw_children();
    fl_pop_clip();
  } else {
    if (bar) draw_scroll_bar();
    fl_push_clip(x(), y() + gap_, cw, bar_h_);
    for (int i = 0; i < children(); ++i) update_child(*child(i));
    fl_pop_clip();
  }
  Fl_Widget* f = Fl::focus();
  if (f && f != this && contains(f) && zn_widget_type(f) == kTypeEntry) f->take_focus();
}

// The group's handling of a key without running the key hook a second time.
int Zn_Scroll::group_rest(int event) {
  int (*cb)(Fl_Widget*, void*) = window_callback();
  if (!cb) return Zn_Group_Base::handle(event);
  // the hook was asked already
  struct Hold {
    static int none(Fl_Widget*, void*) { return 0; }
  };
  void* arg = window_callback_arg();
  add_window_callback(Hold::none, nullptr);
  int r = Zn_Group_Base::handle(event);
  // The hook must be back before returning, or later keys would no longer reach it.
  add_window_callback(cb, arg);
  return r;
}

// Gives the target index for moves that plain navigation should not decide, and -1 to leave the
// move to FLTK. Items stand in pairs, even indexes left and odd ones right. With 10 items at 6 a
// page, Down goes from 4 to 1, from 5 to 6, from 8 to 7 and from 9 to 0; Up goes from 1 to 4 and
// from 7 to 8.
int Zn_Scroll::aom_target(int key, int i) const {
  int N = aom_count_, P = std::max(items_, 1);
  // E is the count rounded up to even, so E - 2 is the left item of the last pair: 8 for both 9
  // and 10 items.
  int g = i / P, last = N / P, E = N % 2 == 0 ? N : N + 1;
  switch (key) {
    case ZN_KEY_RIGHT:
      if (i == N - 1) return 0;
      break;
    case ZN_KEY_LEFT:
      if (i == 0) return N - 1;
      break;
    case ZN_KEY_UP:
      if (i == 0) return N - 1;
      if (i == g * P + 1) return g == last ? E - 2 : (g + 1) * P - 2;
      if (i == g * P) return i - 1;
      break;
    case ZN_KEY_DOWN:
      if (i == N - 1) return 0;
      if (i % P == P - 1) return i + 1;
      if (i == (g + 1) * P - 2) return g * P + 1;
      if (g == last && i == E - 2) return g * P + 1;
      break;
    default: break;
  }
  return -1;
}

int Zn_Scroll::arrow(int key) {
  Fl_Widget* f = Fl::focus();
  if (!f) q_assert_text("w0");
  int n = children();
  int at = -1;
  for (int i = 0; i < n && f; ++i)
    if (child(i)->contains(f)) at = i;
  if (aom_ && at >= 0) {
    int t = aom_target(key, at);
    if (t >= 0) {
      scroll_to_index(t);
      return 1;
    }
  }
  int saved = Fl::e_keysym;
  // FLTK's group navigation reads the key from this global and knows just its own arrow codes. The
  // phone's code is put back afterwards for whoever reads the event next.
  Fl::e_keysym = arrow_fltk(key);
  Fl_Group::handle(FL_KEYBOARD);
  Fl::e_keysym = saved;
  Fl_Widget* now = Fl::focus();
  // An unmoved focus means there was nothing further in that direction, so the list wraps to its
  // other end.
  if (now == f) {
    if (key == ZN_KEY_LEFT || key == ZN_KEY_UP) scroll_to_last();
    else scroll_to_first();
    return 1;
  }
  if (!now) {
    q_assert_text("w1");
    return 1;
  }
  for (int i = 0; i < n; ++i)
    if (child(i)->contains(now)) focus_index_ = i;
  if (total_page() >= 2 && focus_index_ >= 0 && focus_index_ < n) {
    Fl_Widget* c = child(focus_index_);
    // The child's position includes the page shift. A focused row above the first row's place
    // therefore belongs to the previous page, and one ending below the list to the next.
    if (c->y() < top_ && page_ > 0) scroll_to_page(page_ - 1);
    else if (c->y() + c->h() > y() + h()) scroll_to_page(page_ + 1);
  }
  return 1;
}

int Zn_Scroll::handle(int event) {
  do_event_callback(event);
  if (event == FL_SHOW) {
    // The first show lays the list out; later ones give the focus back to the remembered row.
    if (!laid_out()) init();
    else if (focus_index_ >= 0 && focus_index_ < children()) Fl::focus(child(focus_index_));
  }
  if (event != FL_KEYBOARD) return Zn_Group_Base::handle(event);
  // The window's hook sees each key first, and a nonzero answer ends the handling here.
  if (window_callback() && do_window_callback()) return 1;
  int key = Fl::event_key();
  if (key >= ZN_KEY_LEFT && key <= ZN_KEY_DOWN) return arrow(key);
  int n = -1;
  // Keys map to rows in keypad order: '1' to '9' are indexes 0 to 8, '0' is 9, '*' is 10 and '#'
  // is 11.
  if (key >= '1' && key <= '9') n = key - '1';
  else if (key == '0') n = 9;
  else if (key == '*') n = 10;
  else if (key == '#') n = 11;
  if (n >= 0) {
    if (n >= children()) return 1;
    auto* row = zn_widget_type(child(n)) == ZN_TYPE_DOUBLE_BUTTON ? dynamic_cast<Zn_Double_Button*>(child(n)) : nullptr;
    if (!row) return group_rest(event);
    // A row whose number key is not connected still uses up the digit, but nothing is selected.
    if (row->num_key_connect()) {
      scroll_to_index(n);
      row->do_callback();
    }
    return 1;
  }
  if (key == kKeyR1 || key == kKeyL1) {
    if (!dss_ && !aom_) return group_rest(event);
    int P = std::max(items_, 1);
    // A last page that is only partly filled (10 keys at six a page) is a
    // page of its own, as the title counts it.
    int T = aom_ && aom_count_ % 10 == 0 && aom_count_ >= 10 && aom_count_ <= 50 ? (aom_count_ + P - 1) / P
                                                                                  : total_page();
    if (T < 1) T = 1;
    int page = current_page();
    // Paging wraps at both ends, and the focus goes to the new page's first item. With 10 keys at
    // six a page T is 2, so going forward from page 1 returns to item 0.
    page = key == kKeyR1 ? (page + 1 >= T ? 0 : page + 1) : (page == 0 ? T - 1 : page - 1);
    scroll_to_index(page * P);
    return 1;
  }
  bool left = key >= kKeyL2 && key <= kKeyL6, right = key >= kKeyR2 && key <= kKeyR6;
  if (left || right) {
    if (!dss_) return group_rest(event);
    int k = left ? key - kKeyL2 : key - kKeyR2;
    int c = current_page();
    // With ten items a page the keys follow the pairs: on page 1 the third left key gives 10 + 4 =
    // 14 and the third right key 15. For other sizes both sides count straight down, so at 5 a
    // page either one gives 5 + 2 = 7.
    int target = items_ == 10 ? c * 10 + 2 * k + (right ? 1 : 0) : c * items_ + k;
    scroll_to_index(target, 1);
    return 1;
  }
  return group_rest(event);
}
