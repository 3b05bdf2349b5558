// The dialogs (see zn_app_dialog.h): showing under the top-dialog rules,
// the frames of a standard and of a menu dialog, the default key handling,
// closing with a selection reported once, the buttons and their layout, the
// message and radio-choice dialogs, and the built-in button pictures.
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {
// The title strip starts at row 1, so with 29 rows it ends at row 29, just above the rule
// draw_background() paints at row 30.
constexpr int kTitleH = 29;
// The base handler tests above the first value and the button dialog from the second, which gives
// the same range: 0xF911 to 0xFF39.
constexpr int kSoftKeyAbove = 0xF910, kSoftKeyFirst = 0xF911, kSoftKeyLast = 0xFF39;
// The pitch is a button's width plus a gap of 9 pixels (80 + 9 = 89).
constexpr int kButtonW = 80, kButtonH = 26, kButtonPitch = 89, kButtonY = 133;

// Relies on the four arrow key values being consecutive, with left the lowest and down the
// highest.
bool is_arrow(int key) { return key >= ZN_KEY_LEFT && key <= ZN_KEY_DOWN; }
// Keys that a dialog with buttons or without them leaves unconsumed, so that focus movement and
// the hook and speaker keys still work while it is up.
bool passes_on(int key) {
  return is_arrow(key) || key == ZN_KEY_SPEAKER || key == ZN_KEY_ON_HOOK || key == ZN_KEY_OFF_HOOK;
}

// Gives the focus to the first widget that takes it, also inside a group that
// does not take it itself (a scroll box hands its keys on to its text).
bool focus_first(Fl_Group* g) {
  // Children are asked in the order they were added, and each one before its own contents. A
  // hidden or inactive group is not searched.
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* c = g->child(i);
    if (c->take_focus()) return true;
    if (Fl_Group* inner = c->as_group())
      if (c->visible() && c->active() && focus_first(inner)) return true;
  }
  // On false, show_dialog() gives the focus to the dialog window itself.
  return false;
}

// The dialogs the window manager lists, as dialogs of this file.
Zn_App_Dialog_Base* as_dialog(Fl_Window* w) { return w ? dynamic_cast<Zn_App_Dialog_Base*>(w) : nullptr; }

// Lets show_dialog() be called again for a dialog that was registered but held back, without
// entering it in the list twice.
bool listed(Fl_Window* w) {
  const std::vector<Fl_Window*>& l = Zn_Wmanager::get_dialog_list();
  return std::find(l.begin(), l.end(), w) != l.end();
}

// The built-in pictures: level 0 with a one-pixel frame of level 15 from
// (2, 2) to (66, 22); the unfocused one is filled from (4, 4) to (64, 20).
constexpr int kImgW = 69, kImgH = 25;
struct ButtonPictures {
  uint8_t focus[kImgW * kImgH];
  uint8_t unfocus[kImgW * kImgH];
  ButtonPictures() {
    for (int y = 0; y < kImgH; ++y)
      for (int x = 0; x < kImgW; ++x) {
        // In row 10, x = 2 is frame (15 in both pictures), x = 3 is the gap (0 in both), and x = 4
        // is 0 in the focused picture but 15 in the unfocused one.
        bool frame = (x >= 2 && x <= 66 && (y == 2 || y == 22)) || (y >= 2 && y <= 22 && (x == 2 || x == 66));
        bool fill = x >= 4 && x <= 64 && y >= 4 && y <= 20;
        focus[y * kImgW + x] = frame ? 15 : 0;
        unfocus[y * kImgW + x] = frame || fill ? 15 : 0;
      }
  }
};
// The static local is built on the first call, so the bitmaps below get finished pixels whatever
// the order of start-up. The pointers they keep stay valid until the program ends.
const ButtonPictures& pictures() {
  static const ButtonPictures p;
  return p;
}
}  // namespace

const _QBitmap16 qbmp_dialog_focus_btn_img = {kImgW, kImgH, pictures().focus};
const _QBitmap16 qbmp_dialog_unfocus_btn_img = {kImgW, kImgH, pictures().unfocus};

// Splits one value in two: the low eight bits go to FLTK, the toolkit's own bits to the widget's
// extension. For a widget without an extension the toolkit bits are dropped.
void zn_set_align(Fl_Widget* w, int align) {
  w->align((Fl_Align)(align & 0xFF));
  if (Zn_WidgetExt* e = zn_ext(w)) e->zn_align(align & (ZN_ALIGN_WRAP_SPACE | ZN_ALIGN_WIDE_PITCH));
}

