// The frame animations (see zn_animate_pixmap.h): frames loaded and owned,
// the step timer from show to hide on the toolkit's timeouts, and the frame
// drawn scaled into the widget's box.
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"

#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

// Plays a loop of frames on a one-shot timer that renews itself. Being shown or activated starts
// it through handle(); a tick advances the index, asks for a light repaint and arms the next tick;
// being hidden, deactivated or closed stops it. draw() passes the index to the virtual
// draw_pixmap, so the scheme variant replaces the frame store and keeps the timing. Both classes
// own the frames added to them and delete them on destruction.
Zn_Animate_Pixmap::Zn_Animate_Pixmap(int x, int y, int w, int h, char* label)
    : Zn_Ext<Fl_Widget>(x, y, w, h, label) {
  widget_type(ZN_TYPE_ANIMATE_PIXMAP);
  color(FL_WHITE);
  box(FL_FLAT_BOX);
  clear_visible_focus();
}

Zn_Animate_Pixmap::~Zn_Animate_Pixmap() {
  // The pending timeout holds this raw pointer, so it must go before the object does.
  stop();
  for (Zn_Pixmap* p : frames_) delete p;
  frames_.clear();
}

void Zn_Animate_Pixmap::stop() {
  enabled_ = 0;
  ZnFl::remove_timeout(step_timeout, this);
  running_ = 0;
}

void Zn_Animate_Pixmap::add_pixmap(char* path) {
  frames_.push_back(new Zn_Pixmap(path));
  count_frame();
}

void Zn_Animate_Pixmap::add_pixmap(_QBitmap16* bitmap) {
  frames_.push_back(new Zn_Pixmap(bitmap));
  count_frame();
}

void Zn_Animate_Pixmap::set_next_index() { current_ = frame_count_ > 0 ? (current_ + 1) % frame_count_ : 0; }

void Zn_Animate_Pixmap::draw_pixmap(int index) {
  if (index < 0 || index >= (int)frames_.size() || !frames_[(size_t)index]) {
    q_assert_text("pixmap");
    return;
  }
  frames_[(size_t)index]->draw(x(), y(), w(), h());
}

void Zn_Animate_Pixmap::step_timeout(void* self) {
  auto* a = static_cast<Zn_Animate_Pixmap*>(self);
  if (!a) {
    q_assert_text("widget");
    return;
  }
  a->running_ = 0;
  a->set_next_index();
  // A cleared enable flag ends the loop here: the pending tick still advances one frame, then
  // nothing is armed.
  if (a->enabled_) {
    ZnFl::add_timeout(a->interval_, step_timeout, a);
    a->running_ = 1;
  }
  a->damage(FL_DAMAGE_CHILD);
}

void Zn_Animate_Pixmap::draw() {
  // A tick sets just FL_DAMAGE_CHILD, so box and label are skipped and the frame is painted over
  // the old one.
  if (damage() & ~FL_DAMAGE_CHILD) {
    draw_box();
    draw_label();
  }
  draw_pixmap(current_);
}

int Zn_Animate_Pixmap::handle(int event) {
  switch (event) {
    case FL_SHOW:
    case FL_ACTIVATE:
      enabled_ = 1;
      // A show followed by an activate must not arm a second timer, which would double the speed.
      if (!ZnFl::has_timeout(step_timeout, this)) {
        running_ = 1;
        ZnFl::add_timeout(interval_, step_timeout, this);
      }
      break;
    case FL_HIDE:
    case FL_DEACTIVATE:
    case FL_CLOSE: stop(); break;
    case FL_FOCUS:
    case FL_UNFOCUS: return 0;
    default: break;
  }
  return base_handle(event);
}

// ---------------------------------------------------------------- scheme frames
Jw_Zn_Animate_Pixmap::Jw_Zn_Animate_Pixmap(int x, int y, int w, int h, char* label)
    : Zn_Animate_Pixmap(x, y, w, h, label) {}

Jw_Zn_Animate_Pixmap::~Jw_Zn_Animate_Pixmap() {
  stop();
  for (Jw_Zn_Pixmap* p : scheme_frames_) delete p;
  scheme_frames_.clear();
}

void Jw_Zn_Animate_Pixmap::add_pixmap(Jw_Zn_Pixmap* frame) {
  // Takes ownership: the destructor deletes the frame.
  scheme_frames_.push_back(frame);
  count_frame();
}

void Jw_Zn_Animate_Pixmap::draw_pixmap(int n) {
  if (n < 0 || n >= (int)scheme_frames_.size() || !scheme_frames_[(size_t)n]) return;
  scheme_frames_[(size_t)n]->draw(x(), y(), w(), h());
}
