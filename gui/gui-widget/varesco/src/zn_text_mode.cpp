// The input-mode indicator and the symbol box of the text entry fields (see
// zn_text_mode.h).
#include "gui/gui-widget/varesco/src/zn_text_mode.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"

namespace {
// The place bottom_of_parent works out for a 320 by 240 parent at the origin: x 4, y 240 - 42 =
// 198, width 320 - 8 = 312. A panel made there starts where its resize() would put it.
constexpr int kStripX = 4, kStripY = 198, kStripW = 312, kStripH = 42;
constexpr int kNarrowBelow = 293;      // a strip narrower than this has the narrow look
// A dialog's panel is 292 - 10 = 282 wide, which is under kNarrowBelow, so it gets the narrow
// look; on a 320-pixel parent the width is 312 and the look is the full one.
constexpr int kDialogWidth = 292;      // a parent this wide is a dialog
constexpr Fl_Color kColour = 60, kNarrowColour = 61, kLabelColour = 68;
constexpr Fl_Color kBoxColour = 70, kBoxSelected = 73;
constexpr int kStrLabel = 19, kStrFirstBox = 667, kStrTel = 671;
const char kArrowImage[] = "/configs/images/gui/gui-widget/varesco/00_arrow_ime.bmp";

// The place of a panel at the bottom of its parent.
void bottom_of_parent(Fl_Widget* panel, int* X, int* Y, int* W, int* H) {
  int px = 0, py = 0, pw = 320, ph = 240;
  if (Fl_Group* p = panel->parent()) {
    pw = p->w();
    ph = p->h();
    // FLTK places children relative to their window, so a plain group's own position has to be
    // added, while a window's position must not be. Without any parent the 320 by 240 defaults
    // stand.
    if (p->type() < FL_WINDOW) {
      px = p->x();
      py = p->y();
    }
  }
  if (pw == kDialogWidth) {
    *X = px + 5, *Y = py + ph - 47, *W = pw - 10, *H = kStripH;
  } else {
    *X = px + 4, *Y = py + ph - 42, *W = pw - 8, *H = kStripH;
  }
}

// The panel's box and frame: one line along the top when narrow, else four
// nested lines open at the bottom.
void draw_panel(Fl_Widget* g, bool narrow) {
  int x = g->x(), y = g->y(), w = g->w(), h = g->h();
  fl_draw_box(FL_FLAT_BOX, x, y, w, h, g->color());
  if (narrow) {
    fl_color(kLabelColour);
    fl_xyline(x, y, x + w);
    return;
  }
  const Fl_Color colours[4] = {79, 69, 65, 65};
  // Each turn moves one pixel inward on the left, the top and the right, but the side lines run
  // down to y + h every time, which leaves the bottom open.
  for (int k = 0; k < 4; ++k) {
    fl_color(colours[k]);
    fl_yxline(x + k, y + h, y + k);
    fl_xyline(x + k, y + k, x + w - k);
    fl_yxline(x + w - k, y + k, y + h);
  }
}
}  // namespace

// ---------------------------------------------------------------- the indicator
const char* Zn_Text_Mode::modbox_strs[Zn_Text_Mode::modebox_max_mode] = {nullptr, nullptr, nullptr, nullptr};

Zn_Text_Mode::Zn_Text_Mode(int symbol_enable, char* label)
    : Zn_Group_Base(kStripX, kStripY, kStripW, kStripH, label), symbol_enable_(symbol_enable) {
  widget_type(ZN_TYPE_TEXT_MODE);
  box(FL_FLAT_BOX);
  color(kColour);
  label_box_ = new Zn_Box_Base(x() + 4, y() + 10, 139, 26, _q_strs_get(kStrLabel));
  label_box_->box(FL_FLAT_BOX);
  label_box_->labelcolor(kLabelColour);
  label_box_->color(kColour);
  for (int i = 0; i < modebox_max_mode; ++i) {
    modbox_strs[i] = _q_strs_get(kStrFirstBox + i);
    boxes_[i] = new Zn_Box_Base(x() + 143 + 31 * i, y() + 10, 26, 26, modbox_strs[i]);
    boxes_[i]->box(ZN_COLOR_BORDER_BOX);
    boxes_[i]->color(kBoxColour);
    boxes_[i]->labelcolor(7);
    boxes_[i]->labelfont(8);   // three letters fit the 26-pixel box
  }
  // The symbol box is hidden rather than left out, because set_index() and draw() may still index
  // boxes_[3].
  if (!symbol_enable_) boxes_[3]->hide();
  end();
}

// A panel deleted with its window is no longer the fields' shared one.
Zn_Text_Mode::~Zn_Text_Mode() {
  if (Zn_Text::text_mode_box == this) Zn_Text::text_mode_box = nullptr;
}