// An FLTK widget joins the group that is open when it is constructed, so the group is closed here
// first. It works because this base stands first in the class's base list. The caller's group is
// not reopened here.
Zn_Dialog_Top_Level::Zn_Dialog_Top_Level() { Fl_Group::current(nullptr); }

// ---------------------------------------------------------------- base
Zn_App_Dialog_Base::Zn_App_Dialog_Base(int x, int y, int w, int h, char* title) : Zn_Window_Base(x, y, w, h) {
  // Taken when the dialog is made, not when it is shown: this is the window that show_dialog()
  // deactivates and restore_app() brings back.
  app_window_ = Zn_Wmanager::get_current_window();
  if (!app_window_) q_assert_text("app_window_");
  Zn_GroupExt::add_window_callback(default_callback, this);
  // Zn_App_Dialog replaces this callback in its own constructor, so that such a close also reports
  // a selection.
  destroy_callback(auto_destroy_cb);
  if (title) {
    title_ = new Zn_Title_Label(1, 1, w - 2, kTitleH, title);
    title_->type(0);
    title_->popup(1);
    title_->align(FL_ALIGN_CENTER);
    color(61);
    box(FL_FLAT_BOX);
  }
}

Zn_App_Dialog_Base::~Zn_App_Dialog_Base() {
  Zn_Wmanager::remove_dialog(this);
  // the focus goes back where it was before the dialog took it
  Fl_Widget* f = Fl::focus();
  // The focus is moved only if it is still inside the dialog. The tracker tells whether the
  // earlier widget has been deleted meanwhile; in that case the focus becomes null, which
  // destroy() looks for.
  if (f && (f == this || contains(f))) {
    Fl_Widget* back = old_focus_ && !old_focus_->deleted() ? old_focus_->widget() : nullptr;
    Fl::focus(back);
  }
  delete old_focus_;
  // By now the parts of the derived classes are already destroyed, so the callback may use the
  // widget as a base dialog but not as its derived type.
  if (destructor_cb_) destructor_cb_(this);
}

// The pointer must have been made from an Fl_Window pointer: the dialog has several bases, and the
// address of another one could differ.
void Zn_App_Dialog_Base::auto_destroy_cb(void* window) {
  if (Zn_App_Dialog_Base* d = as_dialog(static_cast<Fl_Window*>(window))) d->destroy();
}

// A lower number means more important. With a priority of 4 here, a top dialog of 4 or 5 is
// deleted, while one of 2 is brought to the front and makes the result 1, which stops
// show_dialog() from showing this one.
int Zn_App_Dialog_Base::settle_top_dialogs() {
  int result = 0;
  bool again = true;
  while (again) {
    again = false;
    std::vector<Fl_Window*> tops = Zn_Wmanager::get_top_dialog_list();
    for (Fl_Window* w : tops) {
      Zn_Wm_Dialog* d = dynamic_cast<Zn_Wm_Dialog*>(w);
      // This dialog may be in the list itself, because show_dialog() registers it before calling
      // here.
      if (w == this || !d || !d->top_enable()) continue;
      if (d->top_priority() >= top_priority_) {
        // as important or less: it makes way
        Zn_Wmanager::remove_dialog(w);
        // The deletion can change the set of top dialogs, leaving stale pointers in the copied
        // list, so the scan starts again with a fresh copy.
        delete w;
        again = true;
        break;
      }
      // more important: it stays in front
      w->hide();
      w->show();
      result = 1;
    }
  }
  if (top_enable_) Zn_Wmanager::remove_dialog_all(0);
  return result;
}

