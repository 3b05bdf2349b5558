// The three box types the widget set adds to FLTK's (the frames with a cut
// top-left or top-right corner and the two-tone colour border), placed in
// FLTK's free box-type slots, and the dimmed-drawing guard of the dialogs.
#pragma once
#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>

// The box types the telephone's screens know as 30, 31 and 32.
constexpr Fl_Boxtype ZN_LEFT_BORDER_BOX = (Fl_Boxtype)(FL_FREE_BOXTYPE + 0);
constexpr Fl_Boxtype ZN_RIGHT_BORDER_BOX = (Fl_Boxtype)(FL_FREE_BOXTYPE + 1);
constexpr Fl_Boxtype ZN_COLOR_BORDER_BOX = (Fl_Boxtype)(FL_FREE_BOXTYPE + 2);

void fl_znp_left_border(int x, int y, int w, int h, Fl_Color c);
void fl_znp_right_border(int x, int y, int w, int h, Fl_Color c);
// Only colours 73 and 70 have their edge colours; any other is reported and
// framed in black.
void fl_vantel_color_border(int x, int y, int w, int h, Fl_Color c);
// Registers the three with FLTK's box-type table.
void zn_install_box_types();

// Where a dimmed overlay would be drawn: nothing (inactive groups show the
// checkerboard of the widget layer instead).
void fl_draw_dimmed(int x, int y, int w, int h);

// Made by a container at the start of its draw(): stop() tells it to skip
// its drawing (inactive and last event FL_UNFOCUS); at the end of draw(),
// an inactive widget whose last event was FL_DEACTIVATE gets the dimmed overlay.
class DimmedDrawer {
 public:
  explicit DimmedDrawer(Fl_Widget* widget);
  ~DimmedDrawer();
  bool stop() const { return stop_; }

 private:
  Fl_Widget* widget_;
  unsigned char stop_;
};
