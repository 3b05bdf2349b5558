// The level bar (see zn_progress.h): value changes with and without
// wrapping, the keys of styles 0 and 2, and the three drawings.
#include "gui/gui-widget/varesco/src/zn_progress.h"

#include <FL/fl_draw.H>

#include "common/common-debug/q_assert.h"

namespace {
// Holds a value in a range and draws it in one of three styles. Changes come from value() or, for
// styles 0 and 2, from keys through increment(); both mark the widget damaged, and draw() derives
// the picture afresh from the value, range and step.
constexpr int kKeyLeft = 0xF800, kKeyRight = 0xF801, kKeyVolUp = 0xF804, kKeyVolDown = 0xF805;
constexpr Fl_Color kLit = 3, kUnlit = 255;          // segments of style 2
constexpr Fl_Color kReached = 0, kAbove = 49;       // columns of style 0
constexpr Fl_Boxtype kBorderBox = (Fl_Boxtype)14;   // FLTK's border box
constexpr uchar kValueDamage = 2;                  // the value changed
}  // namespace

Zn_Progress::Zn_Progress(int x, int y, int w, int h, char* label) : Zn_Ext<Fl_Widget>(x, y, w, h, label) {
  widget_type(ZN_TYPE_PROGRESS);
  align(FL_ALIGN_BOTTOM);
  Zn_WidgetExt::when(1);
  box(FL_FLAT_BOX);
}

// Stores the value as given, without comparing it to the range; the result tells whether it
// changed.
int Zn_Progress::value(int v) {
  clear_changed();
  if (v == value_) return 0;
  value_ = v;
  damage(kValueDamage);
  return 1;
}

void Zn_Progress::increment(int d) {
  int nv = value_ + d;
  clear_changed();
  if (wrap_) {
    // Wrapping goes to the opposite end and drops the excess. In 0..5, 5 + 1 gives 0; without
    // wrapping, 4 + 2 is refused and the value stays 4.
    if (nv > maximum_) nv = minimum_;
    else if (nv < minimum_) nv = maximum_;
  } else if (nv < minimum_ || nv > maximum_) {
    return;
  }
  value_ = nv;
  damage(kValueDamage);
}

int Zn_Progress::handle(int event) {
  do_event_callback(event);
  if (event == FL_KEYBOARD && (style_ == STAIRCASE || style_ == SEGMENTED)) {
    int key = Fl::event_key();
    if (key == kKeyRight || key == kKeyVolUp || key == kKeyLeft || key == kKeyVolDown) {
      increment(key == kKeyRight || key == kKeyVolUp ? step_ : -step_);
      // The callback runs for each of these keys, even when increment() refused the step at an end
      // of the range.
      do_callback();
      return 1;
    }
  }
  return base_handle(event);
}

int Zn_Progress::segment_level() const {
  int span = maximum_ - minimum_;
  if (span == 0) return 0;   // an empty range lights no more than the first segment
  // In the range 0..5 a value of 3 gives level 30, and draw() lights segments 0 to 30.
  return (int)(50.0 / span * value_);
}

void Zn_Progress::draw() {
  switch (style_) {
    case PLAIN: {
      draw_box(FL_FLAT_BOX, x(), y(), w(), h(), color());
      int span = maximum_ - minimum_;
      int filled = span != 0 ? w() / span * value_ : 0;
      if (filled > 0) draw_box(box(), x(), y(), filled, h(), labelcolor());
      break;
    }
    case SEGMENTED: {
      draw_box(kBorderBox, x(), y(), w(), h(), color());
      draw_box(kBorderBox, x() + 1, y() + 1, w() - 2, h() - 2, color());
      int level = segment_level();
      for (int i = 0; i < kSegments; ++i) {
        fl_color(i <= level ? kLit : kUnlit);
        fl_rectf(x() + 4 + 4 * i, y() + 4, 3, h() - 8);
      }
      break;
    }
    case STAIRCASE: {
      if (maximum_ == 0) break;   // no column width to divide into
      // Each column takes w() / maximum_ pixels, two of them a gap: w 60 and maximum 5 give
      // columns 10 wide, 12 apart.
      int col = w() / maximum_ - 2, unit = h() / maximum_;
      // A step of zero or less would keep the loop below from ending.
      int stride = step_ > 0 ? step_ : 1;
      for (int v = minimum_; v <= maximum_; v += stride) {
        fl_color(v <= value_ ? kReached : kAbove);
        int ch = v * unit;
        if (col > 0 && ch > 0) fl_rectf(x() + (col + 2) * v, y() - ch, col, ch);
      }
      break;
    }
    default: q_assert_text("0"); break;
  }
}