// Registers the dialog, settles it against the top dialogs, then takes over from the application
// window. When it is held back it stays registered but unshown, and a later call tries again.
int Zn_App_Dialog_Base::show_dialog() {
  if (registered_) {
    Zn_Window_Base::show();
    return 1;
  }
  if (!listed(this)) Zn_Wmanager::add_dialog(this);
  int held = settle_top_dialogs();
  if (held) return held;
  // The focus of the application window is saved before that window is deactivated, since FLTK
  // takes the focus away from a deactivated window.
  if (Zn_Wmanager* root = Zn_Wmanager::root())
    if (app_window_ && app_window_ != this && root->find_window_info(app_window_)) root->save_focus(app_window_);
  // Read before the deactivation below, which can clear the focus. The tracker covers the case
  // that the widget is deleted on the way.
  Fl_Widget* before = Fl::focus();
  bool mine = before && (before == this || contains(before));
  Fl_Widget_Tracker kept(before);
  if (app_window_ == this) activate();
  else if (app_window_) app_window_->deactivate();
  Zn_Window_Base::show();
  registered_ = 1;   // giving the focus shows the window again: it is a plain show now
  if (mine) {
    // the focus given inside the dialog before it was shown stays there
    if (!kept.deleted() && Fl::focus() != before) Fl::focus(before);
  } else {
    // the window shown takes the keys: its first child that takes the focus, or itself
    delete old_focus_;
    // Kept for the destructor, which returns the focus to this widget if it still exists.
    old_focus_ = before && !kept.deleted() ? new Fl_Widget_Tracker(before) : nullptr;
    if (!focus_first(this)) Fl::focus(this);
  }
  // drawn whole once it stands: the window system's first exposure covers
  // only what it mapped first
  redraw();
  zn_wm_wake_display();
  return 1;
}

// Drops the result; a caller that must know whether the dialog was held back calls show_dialog()
// itself.
void Zn_App_Dialog_Base::show() { show_dialog(); }

void Zn_App_Dialog_Base::hide() { Zn_Window_Base::hide(); }

void Zn_App_Dialog_Base::resize(int x, int y, int w, int h) {
  Zn_Window_Base::resize(x, y, w, h);
  if (title_) title_->resize(1, 1, w - 2, kTitleH);
}

// The dialog must have been allocated with new. After the delete only FLTK's own state is used,
// and callers must not touch the dialog again.
void Zn_App_Dialog_Base::destroy() {
  app_window_ = nullptr;
  Zn_Wmanager::remove_dialog(this);
  delete this;
  Fl_Window* first = Fl::first_window();
  if (!first) {
    q_assert_text("parent");
    return;
  }
  // Undoes the deactivation done when the dialog was shown, for whichever window FLTK now lists
  // first.
  first->activate();
  // the keys go back to the window below when the dialog had them
  if (!Fl::focus()) first->take_focus();
}

// Unlike destroy(), this brings back the window remembered at construction, not the one FLTK lists
// first. Without such a window it does nothing and the dialog stays alive.
void Zn_App_Dialog_Base::restore_app() {
  if (!app_window_) return;
  // Copied to a local so that the window is still at hand independently of the dialog's members.
  Fl_Window* app = app_window_;
  app->activate();
  app->show();
  Zn_Wmanager::remove_dialog(this);
  delete this;
}

// Keeps the window manager's current window inactive whenever the dialog gains the focus, is
// activated or is shown; the event then takes its normal course.
int Zn_App_Dialog_Base::handle(int event) {
  if (event == FL_FOCUS || event == FL_ACTIVATE || event == FL_SHOW) {
    Fl_Window* cur = Zn_Wmanager::get_current_window();
    if (cur && cur != this && cur->active()) cur->deactivate();
  }
  return Zn_Window_Base::handle(event);
}

int Zn_App_Dialog_Base::default_callback(Fl_Widget*, void* self) {
  auto* d = static_cast<Zn_App_Dialog_Base*>(self);
  if (!d->key_enabled_) return 1;
  // A virtual call, so a derived dialog's key rules apply through this one static hook.
  return d->default_callback_int();
}

// The return value says whether a hook is installed, and its answer comes back in result. An
// answer of 0 is therefore final too: the default handling is skipped.
int Zn_App_Dialog_Base::own_hook(int& result) {
  if (!own_cb_) return 0;
  result = own_cb_(this, own_arg_);
  return 1;
}

// The order matters: keys in a state other than normal and soft keys are consumed before the
// dialog's own hook is asked, so the hook never sees them here.
int Zn_App_Dialog_Base::default_callback_int() {
  int key = Fl::event_key();
  if (ZnFl::event_key_status() != 0) return 1;
  if (key > kSoftKeyAbove && key <= kSoftKeyLast) return 1;
  int r = 0;
  if (own_hook(r)) return r;
  // In ASCII this range runs from 0x23 to 0x39, so it takes in the star key as well as the digits
  // and the hash key.
  if (key >= '#' && key <= '9') return 1;
  if (key == ZN_KEY_ENTER || key == ZN_KEY_ESCAPE) {
    // The dialog is deleted by this call, so the constant is returned without touching any member.
    destroy();
    return 1;
  }
  return 0;
}

