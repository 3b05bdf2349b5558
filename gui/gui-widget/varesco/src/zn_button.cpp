// The telephone's buttons (see zn_button.h): the default look with its
// images, the frame animation on the toolkit's timeouts, the push, toggle and
// radio rules, Enter, Left/Right selection and the Menu key; the check button
// with its four shared marks.
#include "gui/gui-widget/varesco/src/zn_button.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

namespace {
constexpr int kToggle = ZN_TOGGLE_BUTTON, kRadio = ZN_RADIO_BUTTON, kHidden = ZN_HIDDEN_BUTTON;
constexpr int kMenuKey = 0xF807;

// Null until the first check button is built, then shared by every check button. They stay outside
// images_, so no button's destructor deletes them.
Zn_Pixmap* g_pImgRadioOn = nullptr;
Zn_Pixmap* g_pImgRadioOff = nullptr;
Zn_Pixmap* g_pImgCheckOn = nullptr;
Zn_Pixmap* g_pImgCheckOff = nullptr;
}  // namespace

Zn_Button::Zn_Button(int x, int y, int w, int h, char* label) : Zn_Ext<Fl_Widget>(x, y, w, h, label) {
  widget_type(ZN_TYPE_BUTTON);
  box(FL_FLAT_BOX);
  set_flag(SHORTCUT_LABEL);
  color(60);
  labelcolor(59);
  align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  label_user_x(8);
}

Zn_Button::~Zn_Button() {
  // The pending timeout holds a bare pointer to this button, so it has to go before the object
  // does.
  ZnFl::remove_timeout(frame_timeout, this);
  // The button owns its records and the two images of each, so one image must not be handed to two
  // records. A record using the same image twice has it deleted once.
  for (Zn_Button_Image* r : images_) {
    // an animated record's frames 0 and 1 are its two images; the rest stay with the caller
    delete r->unfocused;
    if (r->focused != r->unfocused) delete r->focused;
    delete r;
  }
}

// Sets the shown and the settled value together and clears the changed flag, without a callback.
// Returns 1 only when the shown value differs; any nonzero v counts as 1.
int Zn_Button::value(int v) {
  v = v ? 1 : 0;
  old_value_ = (char)v;
  clear_changed();
  if (v == value_) return 0;
  value_ = (char)v;
  redraw();
  return 1;
}

// Siblings are switched off through value(0), so they redraw but their callbacks do not run. Radio
// widgets of another class in the group are left alone.
void Zn_Button::setonly() {
  value(1);
  Fl_Group* p = parent();
  if (!p) return;
  for (int i = 0; i < p->children(); ++i) {
    Fl_Widget* o = p->child(i);
    if (o == this || o->type() != kRadio) continue;
    if (Zn_Button* b = dynamic_cast<Zn_Button*>(o)) b->value(0);
  }
}

void Zn_Button::add_pixmap(int x, int y, int w, int h, Zn_Pixmap* image) {
  auto* r = new Zn_Button_Image;
  r->x = x, r->y = y, r->w = w, r->h = h;
  r->unfocused = image;
  images_.push_back(r);
}

void Zn_Button::add_pixmaps(int x, int y, int w, int h, Zn_Pixmap* unfocused, Zn_Pixmap* focused) {
  auto* r = new Zn_Button_Image;
  r->x = x, r->y = y, r->w = w, r->h = h;
  r->unfocused = unfocused;
  r->focused = focused;
  // Only a record added to an empty button starts selected; move_selection passes the mark on from
  // there.
  r->selected = images_.empty() ? 1 : 0;
  images_.push_back(r);
}

// Takes 2 to 5 frames; any other count, or a null array, adds nothing. Interval, position and
// frame count belong to the button, so the last record added sets them for all its animated
// records.
void Zn_Button::add_pixmaps(int x, int y, int w, int h, Zn_Pixmap** frames, int n) {
  if (!frames || n < 2 || n > 5) {
    q_assert_text("n >= 2 && n <= 5");
    return;
  }
  auto* r = new Zn_Button_Image;
  r->x = x, r->y = y, r->w = w, r->h = h;
  r->unfocused = frames[0];
  r->focused = frames[1];
  for (int i = 0; i < n; ++i) r->frames[i] = frames[i];
  r->selected = images_.empty() ? 1 : 0;
  images_.push_back(r);
  animated_ = 1;
  animate_enable_ = 1;
  interval_ = 0.4;
  next_index_ = 0;
  frame_count_ = n;
}

void Zn_Button::draw() {
  if (drawer_) drawer_(this);
  else default_draw();
}

// Advances the shared frame position and asks for a redraw; the picture itself is painted by
// animate during that draw. The timeout fires once, so it is armed again here while animation
// stays enabled.
void Zn_Button::frame_timeout(void* self) {
  auto* b = static_cast<Zn_Button*>(self);
  if (!b->animated_record_) return;
  b->set_next_index();
  b->redraw();
  if (b->animate_enable_) ZnFl::add_timeout(b->interval_, frame_timeout, b);
}