// Moves the highlight to box i, wrapping past the last mode: with four modes, 5 selects box 1. A
// negative remainder stays negative in C++, so -1 selects no box and just takes the highlight off
// the previous one.
void Zn_Text_Mode::set_index(int i) {
  prev_index_ = index_;
  index_ = i % modebox_max_mode;
  if (index_ >= 0 && index_ < modebox_max_mode) {
    boxes_[index_]->color(kBoxSelected);
    boxes_[index_]->redraw();
  }
  // Skipped when the same mode is set again, since this would wipe the highlight given just above.
  if (index_ != prev_index_ && prev_index_ >= 0 && prev_index_ < modebox_max_mode) {
    boxes_[prev_index_]->color(kBoxColour);
    boxes_[prev_index_]->redraw();
  }
}

void Zn_Text_Mode::resize() {
  int X, Y, W, H;
  bottom_of_parent(this, &X, &Y, &W, &H);
  resize(X, Y, W, H);
}

void Zn_Text_Mode::resize(int X, int Y, int W, int H) {
  if (X == x() && Y == y() && W == w() && H == h()) return;
  narrow_ = W < kNarrowBelow;
  color(narrow_ ? kNarrowColour : kColour);
  label_box_->color(narrow_ ? kNarrowColour : kColour);
  // Sets this widget's rectangle alone. The group's resize would also scale and move the children,
  // which are placed by hand below.
  Fl_Widget::resize(X, Y, W, H);
  int n = symbol_enable_ ? 4 : 3;
  // Packs the shown boxes to the right, the last one ending 19 pixels before the strip's edge. At
  // width 282 with four boxes the first starts at X + 282 - 138 = X + 144; with three it starts 31
  // pixels further right. The label takes the space that remains on the left.
  int first = X + W - (n * 31 + 14);
  for (int i = 0; i < n; ++i) boxes_[i]->resize(first + 31 * i, Y + 10, boxes_[i]->w(), boxes_[i]->h());
  label_box_->resize(X + 4, Y + 10, first - X - 4, 26);
  redraw();
}

void Zn_Text_Mode::draw() {
  // the number mode's box says whether it types a telephone number; else it
  // keeps its own text (string 669 where it is the third box, 670 in Korean,
  // where the hangul box comes first)
  int number_box = ZnFl::language() == 1 ? 3 : 2;
  boxes_[number_box]->label(_q_strs_get(telephone_ ? kStrTel : kStrFirstBox + number_box));
  // a child's own redraw leaves the strip as it is
  if (damage() & ~FL_DAMAGE_CHILD) draw_panel(this, narrow_);
  draw_children();
  group_draw_after();
}

int Zn_Text_Mode::handle(int event) {
  // The event callback only observes: its result is dropped and the group still gets the event.
  do_event_callback(event);
  return Zn_Group_Base::handle(event);
}