void Zn_App_Dialog_Base::draw_background() {
  int W = w(), H = h();
  if (dialog_type_ != 1) {
    // The body starts at row 33, below the rules at rows 30 to 32, and is inset by 5 pixels: the
    // outer line plus the 4-pixel side bars.
    fl_draw_box(FL_FLAT_BOX, 5, 33, W - 10, H - 34, color());
    fl_color(FL_WHITE);
    fl_rect(0, 0, W, H);
    fl_color(66);
    fl_rect(5, 30, W - 10, 2);
    fl_color(65);
    fl_xyline(5, 32, W - 5);
    fl_color(68);
    fl_rectf(1, 29, 4, H - 31);
    fl_rectf(W - 5, 29, 4, H - 31);
    // Covers rows H - 5 to H - 2, the last four rows of the body, so it has to be painted after
    // the body.
    fl_rectf(1, H - 5, W - 2, 4);
    return;
  }
  fl_draw_box(FL_FLAT_BOX, 0, 0, W, H, 60);
  fl_color(79);
  // The path runs up the left side, along the top and down the right. It starts at row H, one past
  // the last row, so the frame has no bottom line.
  fl_yxline(0, H, 0, W - 1, H);
  fl_color(69);
  fl_yxline(1, H, 1, W - 2);
  fl_color(78);
  fl_yxline(W - 2, 0, H);
  fl_color(65);
  fl_yxline(2, H, 2, W - 3, H);
  fl_yxline(3, H, 3, W - 4, H);
  fl_yxline(4, H, 4, W - 4);
}

void Zn_App_Dialog_Base::draw() {
  DimmedDrawer dimmer(this);
  if (dimmer.stop()) return;
  // An exact comparison: the short way is taken only when child damage is the sole reason. Any
  // other bit repaints the background, after which every child and outside label must be drawn
  // again.
  if (damage() == FL_DAMAGE_CHILD) {
    for (int i = 0; i < children(); ++i) update_child(*child(i));
  } else {
    draw_background();
    for (int i = 0; i < children(); ++i) {
      draw_child(*child(i));
      draw_outside_label(*child(i));
    }
  }
  group_draw_after();
}

// ---------------------------------------------------------------- message dialog
Zn_App_Dialog_Msg::Zn_App_Dialog_Msg(DialogMsgType type, char* title, char* message)
    : Zn_App_Dialog_Base(14, 48, 292, 138, title), type_(type) {
  if (message) {
    auto* b = new Zn_Box_Base(0, 0, 292, 138);
    // The text is copied, so the caller may free or reuse its buffer afterwards.
    b->copy_label(message);
    zn_set_align(b, ZN_ALIGN_WRAP_SPACE);
    msg_box_ = b;
  }
  // The default for the buttons: close without reporting anything. A callback set later replaces
  // it and so has to close the dialog itself.
  auto destroy_cb = [](Fl_Widget* w, void*) {
    if (Zn_App_Dialog_Base* d = as_dialog(w->window())) d->destroy();
  };
  switch (type) {
    case DIALOG_MSG_PLAIN:
    case DIALOG_MSG_PLAIN2: break;
    case DIALOG_MSG_TALL:
    case DIALOG_MSG_TALL2: resize(14, 48, 292, 172); break;
    case DIALOG_MSG_MENU:
    case DIALOG_MSG_OK: {
      // Centred at the bottom: in a 292 x 138 dialog this gives x = 124 and y = 107.
      small_ = new Zn_Button((w() - 43) / 2, h() - 31, 43, 21, (char*)(type == DIALOG_MSG_MENU ? "menu" : "Ok"));
      small_->align(FL_ALIGN_CENTER);
      small_->callback(destroy_cb);
      // Given before the dialog is shown; show_dialog() then keeps the focus here instead of
      // looking for the first child that takes it.
      small_->take_focus();
      break;
    }
    case DIALOG_MSG_OK_CANCEL: {
      // The buttons end at 107 + 31 = 138, the full height of the plain dialog, so this type needs
      // the taller one.
      resize(14, 48, 292, 172);
      const int strings[2] = {9, 10};
      const int xs[2] = {44, 132};
      Zn_Button* made[2];
      for (int i = 0; i < 2; ++i) {
        made[i] = new Zn_Button(xs[i], 107, 64, 31, const_cast<char*>(_q_strs_get(strings[i])));
        auto* focused = new Zn_Pixmap(&qbmp_dialog_focus_btn_img);
        auto* unfocused = new Zn_Pixmap(&qbmp_dialog_unfocus_btn_img);
        made[i]->add_pixmaps(0, 0, 64, 31, unfocused, focused);
        made[i]->focus_labelcolor(FL_BLACK);
        made[i]->align(FL_ALIGN_CENTER);
        made[i]->callback(destroy_cb);
      }
      ok_ = made[0];
      cancel_ = made[1];
      break;
    }
    default: q_assert_text("0"); break;
  }
}

