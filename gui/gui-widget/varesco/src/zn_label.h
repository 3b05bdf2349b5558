// One line of text drawn straight through the graphics server with a drawing
// context of its own (clock and counter texts); fonts 9 and 11 widen ASCII
// to the double-byte full-width forms, drawn right-aligned on request.
#pragma once
#include <FL/Fl_Widget.H>

#include "gui/gui-microwin/nanox/nano_gc.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Label : public Zn_Ext<Fl_Widget> {
 public:
  Zn_Label(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Label() override;

  void value(char* v) { value_ = v; }
  char* value() const { return value_; }
  void color(Fl_Color c);
  Fl_Color color() const { return colour_; }
  void labelcolor(Fl_Color c);
  Fl_Color labelcolor() const { return label_colour_; }
  void labelfont(Fl_Font f) { font_ = f; }
  Fl_Font labelfont() const { return font_; }
  void align(Fl_Align a) { align_ = a; }
  Fl_Align align() const { return align_; }
  GR_GC_ID gc() const { return gc_; }
  // Where the last draw put its text (screen x), -1 before any.
  int drawn_x() const { return drawn_x_; }

  // The double-byte form of fonts 9 and 11: a blank becomes 0xA1 0xA1, '!'
  // to '}' become 0xA3 and the character plus 0x80, other bytes stay. The
  // count of source characters goes to n.
  static char* widen(const char* text, int& n);

  void draw() override;

 private:
  int font_ = 10;
  GR_GC_ID gc_;
  char* value_;
  Fl_Color colour_ = FL_WHITE;
  Fl_Align align_ = 0;
  GR_FONT_ID font_id_ = 0;
  Fl_Color label_colour_ = FL_BLACK;
  unsigned long window_id_ = 0;
  int drawn_x_ = -1;
};

// The label's colour conversion: 0 black, 7 white, 49 grey; any other colour
// leaves the last converted value (shared by all labels).
unsigned flcolor_to_xcolor(Fl_Color c);
