// A box that shows its label as text over one or more lines with a text
// cursor under one character: the call screens show the lines of the PBX's
// display in it, where the PBX also places the cursor, and the message views
// their text. The cursor is a bar of one character cell's width under the
// character, steady or blinking; it is drawn straight onto the panel between
// redraws, shown and hidden with the box.
#pragma once
#include <FL/Fl_Box.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Box : public Zn_Box_Base {
 public:
  static constexpr int kLineBuffer = 104;   // bytes of the cursor's laid-out line

  Zn_Box(int x, int y, int w, int h, char* label = nullptr);
  Zn_Box(Fl_Boxtype b, int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Box() override;

  void draw() override;
  int handle(int event) override;

  // Stops the blinking; stores `on` as the enabled state when store is set;
  // with the box's window shown draws the cursor (and blinks it) or erases it.
  void enable_cursor(int on, int store);
  // Places the cursor under character `column` of laid-out line `line`; 0,
  // or -1 when the box has no text.
  int set_cursor_position(int column, int line);

  void enable_cursor_blink(int on) { blinking_ = on; }
  int get_cursor_blink() const { return blinking_; }
  void set_blink_interval(double s) { interval_ = s; }
  double get_blink_interval() const { return interval_; }
  void set_cursor_size(int w, int h) {
    cursor_w_ = w;
    cursor_h_ = h;
  }
  void get_cursor_size(int& w, int& h) const {
    w = cursor_w_;
    h = cursor_h_;
  }
  void set_cursor_xpos(int x) { cursor_x_ = x; }
  int get_cursor_xpos() const { return cursor_x_; }
  void set_cursor_ypos(int y) { cursor_y_ = y; }
  int get_cursor_ypos() const { return cursor_y_; }
  void get_cursor_position(int& x, int& y) const {
    x = cursor_x_;
    y = cursor_y_;
  }
  int get_cursor() const { return enabled_; }
  void cursor_flag(int phase) { phase_ = phase; }
  int cursor_flag() const { return phase_; }
  // The cursor's character within its line and its line (the tests' view).
  int cursor_char() const { return char_index_; }
  int cursor_line() const { return line_index_; }
  const char* cursor_line_text() const { return line_buf_; }

 private:
  void init();
  // Works out the cursor's place and fills it; on_panel: outside a redraw
  // (under the frame-buffer lock, then one flush of the LCD).
  void draw_cursor(bool on_panel);
  void place_cursor();
  int count_lines(const char* text, int align);
  void erase_cursor();
  static void blink_cb(void* self);

  int phase_ = 0;
  int enabled_ = 0;
  int blinking_ = 0;
  int cursor_x_ = 0, cursor_y_ = 0;
  int cursor_w_ = 0, cursor_h_ = 2;
  int line_width_ = 0;
  int char_index_ = 0;
  int line_index_ = 0;
  int lines_ = 1;   // the laid-out lines of the whole text
  double interval_ = 0.5;
  char line_buf_[kLineBuffer] = {};
};
