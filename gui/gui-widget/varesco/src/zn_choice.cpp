// The value chooser (see zn_choice.h).
#include "gui/gui-widget/varesco/src/zn_choice.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-qlib/datatypes/q_list.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

// The constructor tests this pointer alone to decide whether the four arrows are loaded, so they
// must be set together.
Zn_Pixmap* Zn_Choice::right_arrow_pix = nullptr;
Zn_Pixmap* Zn_Choice::left_arrow_pix = nullptr;
Zn_Pixmap* Zn_Choice::right_arrow_pix_unfocus = nullptr;
Zn_Pixmap* Zn_Choice::left_arrow_pix_unfocus = nullptr;

namespace {
constexpr Fl_Color kColour = 61, kLabelColour = 68, kFocusLine = 66, kLine = 64;
const char kDir[] = "/configs/images/gui/gui-widget/varesco/";

Zn_Pixmap* load(const char* name) {
  std::string path = std::string(kDir) + name;
  return new Zn_Pixmap(const_cast<char*>(path.c_str()));
}
}  // namespace

Zn_Choice::Zn_Choice(int x, int y, int w, int h, char* label) : Zn_Ext<Fl_Widget>(x, y, w, h, label) {
  widget_type(ZN_TYPE_CHOICE);
  // With this default, stepping does not run the chooser's own callback, only Enter does; a caller
  // that wants it on each step must add FL_WHEN_CHANGED.
  when(FL_WHEN_ENTER_KEY);
  box(FL_FLAT_BOX);
  color(kColour);
  labelcolor(kLabelColour);
  align(FL_ALIGN_LEFT);
  if (!right_arrow_pix) {
    right_arrow_pix = load("00_arrow_right.bmp");
    left_arrow_pix = load("00_arrow_left.bmp");
    right_arrow_pix_unfocus = load("00_arrow_right_light.bmp");
    left_arrow_pix_unfocus = load("00_arrow_left_light.bmp");
  }
}

Zn_Choice::~Zn_Choice() {
  // The images and items go first, while the list nodes can still be read. The text stays
  // untouched because it belongs to the caller.
  for (tagQDlist* n = items_; n; n = n->next) {
    Zn_Choice_Item* it = static_cast<Zn_Choice_Item*>(n->data);
    if (!it) continue;
    delete it->image;
    delete it->focused;
    delete it;
  }
  q_dlist_free_all(items_);
}

// The range test also keeps a negative n from becoming a huge unsigned position in the cast. On an
// empty chooser even 0 gives null.
Zn_Choice_Item* Zn_Choice::item_at(int n) const {
  if (n < 0 || n >= count_) return nullptr;
  return static_cast<Zn_Choice_Item*>(q_dlist_get_nth_data(items_, (uint32_t)n));
}

int Zn_Choice::add(char* text, Zn_Pixmap* image, Zn_Pixmap* focused, void (*cb)(Fl_Widget*, void*), void* arg) {
  if (!text && !image) return 0;
  // One more item would take count_ past 127, the top of a signed char, and make it negative,
  // which would break every range test here.
  if (count_ >= kMaxItems) {
    // the item is refused whole: the chooser would not own its images
    delete image;
    delete focused;
    return 0;
  }
  Zn_Choice_Item* it = new Zn_Choice_Item{text, image, focused, cb, arg};
  // Appending can change the head of the list, so the result must be stored back.
  items_ = q_dlist_append(items_, it);
  // The first item becomes current without running a callback; index_ is still 0 and so already
  // matches it.
  if (!current_) current_ = it;
  ++count_;
  return 0;
}

// The items get no callback of their own, so stepping falls through to the chooser's. A null text
// adds nothing and later items move up: "A", null, "B" puts "B" at index 1.
int Zn_Choice::add(char** texts, void (*cb)(Fl_Widget*, void*), void* arg, int n) {
  if (!texts) return 0;
  for (int i = 0; i < n; ++i) add(texts[i], nullptr, nullptr, nullptr, nullptr);
  callback(cb, arg);
  return 1;
}

// Without run nothing is redrawn either, so the caller must do that for a visible chooser. When n
// does not exist, the current item and index stay as they were.
int Zn_Choice::set_item_focus(int n, int run) {
  Zn_Choice_Item* it = item_at(n);
  if (!it) return 0;
  current_ = it;
  index_ = (signed char)n;
  if (!run) return 1;
  // An item's callback takes precedence and ignores the when() bits. The redraw follows the
  // callback, so the screen shows what the callback changed, and the callback must leave the
  // chooser alive.
  if (it->cb) it->cb(this, it->arg);
  else if (Zn_WidgetExt::when() & FL_WHEN_CHANGED) do_callback();
  redraw();
  return 1;
}