// Only the two-button type has this button; for the other types the call does nothing.
void Zn_App_Dialog_Msg::add_ok_callback(Fl_Callback* cb, void* arg) {
  if (ok_) ok_->callback(cb, arg);
}
void Zn_App_Dialog_Msg::add_cancel_callback(Fl_Callback* cb, void* arg) {
  if (cancel_) cancel_->callback(cb, arg);
}
void Zn_App_Dialog_Msg::add_menu_callback(Fl_Callback* cb, void* arg) {
  // The type is tested too because the single Ok button is also held in small_, and its callback
  // is not to be replaced from here.
  if (type_ == DIALOG_MSG_MENU && small_) small_->callback(cb, arg);
}

// ---------------------------------------------------------------- text input
namespace {
constexpr int kInputCaption = 643, kInputSecond = 644;
// A stock FLTK label is kept as a pointer, so the formatted text must outlive the constructor.
// Longer text is cut at 127 characters.
char g_input_caption[128];   // the first caption of every two-field input dialog
}  // namespace

Zn_App_Dialog_Input::Zn_App_Dialog_Input(DialogInputType type, char* title, char* caption)
    : Zn_App_Dialog_Base(14, 48, 292, 172, title), type_(type) {
  switch (type) {
    case DIALOG_INPUT_ONE:
      // A caption pushes the text field down from y = 70 to y = 105 to make room for itself.
      if (caption) {
        string_box1_ = new Zn_Box_Base(5, 70, 282, 20, caption);
        textbox1_ = new Zn_Text(55, 105, 181, 25);
      } else {
        textbox1_ = new Zn_Text(55, 70, 181, 25);
      }
      textbox1_->set_style(ZN_TEXT_STYLE_SCROLL);
      break;
    case DIALOG_INPUT_TWO: {
      const char* first = _q_strs_get(kInputCaption);
      std::snprintf(g_input_caption, sizeof g_input_caption, "%s %s", first ? first : "", "(1~5)");
      string_box1_ = new Zn_Box_Base(19, 12, 150, 18, g_input_caption);
      string_box2_ = new Zn_Box_Base(19, 72, 80, 18, _q_strs_get(kInputSecond));
      textbox1_ = new Zn_Text(19, 31, 45, 31);
      // One byte in number mode limits the first field to a single digit.
      textbox1_->set_maxbytes(1);
      textbox1_->set_mode(ZN_MODE_NUMBER);
      textbox1_->set_mode_window_enable(0);
      textbox2_ = new Zn_Text(19, 91, 186, 31);
      // Has to follow the creation of the first text field, because the mode box is placed through
      // it.
      mode_window_enable(1);
      break;
    }
    default: q_assert_text("0"); break;
  }
}

void Zn_App_Dialog_Input::add_textbox1_callback(Fl_Callback* cb, void* arg) {
  if (!cb) q_assert_text("cb");
  if (textbox1_) textbox1_->callback(cb, arg);
}

void Zn_App_Dialog_Input::add_textbox2_callback(Fl_Callback* cb, void* arg) {
  if (!cb) q_assert_text("cb");
  if (textbox2_) textbox2_->callback(cb, arg);
}

void Zn_App_Dialog_Input::mode_window_enable(int on) {
  mode_window_ = on;
  if (!textbox1_) return;
  if (on) {
    // A strip 30 pixels high across the full width, 2 pixels above the bottom edge: y = 140 in a
    // dialog 172 high.
    textbox1_->resize_modebox(0, h() - 32, w(), 30);
  } else {
    textbox1_->set_font(13);
    textbox1_->resize(textbox1_->x(), textbox1_->y() - 5, 200, 40);
  }
}