// A focused draw reaching the animated record: the first draw after the focus
// came starts the animation with its first step (frame 1), later draws show
// the frame the timer reached.
void Zn_Button::animate(Zn_Button_Image& r) {
  animated_record_ = &r;
  // Each redraw comes through here, so the timer check keeps a second timeout from being queued
  // and the frames from advancing with every draw.
  if (animate_enable_ && !ZnFl::has_timeout(frame_timeout, this)) {
    set_next_index();
    ZnFl::add_timeout(interval_, frame_timeout, this);
  }
  Zn_Pixmap* f = r.frames[next_index_] ? r.frames[next_index_] : r.unfocused;
  if (f) f->draw(dx_ + r.x, dy_ + r.y, r.w, r.h);
}

void Zn_Button::stop_animation() {
  animate_enable_ = 0;
  // Back to the start, so the next focus begins its cycle from the same place instead of where
  // this one stopped.
  next_index_ = 0;
  if (animated_) ZnFl::remove_timeout(frame_timeout, this);
}

void Zn_Button::default_draw() {
  if (type() == kHidden) return;
  // animate places its frames from dx_ and dy_, so these are set before the record loop.
  dx_ = (short)x(), dy_ = (short)y(), dw_ = (short)w(), dh_ = (short)h();
  if (round_ == ZN_BUTTON_ROUND_LEFT) box(ZN_LEFT_BORDER_BOX);
  else if (round_ == ZN_BUTTON_ROUND_RIGHT) box(ZN_RIGHT_BORDER_BOX);
  bool f = focused();
  draw_box(box(), dx_, dy_, dw_, dh_, f ? focus_color_ : color());
  for (Zn_Button_Image* r : images_) {
    if (!r || (!r->unfocused && !r->focused)) continue;
    int ix = dx_ + r->x, iy = dy_ + r->y;
    Zn_Pixmap* img = r->unfocused;
    if (!animated_) {
      // With grab_ set, focus alone is not enough: of three records marked 0, 1, 0 only the second
      // shows its focused image. Without grab_, every record that has one shows it.
      if (f && (grab_ ? r->selected : r->focused != nullptr) && r->focused) img = r->focused;
      if (img) img->draw(ix, iy, r->w, r->h);
      continue;
    }
    bool runs = f && (grab_ ? r->selected != 0 : r->focused != nullptr);
    if (runs && r->frames[0]) {
      animate(*r);
      continue;
    }
    if (r->frames[0]) {
      // the frames of a record that does not run show their first
      animate_enable_ = 0;
      img = r->frames[0];
    } else if (f && !grab_ && r->focused) {
      img = r->focused;
    }
    if (img) img->draw(ix, iy, r->w, r->h);
  }
  if (!label()) return;
  fl_font(labelfont(), labelsize());
  fl_color(f ? focus_labelcolor_ : labelcolor());
  int a = align();
  // A left-aligned label is moved in and its area narrowed by the same amount, so the right edge
  // holds: offset 8 in a width of 100 leaves 92.
  int off = (a & FL_ALIGN_LEFT) ? label_user_x() : 0;
  if (a == FL_ALIGN_RIGHT)
    zn_draw_text(label(), dx_ + label_user_x(), dy_ + label_user_y(), dw_, dh_, a);
  else
    zn_draw_text(label(), dx_ + off, dy_ + label_user_y(), dw_ - off, dh_, a);
}

void Zn_Button::move_selection(int step) {
  int n = (int)images_.size();
  if (n < 2) return;
  int cur = selected_index_;
  // The remainder of a negative number is negative in C++, hence the added n: with three images, a
  // step of -1 from 0 gives -1, then 2, the last one.
  int next = ((cur + step) % n + n) % n;
  images_[(size_t)cur]->selected = 0;
  images_[(size_t)next]->selected = 1;
  selected_index_ = next;
  redraw();
  // The new index travels as the pointer value itself, so the callback must cast it back and not
  // dereference it.
  if (direction_cb_) direction_cb_(this, reinterpret_cast<void*>((intptr_t)next));
}