void Zn_Choice::set_next_item() {
  int i = index_ + 1 < count_ ? index_ + 1 : 0;
  set_item_focus(i, 1);
}

// From index 0 of three items this goes to 2. An empty chooser yields -1, which set_item_focus()
// refuses.
void Zn_Choice::set_prev_item() {
  int i = index_ > 0 ? index_ - 1 : count_ - 1;
  set_item_focus(i, 1);
}

// handle() has already moved index_; this brings current_ in line with it before the callback, so
// get_item() called from there returns the new item.
void Zn_Choice::after_step() {
  if (Zn_Choice_Item* it = item_at(index_)) {
    current_ = it;
    if (it->cb) it->cb(this, it->arg);
    else if (Zn_WidgetExt::when() & FL_WHEN_CHANGED) do_callback();
  }
  redraw();
}

void Zn_Choice::draw() {
  const int dx = Fl::box_dx(FL_DOWN_BOX), dy = Fl::box_dy(FL_DOWN_BOX);
  // The side column a is 8 pixels, or less in a very low chooser: with h() 30 and dy 2, ih is 26
  // and a is 8.
  const int ih = h() - 2 * dy, a = std::min(ih, 8), ty = y() + dy;
  const bool focused = Fl::focus() == this;
  (void)dx;
  // Background, arrows and bottom line are painted only on full damage; the item itself is painted
  // on each draw.
  if (damage() & FL_DAMAGE_ALL) {
    draw_box(box(), color());
    Zn_Pixmap* l = focused ? left_arrow_pix : left_arrow_pix_unfocus;
    Zn_Pixmap* r = focused ? right_arrow_pix : right_arrow_pix_unfocus;
    if (l) l->draw(x(), y() + h() - 20);
    if (r) r->draw(x() + w() - 8, y() + h() - 20);
    fl_draw_box(FL_FLAT_BOX, x() + 14, y() + h() - 1, w() - 28, 1, focused ? kFocusLine : kLine);
  }
  if (!current_) return;
  // An item with both picture and text shows only the picture. With the focus, the label colour
  // turns into the bar behind the text and the text becomes white.
  if (!current_->image) {
    if (focused) fl_draw_box(FL_FLAT_BOX, x() + 14, ty, w() - 28, ih, labelcolor());
    if (current_->text) {
      fl_font(labelfont(), 0);
      fl_color(focused ? (Fl_Color)FL_WHITE : labelcolor());
      zn_draw_text(current_->text, x() + a + 2, ty, w() - 2 * a, ih, (int)align());
    }
    return;
  }
  fl_draw_box(FL_FLAT_BOX, x() + a, ty, w() - 2 * a, ih, FL_WHITE);
  // The focused picture is optional; without it the normal one serves both states.
  Zn_Pixmap* img = (focused && current_->focused) ? current_->focused : current_->image;
  img->draw(x() + a, ty, w() - 2 * a, ih);
}

int Zn_Choice::handle(int event) {
  do_event_callback(event);
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
      return 1;
    // Arrows, line and item colours all depend on the focus, so either change needs a full redraw.
    case FL_FOCUS:
    case FL_UNFOCUS:
      redraw();
      return base_handle(event);
    case FL_KEYBOARD:
      break;
    default:
      return base_handle(event);
  }
  int key = Fl::event_key();
  bool back = key == (int)Q_KEY_LEFT || (volume_keys_ && (key == (int)Q_KEY_VOL_UP || key == (int)Q_KEY_UP));
  bool on = key == (int)Q_KEY_RIGHT || (volume_keys_ && (key == (int)Q_KEY_VOL_DOWN || key == (int)Q_KEY_DOWN));
  if (back) {
    // Stepping back from 0 wraps to the last item, 3 of 4. With no items the index stays 0, and
    // the key still counts as handled.
    index_ = (signed char)(index_ > 0 ? index_ - 1 : (count_ > 0 ? count_ - 1 : 0));
    after_step();
    return 1;
  }
  if (on) {
    index_ = (signed char)(index_ < count_ - 1 ? index_ + 1 : 0);
    after_step();
    return 1;
  }
  // Enter runs the chooser's own callback even when the current item has one; item callbacks
  // belong to stepping.
  if (key == (int)Q_KEY_ENTER && (Zn_WidgetExt::when() & FL_WHEN_ENTER_KEY)) {
    do_callback();
    return 1;
  }
  // Unless enabled, the Menu key is swallowed here so that it does not reach the base handling.
  if (key == (int)Q_KEY_MENU && !menu_key_) return 1;
  return base_handle(event);
}
