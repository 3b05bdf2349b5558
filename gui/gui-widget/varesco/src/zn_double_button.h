// The numbered row of menus and choice pop-ups: a badge with the row's number
// key (or a status icon in its place) followed by the item text, optionally
// with a check mark in front. The paged list's digit keys pick a row whose
// number key is connected.
#pragma once
#include "gui/gui-widget/varesco/src/zn_button.h"

class Zn_Double_Button : public Zn_Button {
 public:
  Zn_Double_Button(int x, int y, int w, int h, char* first, char* second, int status_icon = 0);
  ~Zn_Double_Button() override = default;

  void set_first_box_width(int w) { first_w_ = w; }
  int get_first_box_width() const { return first_w_; }
  void set_space_width(int w) { space_ = w; }
  void first_string(char* s) {
    first_ = s;
    label(s);
  }
  char* first_string() const { return first_; }
  void second_string(char* s) { second_ = s; }
  char* second_string() const { return second_; }
  void first_string_align(int a) { first_align_ = a; }
  void second_string_align(int a) { second_align_ = a; }
  void first_string_font(Fl_Font f) { first_font_ = f; }
  void second_string_font(Fl_Font f) { second_font_ = f; }
  void num_key_connect(int on) { num_key_ = on; }
  int num_key_connect() const { return num_key_; }
  void set_check_button(int on) { check_use_ = on; }
  void set_select(int on) { selected_ = on; }
  int get_select() const { return selected_; }
  int status_icon() const { return status_icon_; }

  void draw() override;
  int handle(int event) override;

 private:
  int first_w_;
  int space_ = 10;
  int num_key_ = 1;
  Fl_Font first_font_ = 10;
  Fl_Font second_font_ = 10;
  int first_align_ = FL_ALIGN_CENTER;
  int second_align_ = FL_ALIGN_LEFT;
  char* first_;
  char* second_;
  int status_icon_;
  int selected_ = 0;
  int check_use_ = 0;
};