int Zn_Button::handle(int event) {
  do_event_callback(event);
  uint16_t wh = Zn_WidgetExt::when();
  switch (event) {
    case FL_PUSH:
    case FL_DRAG: {
      // During a press value_ is provisional and old_value_ keeps the settled state. A toggle at 0
      // shows 1 when pressed, returns to 0 if dragged outside, and the release then finds both
      // equal and does nothing.
      int nv = Fl::event_inside(this) ? (type() == kRadio ? 1 : !old_value_) : old_value_;
      if (nv != value_) {
        value_ = (char)nv;
        redraw();
        if (wh & FL_WHEN_CHANGED) do_callback();
      }
      return 1;
    }
    case FL_RELEASE:
      if (value_ == old_value_) return 1;
      if (type() == kRadio) setonly();
      else if (type() == kToggle) old_value_ = value_;
      else {
        // A plain push button springs back to its settled value, which is a second change and so a
        // second FL_WHEN_CHANGED callback.
        value(old_value_);
        if (wh & FL_WHEN_CHANGED) do_callback();
      }
      redraw();
      if (wh & FL_WHEN_RELEASE) do_callback();
      else set_changed();
      return 1;
    case FL_ENTER:
    case FL_LEAVE: return 1;
    case FL_FOCUS:
      // Only permits the animation; the timer starts when the following redraw reaches animate.
      animate_enable_ = 1;
      if (visible_focus()) redraw();
      return base_handle(event);
    case FL_UNFOCUS:
      stop_animation();
      if (visible_focus()) redraw();
      return base_handle(event);
    case FL_KEYBOARD: {
      if (!focused()) return 0;
      int key = Fl::event_key();
      if (key == ZN_KEY_ENTER) {
        if (type() == kRadio && !value_) {
          setonly();
          if (wh & FL_WHEN_CHANGED) do_callback();
        } else if (type() == kToggle) {
          // A blocked toggle keeps its value, yet Enter still runs the callbacks below.
          if (!toggle_block_) value(!value_);
          if (wh & FL_WHEN_CHANGED) do_callback();
        }
        if (wh & (FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE)) do_callback();
        else set_changed();
        return 1;
      }
      // Without grab_ the arrows go on to the base handler. With it they are consumed and the
      // callback runs even when there are too few images to move between.
      if ((key == ZN_KEY_LEFT || key == ZN_KEY_RIGHT) && grab_) {
        move_selection(key == ZN_KEY_LEFT ? -1 : 1);
        do_callback();
        return 1;
      }
      if (key == kMenuKey && menu_cb_) {
        menu_cb_(this, menu_arg_);
        return 1;
      }
      return base_handle(event);
    }
    case FL_CLOSE:
    case FL_DEACTIVATE:
    case FL_HIDE:
      stop_animation();
      return base_handle(event);
    default: return base_handle(event);
  }
}

// ---------------------------------------------------------------- check button
Zn_Check_Button::Zn_Check_Button(int x, int y, int w, int h, char* label) : Zn_Button(x, y, w, h, label) {
  type(kToggle);
  widget_type(ZN_TYPE_CHECK_BUTTON);
  label_user_x(4);
  // One pointer stands for all four marks, as they are created together.
  if (!g_pImgRadioOn) {
    g_pImgRadioOn = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/00_radio_select.bmp");
    g_pImgRadioOff = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/00_radio_unselect.bmp");
    g_pImgCheckOn = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/00_check_select.bmp");
    g_pImgCheckOff = new Zn_Pixmap((char*)"/configs/images/gui/gui-widget/varesco/00_check_unselect.bmp");
  }
}

void Zn_Check_Button::draw() {
  if (w() < 16 || h() < 16) q_assert_text("w() >= 16 && h() >= 16");
  int tx = x();
  switch (style_) {
    case 1: tx = x() + label_user_x(); break;
    // Leaves room for the mark: with the label offset of 4 set in the constructor, the text starts
    // 34 pixels in.
    case 2: tx = x() + 2 * label_user_x() + 26; break;
    // Has to precede the base draw, which fills the unfocused box with color(). This style draws
    // no label text.
    case 0: color(49); break;
    default: q_assert_text("style_ == 0 || style_ == 1 || style_ == 2"); break;
  }
  const char* saved = label();
  // With no label the base default drawing ends after box and images; the text is drawn further
  // down at this class's own position.
  label(nullptr);
  Zn_Button::draw();
  label(saved);
  Zn_Pixmap* mark = type() == ZN_RADIO_BUTTON ? (value() ? g_pImgRadioOn : g_pImgRadioOff)
                                               : (value() ? g_pImgCheckOn : g_pImgCheckOff);
  if (mark && mark->has_image()) mark->draw(x() + 5, y() + (h() - mark->height()) / 2);
  if ((style_ == 1 || style_ == 2) && saved) {
    fl_font(labelfont(), labelsize());
    fl_color(focused() ? focus_labelcolor() : labelcolor());
    zn_draw_text(saved, tx, y() + label_user_y(), w(), h(), align());
  }
}

int Zn_Check_Button::handle(int event) {
  if (event != FL_FOCUS) return Zn_Button::handle(event);
  do_event_callback(event);
  set_animate_enable(1);
  // Moving the focus onto a radio button selects it, without Enter.
  if (type() == ZN_RADIO_BUTTON && !value()) setonly();
  // Comes after setonly, whose value(1) clears the changed flag.
  set_changed();
  if (visible_focus()) redraw();
  // The toolkit's default callback would only put the widget in its read queue, so focus calls
  // back only when a real one is set.
  if ((Zn_WidgetExt::when() & ZN_WHEN_FOCUS) && callback() != Fl_Widget::default_callback) do_callback();
  return 1;
}
