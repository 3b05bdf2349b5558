// The ticker and the vertical scroll box (see zn_scroll_box.h): the text's
// copy and its measure, the step timers on the toolkit's timeouts, the
// arrows when keys are enabled, and the drawing clipped to the box.
#include "gui/gui-widget/varesco/src/zn_scroll_box.h"

#include <FL/fl_draw.H>

#include <cstring>
#include <string>

#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_button.h"

namespace {
constexpr int kTickerFont = 10;
constexpr int kTickerStep = 18;        // pixels a step moves the ticker left
constexpr int kTickerRestart = 10;     // the text comes back this far inside the right edge
constexpr int kTickerSpare = 100;      // the inner label is this much wider than its text
constexpr int kRollSlack = 25;         // the rolled text restarts when its bottom less this passes the top

// The width of a text in a font, measured no further than a box keeps.
int text_pixels(const char* text, Fl_Font font) {
  std::string s = zn_bounded_copy(text, ZN_SCROLL_TEXT_MAX);
  if (s.empty()) return 0;
  fl_font(font, 14);
  return (int)fl_width(s.c_str(), (int)s.size());
}

enum { ARROW_NONE, ARROW_BACK, ARROW_FORWARD };
// Left and Up step back, Right and Down forward (the telephone's codes or FLTK's).
int arrow_of(int key) {
  switch (key) {
    case ZN_KEY_LEFT:
    case ZN_KEY_UP:
    case FL_Left:
    case FL_Up: return ARROW_BACK;
    case ZN_KEY_RIGHT:
    case ZN_KEY_DOWN:
    case FL_Right:
    case FL_Down: return ARROW_FORWARD;
    default: return ARROW_NONE;
  }
}

void copy_look(Fl_Widget* from, Zn_Button* to) {
  to->label(from->label());
  to->color(from->color());
  to->labelcolor(from->labelcolor());
  to->labelfont(from->labelfont());
  to->align(from->align());
  to->box(from->box());
  // the moving text is a text, not a button: the focus does not recolour it
  to->focus_color(from->color());
  to->focus_labelcolor(from->labelcolor());
}

// Showing a box starts its step timer (unless keys move it), hiding it stops
// the timer; true where `event` is one of those.
bool timer_on_visibility(int event, Fl_Timeout_Handler tick, void* box, double interval, int key_enable,
                         int& running, int& positioned) {
  switch (event) {
    case FL_SHOW:
    case FL_ACTIVATE:
      positioned = 0;
      if (!key_enable && !running) {
        ZnFl::add_timeout(interval, tick, box);
        running = 1;
      }
      return true;
    case FL_HIDE:
    case FL_DEACTIVATE:
      ZnFl::remove_timeout(tick, box);
      if (!key_enable) running = 0;
      return true;
    default: return false;
  }
}

void run_box_callback(Fl_Widget* w) {
  if (w->callback() != Fl_Widget::default_callback) w->do_callback();
}
}  // namespace

std::string zn_bounded_copy(const char* s, size_t max) {
  if (!s) return std::string();
  size_t n = strnlen(s, max);
  if (n == max) {
    size_t high = 0;
    while (high < n && (unsigned char)s[n - 1 - high] >= 0xA1) ++high;
    if (high % 2) --n;
  }
  return std::string(s, n);
}

// ---------------------------------------------------------------- ticker
Zn_Scroll_Box::Zn_Scroll_Box(int x, int y, int w, int h, char* label) : Zn_Scroll(x, y, w, h, nullptr) {
  widget_type(ZN_TYPE_SCROLL_BOX);
  box(FL_FLAT_BOX);
  align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  if (label) copy_label(zn_bounded_copy(label, ZN_SCROLL_TEXT_MAX).c_str());
  text_width_ = label ? text_pixels(this->label(), kTickerFont) : 0;
  inner_ = new Zn_Button(x, y + 3, text_width_, 18);
  inner_->align(align());
  inner_->label_user_x(0);
  inner_->labelfont(kTickerFont);
  end();
}

Zn_Scroll_Box::~Zn_Scroll_Box() { ZnFl::remove_timeout(step_timeout, this); }

void Zn_Scroll_Box::init_position() {
  // a label set since (copy_label keeps its own copy, a plain label() does not)
  if (label() && text_width_ == 0) text_width_ = text_pixels(label(), kTickerFont);
  copy_look(this, inner_);
  int tw = label() ? text_pixels(label(), inner_->labelfont()) : 0;
  inner_->resize(inner_->x(), inner_->y(), tw + kTickerSpare, inner_->h());
  positioned_ = 1;
  damage(FL_DAMAGE_ALL);
}

void Zn_Scroll_Box::draw() {
  if (!positioned_) init_position();
  draw_box();
  run_box_callback(this);
  int X, Y, W, H;
  bbox(X, Y, W, H);
  fl_push_clip(X, Y, W, H);
  draw_child(*inner_);
  fl_pop_clip();
}

void Zn_Scroll_Box::step() {
  if (!running_) return;
  if (inner_->x() < -text_width_) inner_->position(x() + w() - kTickerRestart, inner_->y());
  else inner_->position(inner_->x() - kTickerStep, inner_->y());
  damage(FL_DAMAGE_CHILD);
}

