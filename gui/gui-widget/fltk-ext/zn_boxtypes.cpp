// The added box types and the dimmed-drawing guard (see zn_boxtypes.h).
#include "gui/gui-widget/fltk-ext/zn_boxtypes.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "vx_io.h"

// Draws the frame in layers whose order matters: the fill stops one pixel inside, the black frame
// and the corner's diagonal follow, and the white triangle comes last to blot out the frame's
// square corner. For a box at 0,0 that triangle is (3,0), (0,0), (0,3); it is white whatever lies
// behind the box.
void fl_znp_left_border(int x, int y, int w, int h, Fl_Color c) {
  fl_color(c);
  fl_rectf(x + 1, y + 1, w - 2, h - 2);
  fl_color(FL_BLACK);
  fl_rect(x, y, w, h);
  fl_line(x + 3, y, x, y + 3);
  fl_color(FL_WHITE);
  fl_polygon(x + 3, y, x, y, x, y + 3);
}

void fl_znp_right_border(int x, int y, int w, int h, Fl_Color c) {
  fl_color(c);
  fl_rectf(x + 1, y + 1, w - 2, h - 2);
  fl_color(FL_BLACK);
  fl_rect(x, y, w, h);
  fl_line(x + w - 4, y, x + w - 1, y + 4);
  fl_color(FL_WHITE);
  fl_polygon(x + w - 3, y, x + w, y, x + w, y + 3);
}

// Lights the left and top edges with one colour and the bottom and right with another: fill 73
// takes 72 and 74, fill 70 takes 69 and 71. The second line starts one pixel in, so the
// bottom-left and top-right corner pixels keep the first colour.
void fl_vantel_color_border(int x, int y, int w, int h, Fl_Color c) {
  Fl_Color top_left, bottom_right;
  if (c == 73) {
    top_left = 72;
    bottom_right = 74;
  } else if (c == 70) {
    top_left = 69;
    bottom_right = 71;
  } else {
    vx::printf("%s(%d):illegal, fl_vantel_color_border()\n", "zn_boxtypes.cpp", 308);
    top_left = bottom_right = FL_BLACK;
  }
  fl_color(c);
  fl_rectf(x + 1, y + 1, w - 2, h - 2);
  fl_color(top_left);
  fl_yxline(x, y + h - 1, y, x + w - 1);
  fl_color(bottom_right);
  fl_xyline(x + 1, y + h - 1, x + w - 1, y + 1);
}

void zn_install_box_types() {
  Fl::set_boxtype(ZN_LEFT_BORDER_BOX, fl_znp_left_border, 0, 0, 0, 0);
  Fl::set_boxtype(ZN_RIGHT_BORDER_BOX, fl_znp_right_border, 0, 0, 0, 0);
  Fl::set_boxtype(ZN_COLOR_BORDER_BOX, fl_vantel_color_border, 0, 0, 0, 0);
}

void fl_draw_dimmed(int, int, int, int) {}

// The decision is taken once, here, from the last recorded event. A widget outside the layer
// reports event 0, so it is neither stopped nor dimmed.
DimmedDrawer::DimmedDrawer(Fl_Widget* widget) : widget_(widget), stop_(0) {
  if (widget_ && !widget_->active_r() && zn_event_type(widget_) == FL_UNFOCUS) stop_ = 1;
}

DimmedDrawer::~DimmedDrawer() {
  if (!widget_ || stop_) return;
  if (!widget_->active_r() && zn_event_type(widget_) == FL_DEACTIVATE)
    fl_draw_dimmed(widget_->x(), widget_->y(), widget_->w(), widget_->h());
}