// ---------------------------------------------------------------- the symbol box
const char* const _sym_table[Zn_Text_Sym_Sel::kPages * Zn_Text_Sym_Sel::kButtons] = {
    "+", "-", "/", "*", "=", ".", ",", "!", "?", "_", ":", ";", "[", "]",
    "(", ")", "\"", "&", "@", "~", "\\", "`", "^", "%", "#", "$", "<", ">",
    "|", "'", "{", "}", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Picks a symbol button's look each time it is drawn, from where the focus is at that moment.
// Buttons without focus take the parent's colour, so they follow the panel between its normal and
// narrow colours.
void OwnerDrawHandler(Zn_Button* b) {
  if (Fl::focus() == b) {
    b->box(ZN_COLOR_BORDER_BOX);
    b->focus_color(kBoxSelected);
  } else {
    b->box(FL_FLAT_BOX);
    if (b->parent()) b->color(b->parent()->color());
  }
  b->default_draw();
}

// Passes a button press on to the symbol box's own callback, with the pressed button as the widget
// and the box's user data, the text field, as the argument. Each button carries its box as user
// data for this.
void _sym_btns_cb(Fl_Widget* button, void* box) {
  Zn_Text_Sym_Sel* s = static_cast<Zn_Text_Sym_Sel*>(box);
  if (!s) {
    q_assert_text("_this || sym_sel");
    return;
  }
  if (s->callback()) s->callback()(button, s->user_data());
}

Zn_Text_Sym_Sel::Zn_Text_Sym_Sel(char* label) : Zn_Group_Base(kStripX, kStripY, kStripW, kStripH, label) {
  box(FL_FLAT_BOX);
  color(kColour);
  // The arrow is no child of the group: draw() paints it and the destructor deletes it, while the
  // buttons are deleted by the group.
  arrow_ = new Zn_Pixmap(const_cast<char*>(kArrowImage));
  for (int i = 0; i < kButtons; ++i) {
    Zn_Button* b = new Zn_Button(x() + 28 + 18 * i, y() + 8, 18, 26, const_cast<char*>(_sym_table[i]));
    b->callback(_sym_btns_cb, this);
    b->align(FL_ALIGN_INSIDE);
    b->owner_drawer(OwnerDrawHandler);
    b->labelcolor(78);
    b->focus_labelcolor(7);
    buttons_[i] = b;
  }
  end();
}

Zn_Text_Sym_Sel::~Zn_Text_Sym_Sel() {
  if (Zn_Text::text_symbol_box == this) Zn_Text::text_symbol_box = nullptr;
  delete arrow_;
}

// Puts one page of _sym_table on the buttons. Places with a null entry lose their label and can't
// take the focus, so arrow keys pass them by.
void Zn_Text_Sym_Sel::set_sym_btns_label(int page) {
  bool move_focus = false;
  for (int i = 0; i < kButtons; ++i) {
    const char* t = _sym_table[page * kButtons + i];
    Zn_Button* b = buttons_[i];
    b->label(t);
    if (t) {
      b->set_visible_focus();
    } else {
      if (Fl::focus() == b) move_focus = true;
      b->clear_visible_focus();
    }
  }
  // The focused button has no symbol on the new page. Button 3 holds the last symbol of the short
  // page, and it gets the focus after the loop, when its label and focus flag are already set.
  if (move_focus) buttons_[3]->take_focus();
}

int Zn_Text_Sym_Sel::focused_button() const {
  for (int i = 0; i < kButtons; ++i)
    if (Fl::focus() == buttons_[i]) return i;
  return -1;
}

void Zn_Text_Sym_Sel::resize() {
  int X, Y, W, H;
  bottom_of_parent(this, &X, &Y, &W, &H);
  resize(X, Y, W, H);
}

void Zn_Text_Sym_Sel::resize(int X, int Y, int W, int H) {
  if (X == x() && Y == y() && W == w() && H == h()) return;
  narrow_ = W < kNarrowBelow;
  color(narrow_ ? kNarrowColour : kColour);
  Fl_Widget::resize(X, Y, W, H);
  // Keeps the row at a fixed distance from the right edge: at width 282 the first button starts at
  // X + 11, at 312 at X + 41.
  for (int i = 0; i < kButtons; ++i) buttons_[i]->resize(X + W - 271 + 18 * i, Y + 8, buttons_[i]->w(), buttons_[i]->h());
  redraw();
}

void Zn_Text_Sym_Sel::draw() {
  bool whole = damage() & ~FL_DAMAGE_CHILD;
  if (whole) draw_panel(this, narrow_);
  draw_children();
  Zn_Button* last = buttons_[kButtons - 1];
  // Drawn only when the panel was repainted, as a child's redraw leaves the arrow intact. Its
  // place comes from the last button, so it follows a resize.
  if (whole) arrow_->draw(last->x() + last->w() + 3, last->y() + 4);
  group_draw_after();
}

int Zn_Text_Sym_Sel::handle(int event) {
  do_event_callback(event);
  if (event != FL_KEYBOARD && event != FL_SHORTCUT) return Zn_Group_Base::handle(event);
  int key = Fl::event_key();
  // Swallows these keys while the box is in use. The test relies on the key codes from Q_KEY_L1 to
  // Q_KEY_R6 forming one range.
  if (key >= (int)Q_KEY_L1 && key <= (int)Q_KEY_R6) return 1;
  int f = focused_button();
  switch (key) {
    case Q_KEY_LEFT:
      // Only the ends of the row are handled here, to wrap round; moves between other buttons are
      // left to the group.
      if (f == 0) {
        buttons_[last_button()]->take_focus();
        return 1;
      }
      break;
    case Q_KEY_RIGHT:
      if (f == last_button()) {
        buttons_[0]->take_focus();
        return 1;
      }
      break;
    case Q_KEY_UP:
      // Adding kPages - 1 steps back without going negative: with three pages, page 0 gives (0 +
      // 2) % 3 = 2.
      page_ = (page_ + kPages - 1) % kPages;
      set_sym_btns_label(page_);
      redraw();
      return 1;
    case Q_KEY_DOWN:
      page_ = (page_ + 1) % kPages;
      set_sym_btns_label(page_);
      redraw();
      return 1;
    case Q_KEY_MENU:
      // The field takes the focus before the box hides, so that the focus isn't left on a button
      // that is going out of sight.
      if (Fl_Widget* field = static_cast<Fl_Widget*>(user_data())) field->take_focus();
      hide();
      return 1;
    case Q_KEY_ESCAPE:
      if (callback()) callback()(buttons_[0], user_data());
      return 1;
    default:
      break;
  }
  return Zn_Group_Base::handle(event);
}