void Zn_Scroll_Box::step_timeout(void* self) {
  auto* b = static_cast<Zn_Scroll_Box*>(self);
  b->step();
  ZnFl::repeat_timeout(b->interval_, step_timeout, b);
}

int Zn_Scroll_Box::handle(int event) {
  if (timer_on_visibility(event, step_timeout, this, interval_, key_enable_, running_, positioned_))
    return Zn_Group_Base::handle(event);
  switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT: {
      int a = arrow_of(Fl::event_key());
      if (a == ARROW_NONE) return Zn_Group_Base::handle(event);
      bool move = false;
      if (key_enable_ && a == ARROW_BACK) move = inner_->x() < x();
      if (key_enable_ && a == ARROW_FORWARD) move = inner_->x() + text_width_ > x() + w();
      if (move) {
        // a key step is the timer's step, always leftward
        int was = running_;
        running_ = 1;
        step();
        running_ = was;
      }
      return 1;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------- vertical box
Zn_VScroll_Box::Zn_VScroll_Box(int x, int y, int w, int h, char* label) : Zn_Scroll(x, y, w, h, nullptr) {
  widget_type(ZN_TYPE_SCROLL_BOX);
  box(FL_FLAT_BOX);
  align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
  if (label) copy_label(zn_bounded_copy(label, ZN_SCROLL_TEXT_MAX).c_str());
  inner_ = new Zn_Button(x + 4, y, w - 8, 50 * h, const_cast<char*>(this->label()));
  inner_->label_user_x(0);
  // the text never holds the focus: the keys that move it go to the box
  inner_->clear_visible_focus();
  area_x_ = x + 4, area_y_ = y, area_w_ = w - 8, area_h_ = h;
  end();
}

Zn_VScroll_Box::~Zn_VScroll_Box() { ZnFl::remove_timeout(step_timeout, this); }

int Zn_VScroll_Box::get_lines() {
  const char* text = label();
  if (!text || !*text) return 1;
  fl_font(labelfont(), 14);
  char line[ZN_LINE_MAX + 1];
  int lines = 0;
  const char* p = text;
  const char* end = text + strnlen(text, ZN_SCROLL_TEXT_MAX);
  int al = inner_->align() | (inner_->zn_align() & (ZN_ALIGN_WRAP_SPACE | ZN_ALIGN_WIDE_PITCH));
  while (p < end && *p) {
    int n = 0;
    double width = 0;
    const char* next = fl_expand(p, line, sizeof line, w(), n, width, al);
    ++lines;
    // without wrapping the first line is the whole text; no progress ends too
    if (!(al & ZN_ALIGN_WRAP) || next <= p) break;
    p = next;
  }
  return lines < 1 ? 1 : lines;
}

void Zn_VScroll_Box::init_position(int, int) {
  copy_look(this, inner_);
  text_height_ = get_lines() * kLinePitch;
  inner_->position(x() + 4 + start_x_, y() + start_y_);
  positioned_ = 1;
  damage(FL_DAMAGE_ALL);
}

void Zn_VScroll_Box::set_internal_scroll_area(int x, int y, int w, int h) {
  area_x_ = x, area_y_ = y, area_w_ = w, area_h_ = h;
  redraw();
}

void Zn_VScroll_Box::draw() {
  if (!positioned_) init_position(0, 0);
  draw_box();
  run_box_callback(this);
  draw_clip(this, area_x_, area_y_, area_w_, area_h_);
}

void Zn_VScroll_Box::step() {
  if (!running_) return;
  inner_->position(inner_->x() - width_step_, inner_->y() - height_step_);
  if (!key_enable_ && inner_->y() + text_height_ - kRollSlack < y()) inner_->position(inner_->x(), y());
  damage(FL_DAMAGE_ALL);
}

void Zn_VScroll_Box::step_timeout(void* self) {
  auto* b = static_cast<Zn_VScroll_Box*>(self);
  b->step();
  ZnFl::repeat_timeout(b->interval_, step_timeout, b);
}

int Zn_VScroll_Box::handle(int event) {
  if (timer_on_visibility(event, step_timeout, this, interval_, key_enable_, running_, positioned_))
    return Zn_Group_Base::handle(event);
  switch (event) {
    case FL_KEYBOARD: {
      int a = arrow_of(Fl::event_key());
      if (a == ARROW_NONE) return Zn_Group_Base::handle(event);
      if (key_enable_ && a == ARROW_FORWARD && inner_->y() + text_height_ > y() + h()) {
        inner_->position(inner_->x(), inner_->y() - kLinePitch);
        damage(FL_DAMAGE_ALL);
      } else if (key_enable_ && a == ARROW_BACK && inner_->y() < y()) {
        inner_->position(inner_->x(), inner_->y() + kLinePitch);
        damage(FL_DAMAGE_ALL);
      }
      return 1;
    }
    case FL_SHORTCUT: return Zn_Group_Base::handle(event);
    // with keys enabled the box takes the focus, so that the arrows reach it
    case FL_FOCUS:
    case FL_UNFOCUS: return key_enable_ ? 1 : 0;
    default: return 0;
  }
}
