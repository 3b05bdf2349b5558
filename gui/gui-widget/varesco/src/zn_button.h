// The telephone's push, toggle and radio button: a flat box in its colour or,
// with the focus, in the focus colour; images placed inside it (each with an
// unfocused and a focused picture, or a frame animation), an owner drawer
// that replaces the look, Left/Right selection among its images, a Menu-key
// callback and a block that keeps Enter from flipping a toggle. The check
// button adds a check or radio mark.
#pragma once
#include <FL/Fl_Widget.H>

#include <vector>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Pixmap;

// FLTK types of a button (type()), as FLTK's buttons number them.
constexpr unsigned char ZN_TOGGLE_BUTTON = 1, ZN_HIDDEN_BUTTON = 3, ZN_RADIO_BUTTON = 102;

enum _Zn_Button_RoundType { ZN_BUTTON_ROUND_NONE = 0, ZN_BUTTON_ROUND_LEFT = 1, ZN_BUTTON_ROUND_RIGHT = 2 };

// One image of a button; the button owns its unfocused and focused image.
struct Zn_Button_Image {
  int x = 0, y = 0, w = 0, h = 0;   // relative to the button's top-left corner
  Zn_Pixmap* unfocused = nullptr;
  Zn_Pixmap* focused = nullptr;
  Zn_Pixmap* frames[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  int selected = 0;
};

class Zn_Button : public Zn_Ext<Fl_Widget> {
 public:
  Zn_Button(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Button() override;

  int value(int v);
  char value() const { return value_; }
  int set() { return value(1); }
  int clear() { return value(0); }
  void setonly();

  void add_pixmap(int x, int y, int w, int h, Zn_Pixmap* image);
  void add_pixmap(Zn_Pixmap* image) { add_pixmap(0, 0, 0, 0, image); }
  void add_pixmaps(int x, int y, int w, int h, Zn_Pixmap* unfocused, Zn_Pixmap* focused);
  void add_pixmaps(int x, int y, int w, int h, Zn_Pixmap** frames, int n);
  int image_count() const { return (int)images_.size(); }

  void owner_drawer(void (*d)(Zn_Button*)) { drawer_ = d; }
  void draw() override;
  void default_draw();
  int handle(int event) override;

  Fl_Color focus_color() const { return focus_color_; }
  void focus_color(Fl_Color c) { focus_color_ = c; }
  Fl_Color focus_labelcolor() const { return focus_labelcolor_; }
  void focus_labelcolor(Fl_Color c) { focus_labelcolor_ = c; }
  void set_round(_Zn_Button_RoundType r) { round_ = r; }
  _Zn_Button_RoundType get_round() const { return round_; }
  void set_grab_direction_key(int on) { grab_ = on; }
  int get_focus_pixmap_index() const { return selected_index_; }
  void add_direction_key_callback(void (*cb)(Fl_Widget*, void*)) { direction_cb_ = cb; }
  void add_menu_key_callback(void (*cb)(Fl_Widget*, void*), void* arg) {
    menu_cb_ = cb;
    menu_arg_ = arg;
  }
  void set_animate_interval(double s) { interval_ = s; }
  double get_animate_interval() const { return interval_; }
  void set_animate_enable(int on) { animate_enable_ = on; }
  int get_animate_enable() const { return animate_enable_; }
  int get_next_index() const { return next_index_; }
  void set_next_index() { next_index_ = frame_count_ ? (next_index_ + 1) % frame_count_ : 0; }
  void set_toggle_block(int on) { toggle_block_ = on; }

 protected:
  bool focused() const { return Fl::focus() == this; }
  // The geometry of the last default draw.
  short dx_ = 0, dy_ = 0, dw_ = 0, dh_ = 0;

 private:
  static void frame_timeout(void* self);
  void stop_animation();
  void animate(Zn_Button_Image& r);
  void move_selection(int step);

  char value_ = 0;
  char old_value_ = 0;
  Fl_Color focus_color_ = 76;
  Fl_Color focus_labelcolor_ = 57;
  std::vector<Zn_Button_Image*> images_;
  int grab_ = 0;
  int selected_index_ = 0;
  void (*direction_cb_)(Fl_Widget*, void*) = nullptr;
  void (*menu_cb_)(Fl_Widget*, void*) = nullptr;
  void* menu_arg_ = nullptr;
  int next_index_ = 0;
  int animate_enable_ = 0;
  double interval_ = 0;
  int animated_ = 0;
  int frame_count_ = 0;
  int toggle_block_ = 0;
  void (*drawer_)(Zn_Button*) = nullptr;
  _Zn_Button_RoundType round_ = ZN_BUTTON_ROUND_NONE;
  Zn_Button_Image* animated_record_ = nullptr;
};

// A button with a check mark (or a radio mark for a radio button) at its left.
class Zn_Check_Button : public Zn_Button {
 public:
  Zn_Check_Button(int x, int y, int w, int h, char* label = nullptr);
  void style(int s) { style_ = s; }
  int style() const { return style_; }
  void draw() override;
  int handle(int event) override;

 private:
  int style_ = 2;
};