// ---------------------------------------------------------------- value choice
Zn_App_Dialog_Choice::Zn_App_Dialog_Choice(DialogChoiceType type, char* title, int)
    : Zn_App_Dialog_Base(46, 66, 229, 134, title), type_(type) {
  choice_ = new Zn_Choice(15, 60, 205, 40);
  choice_->align(FL_ALIGN_INSIDE);
  choice_->set_callback_enable(1);
  // The large form grows by 7 pixels on the left and on the right (46 to 39, 229 to 243), so it
  // keeps its horizontal centre.
  if (type == DIALOG_CHOICE_LARGE) resize(39, 59, 243, 161);
  else if (type != DIALOG_CHOICE_SMALL) q_assert_text("0");
}

// The callback is set on the choice and handed over with the items too. Without items only the
// callback, its condition and the focus are set. The focus comes last so that the index refers to
// the new items.
int Zn_App_Dialog_Choice::add_items(char** items, Fl_Callback* cb, int n, int when, void* arg, int focus) {
  choice_->callback(cb, arg);
  choice_->Zn_WidgetExt::when((uint16_t)when);
  if (items && n > 0) choice_->add(items, cb, arg, n);
  choice_->set_item_focus(focus, 0);
  return 1;
}

void Zn_App_Dialog_Choice::add_callback(Fl_Callback* cb, void* arg) { choice_->callback(cb, arg); }

void Zn_App_Dialog_Choice::set_item_focus(int i) {
  choice_->set_item_focus(i, 0);
  choice_->redraw();
}

void Zn_App_Dialog_Choice::set_focus_enable(int on) { choice_->set_callback_enable(on); }

// ---------------------------------------------------------------- radio choice
Zn_App_Dialog_RadioChoice::Zn_App_Dialog_RadioChoice(char* title, int list)
    : Zn_App_Dialog_Base(14, 48, 292, 172, title), list_(list) {
  if (list) {
    scroll_ = new Zn_Scroll(5, 33, 282, 128);
    scroll_->color(61);
    // Closes the scroll box as the open group, so that widgets made next do not land inside it by
    // accident.
    scroll_->end();
  }
}

// Frees only the array of pointers; the buttons are children of the dialog or its scroll box and
// are deleted with that group.
Zn_App_Dialog_RadioChoice::~Zn_App_Dialog_RadioChoice() { delete[] radio_; }

// Replaces the whole set: the old buttons are deleted first, and with no labels or a count of 0
// the dialog is left empty.
void Zn_App_Dialog_RadioChoice::add_items(char** labels, int n, int focus) {
  if (radio_) {
    for (int i = 0; i < nCount_; ++i) {
      if (radio_[i]->parent()) radio_[i]->parent()->remove(radio_[i]);
      delete radio_[i];
    }
    delete[] radio_;
    radio_ = nullptr;
    nCount_ = 0;
  }
  if (!labels || n <= 0) return;
  radio_ = new Zn_Check_Button*[(size_t)n];
  Fl_Group* into = scroll_ ? static_cast<Fl_Group*>(scroll_) : this;
  Fl_Group* was = Fl_Group::current();
  into->begin();
  for (int i = 0; i < n; ++i) {
    // Rows are 30 pixels apart: y = 40, 70, 100 and so on, in the scroll box or straight in the
    // dialog.
    radio_[i] = new Zn_Check_Button(9, 40 + 30 * i, 272, 27, labels[i]);
    radio_[i]->type(ZN_RADIO_BUTTON);
    radio_[i]->color(color());
  }
  into->end();
  Fl_Group::current(was);
  nCount_ = n;
  // An index outside the list, such as -1, means that no button gets the focus.
  if (focus < 0 || focus >= n) return;
  if (scroll_) scroll_->default_focus_child(focus);
  else radio_[focus]->take_focus();
}

// Reaches only the buttons that exist now, so it must be called after add_items() and again after
// each later add_items(). The callback receives the button's index as its argument.
void Zn_App_Dialog_RadioChoice::add_callback(Fl_Callback* cb, int when) {
  for (int i = 0; i < nCount_; ++i) {
    radio_[i]->callback(cb, reinterpret_cast<void*>((intptr_t)i));
    radio_[i]->Zn_WidgetExt::when((uint16_t)when);
  }
}

void Zn_App_Dialog_RadioChoice::set_item_focus(int i) {
  if (i < 0 || i >= nCount_) {
    q_assert_text("nCount_ > index");
    return;
  }
  if (scroll_) scroll_->scroll_to_index(i);
  else radio_[i]->take_focus();
}

// ---------------------------------------------------------------- dialog with buttons
Zn_App_Dialog::Zn_App_Dialog(char* title, int x, int y, int w, int h) : Zn_App_Dialog_Base(x, y, w, h, title) {
  // Replaces the callback set by the base constructor, so a close through it reports -1.
  destroy_callback(auto_destroyed);
}

