// The two panels every text entry field shares, one of each for the whole
// telephone, moved into the window of the field that takes the focus: the
// input-mode indicator (a strip along the bottom with one small box per
// input mode, the current one highlighted) and the symbol box in the same
// place (14 buttons of punctuation on three pages, picked with the arrow
// keys and Enter; the picked symbol goes into the field).
#pragma once
#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Button;
class Zn_Pixmap;

class Zn_Text_Mode : public Zn_Group_Base {
 public:
  static constexpr int modebox_max_mode = 4;
  static const char* modbox_strs[modebox_max_mode];

  Zn_Text_Mode(int symbol_enable, char* label = nullptr);
  ~Zn_Text_Mode() override;
  void draw() override;
  int handle(int event) override;
  // Places the strip at the bottom of its parent.
  void resize();
  void resize(int x, int y, int w, int h) override;

  void set_index(int i);
  int get_index() const { return index_; }
  void telephone_input(int t) { telephone_ = t; }
  int telephone_input() const { return telephone_; }
  int narrow() const { return narrow_; }
  Fl_Box* mode_box(int i) const { return i >= 0 && i < modebox_max_mode ? boxes_[i] : nullptr; }
  Fl_Box* label_box() const { return label_box_; }

 private:
  int index_ = 0;
  int prev_index_ = 0;
  int symbol_enable_;
  int telephone_ = 0;
  Zn_Box_Base* label_box_;
  Zn_Box_Base* boxes_[modebox_max_mode];
  int narrow_ = 0;
};

class Zn_Text_Sym_Sel : public Zn_Group_Base {
 public:
  static constexpr int kButtons = 14;
  static constexpr int kPages = 3;

  explicit Zn_Text_Sym_Sel(char* label = nullptr);
  ~Zn_Text_Sym_Sel() override;
  void draw() override;
  int handle(int event) override;
  void resize();
  void resize(int x, int y, int w, int h) override;

  void set_sym_btns_label(int page);
  int page() const { return page_; }
  int narrow() const { return narrow_; }
  Zn_Button* button(int i) const { return i >= 0 && i < kButtons ? buttons_[i] : nullptr; }

 private:
  // the last button of the current page
  int last_button() const { return page_ == 2 ? 3 : kButtons - 1; }
  int focused_button() const;

  Zn_Button* buttons_[kButtons];
  Zn_Pixmap* arrow_;
  int page_ = 0;
  int narrow_ = 0;
};

// The button texts of the three pages (null: no button there).
extern const char* const _sym_table[Zn_Text_Sym_Sel::kPages * Zn_Text_Sym_Sel::kButtons];
// A symbol button's callback: the symbol box's own callback with the button.
void _sym_btns_cb(Fl_Widget* button, void* box);
// The look of a symbol button: the focus colour only while it has the focus.
void OwnerDrawHandler(Zn_Button* button);