Zn_App_Dialog::~Zn_App_Dialog() {
  // Reports -1 for a dialog deleted without btn_callback(), if this was asked for. The flags are
  // set before the call so that the report is made once. The callback gets the dialog here, but
  // null from btn_callback().
  if (exec_destroy_cb_ && !callback_called_) {
    exec_destroy_cb_ = 0;
    callback_called_ = 1;
    if (sel_callback_) sel_callback_(this, reinterpret_cast<void*>((intptr_t)-1));
    else if (sel_callback2_) sel_callback2_(this, -1, sel_arg_);
  }
}

// The index travels inside the pointer argument. The widget itself is deleted along with the
// dialog, so the caller must not use it after this returns.
void Zn_App_Dialog::button_callback(Fl_Widget* w, void* index) {
  auto* d = w ? dynamic_cast<Zn_App_Dialog*>(w->window()) : nullptr;
  if (d) d->btn_callback((int)(intptr_t)index);
}

void Zn_App_Dialog::btn_callback(int index) {
  // The callbacks and the argument are copied because destroy() deletes the object that holds
  // them.
  Zn_Sel_Callback cb = sel_callback_;
  Zn_Sel_Callback2 cb2 = sel_callback2_;
  void* arg = sel_arg_;
  // Set before destroy(), otherwise the destructor could report a second time.
  callback_called_ = 1;
  destroy();
  // Called after the dialog is gone and the window below is active again, so the callback can open
  // another dialog. The first form wins if both are set.
  if (cb) cb(nullptr, reinterpret_cast<void*>((intptr_t)index));
  else if (cb2) cb2(nullptr, index, arg);
}

void Zn_App_Dialog::auto_destroyed(void* window) {
  if (auto* d = dynamic_cast<Zn_App_Dialog*>(static_cast<Fl_Window*>(window))) d->btn_callback(-1);
}

void Zn_App_Dialog::add_callback(Zn_Sel_Callback cb) {
  // The two callback forms exclude each other; one dialog is meant to have one of them.
  if (sel_callback2_) q_assert_text("this && sel_callback2 == NULL");
  sel_callback_ = cb;
}

void Zn_App_Dialog::add_callback(Zn_Sel_Callback2 cb, void* arg) {
  if (sel_callback_) q_assert_text("this && sel_callback == NULL");
  sel_callback2_ = cb;
  sel_arg_ = arg;
}

void Zn_App_Dialog::insert_button(int max, char** names, int init_val, Zn_Sel_Callback cb) {
  // Meant to be called once per dialog, with at least one name; a second call adds nothing.
  if (!(max > 0 && btn_[0] == nullptr)) q_assert_text("max > 0 && btn_[0] == NULL");
  if (max > kMaxButtons) max = kMaxButtons;   // the button slots hold three
  if (max <= 0 || btn_[0]) return;
  max_btn_ = max;
  if (!(init_val >= 0 && init_val < max_btn_)) q_assert_text("init_val >= 0 && init_val < max_btn_");
  // The last button has no gap after it, hence the 9. Two buttons take 169 pixels, so in a dialog
  // 292 wide they start at x = 61 and x = 150.
  int row = kButtonPitch * max - 9;
  int start_x = (w() - row) / 2;
  if (!(max_btn_ <= 2 && start_x > 0)) q_assert_text("max_btn_ <= 2 && start_x > 0");
  Fl_Group* was = Fl_Group::current();
  begin();
  auto* line = new Zn_Box_Base(16, 123, 261, 1);
  line->box(FL_FLAT_BOX);
  line->color(65);
  for (int i = 0; i < max; ++i) {
    char* name = names ? names[i] : nullptr;
    if (!name) q_assert_text("btn_name[i]");
    auto* b = new Zn_Button(start_x + kButtonPitch * i, kButtonY, kButtonW, kButtonH, name);
    b->box(ZN_COLOR_BORDER_BOX);
    b->color(70);
    b->focus_color(73);
    b->labelcolor(FL_WHITE);
    b->focus_labelcolor(FL_WHITE);
    b->align(FL_ALIGN_CENTER);
    b->callback(button_callback, reinterpret_cast<void*>((intptr_t)i));
    btn_[i] = b;
  }
  // Puts back the group that was open before, so the caller's next widgets do not end up in this
  // dialog.
  Fl_Group::current(was);
  if (init_val >= 0 && init_val < max) btn_[init_val]->take_focus();
  // Replaces a callback given earlier in the same form, even when cb is null.
  sel_callback_ = cb;
}

// Only notes the widget for resize_inbox(); it does not make it a child. Slots fill from the
// front, and -1 means all three are taken.
int Zn_App_Dialog::add_resized_child(Fl_Widget* w) {
  for (Fl_Widget*& slot : inbox_)
    if (!slot) {
      slot = w;
      return 0;
    }
  q_assert_text("0");
  return -1;
}

void Zn_App_Dialog::get_client_rect(int& x, int& y, int& w, int& h) {
  x = 1;
  y = title() ? title()->h() : 1;
  w = this->w() - 2;
  // Leaves out the title, the button height if there are buttons, and 10 pixels of margin: 172 -
  // 29 - 0 - 10 = 133 for a titled dialog without buttons.
  h = this->h() - y - (btn_[0] ? btn_[0]->h() : 0) - 10;
}

void Zn_App_Dialog::resize_inbox(int top, int bottom) {
  for (Fl_Widget* c : inbox_) {
    // Slots are filled without gaps, so the first empty one ends the list.
    if (!c) break;
    // Both edges are included, hence the + 1; the widget keeps its x and width.
    c->resize(c->x(), top, c->w(), bottom - top + 1);
  }
}

void Zn_App_Dialog::resize(int X, int Y, int W, int H) {
  // the window system's echo of the dialog's size, or its move of a dialog
  // that reaches past the screen, changes nothing: the dialog stays where it
  // was laid out
  if (W == w() && H == h()) {
    if (X == x() && Y == y()) Zn_App_Dialog_Base::resize(X, Y, W, H);
    return;
  }
  q_assert_text("0");
  if (max_btn_ > 0) {
    int slot = w() / max_btn_;
    for (int i = 0; i < max_btn_; ++i)
      if (btn_[i]) btn_[i]->resize(slot * i + (slot - kButtonW) / 2, h() - 36, kButtonW, kButtonH);
  }
  resize_inbox(title() ? title()->h() : 0, max_btn_ > 0 ? h() - 37 : h());
}

int Zn_App_Dialog::default_callback_int() {
  int key = Fl::event_key();
  int state = ZnFl::event_key_status();
  // Long and continuous presses are consumed first, so holding a key down does not close the
  // dialog.
  if (state == 3 || state == 4) return 1;
  if (key >= kSoftKeyFirst && key <= kSoftKeyLast) return 1;
  int r = 0;
  if (own_hook(r)) return r;
  if (key >= '#' && key <= '9') return 1;
  // Without buttons, any key that gets this far and is not passed on closes the dialog with -1,
  // not just Enter or Escape.
  if (max_btn_ == 0) {
    exec_destroy_cb_ = key == ZN_KEY_ENTER || key == ZN_KEY_ESCAPE;
    if (passes_on(key)) return 0;
    btn_callback(-1);
    return 1;
  }
  if (passes_on(key)) return 0;
  if (key == ZN_KEY_ENTER || key == ZN_KEY_ESCAPE || key == ZN_KEY_CALL_END) {
    // Set before the dialog closes, so that its destructor would still report -1 if btn_callback()
    // had not run.
    if (key != ZN_KEY_CALL_END) exec_destroy_cb_ = 1;
    if (state == 0) btn_callback(-1);
  }
  return 1;
}

int Zn_App_Dialog::handle(int event) {
  if (event == FL_KEYBOARD && get_dialog_type() == 1) {
    int key = Fl::event_key();
    // Digits pick a child by position: '1' gives 0, '9' gives 8 and '0' gives 9. Other keys give
    // -1 and take the normal way.
    int index = key >= '1' && key <= '9' ? key - '1' : key == '0' ? 9 : -1;
    if (index >= 0 && index < children()) {
      Fl_Widget* c = child(index);
      // The type tag is checked before the cast; a child of another kind, or a row not tied to the
      // number keys, leaves the key to the base handler.
      auto* row = zn_widget_type(c) == ZN_TYPE_DOUBLE_BUTTON ? dynamic_cast<Zn_Double_Button*>(c) : nullptr;
      if (row && row->num_key_connect()) {
        // The row's callback may close and delete the dialog, so the function returns at once
        // without touching any member.
        row->do_callback();
        return 1;
      }
    }
  }
  return Zn_App_Dialog_Base::handle(event);
}
