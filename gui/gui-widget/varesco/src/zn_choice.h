// The value chooser of the settings screens and choice dialogs: one item of
// a list (a text or a picture) between a left and a right arrow, stepped in
// a ring with Left and Right (and, when enabled, Up, Down and the volume
// keys). An item may carry its own callback, run when it becomes current;
// otherwise the chooser's own callback runs as its when() bits say.
#pragma once
#include <FL/Fl_Widget.H>

#include <cstdint>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

struct tagQDlist;
class Zn_Pixmap;

// One item, owned by the chooser; the text is the caller's and not copied.
struct Zn_Choice_Item {
  char* text;
  Zn_Pixmap* image;
  Zn_Pixmap* focused;
  void (*cb)(Fl_Widget*, void*);
  void* arg;
};

class Zn_Choice : public Zn_Ext<Fl_Widget> {
 public:
  static constexpr int kMaxItems = 127;   // the item count is a signed char

  Zn_Choice(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Choice() override;

  // Appends an item (nothing when both text and image are null); 0.
  int add(char* text, Zn_Pixmap* image, Zn_Pixmap* focused, void (*cb)(Fl_Widget*, void*), void* arg);
  // Appends n text items and sets the chooser's own callback; 0 without texts, else 1.
  int add(char** texts, void (*cb)(Fl_Widget*, void*), void* arg, int n);
  // Makes item n current (and with run, runs its callback and redraws); 0 when there is no item n.
  int set_item_focus(int n, int run);
  void set_next_item();
  void set_prev_item();
  Zn_Choice_Item* get_item() const { return current_; }
  int get_item_focus() const { return index_; }
  int item_count() const { return count_; }
  void volume_key_enable(int on) { volume_keys_ = (uint8_t)(on != 0); }
  int volume_key_enable() const { return volume_keys_; }
  void menu_key_enable(int on) { menu_key_ = (uint8_t)(on != 0); }
  int menu_key_enable() const { return menu_key_; }
  void set_callback_enable(int on) { callbacks_enabled_ = (uint8_t)(on != 0); }

  void draw() override;
  int handle(int event) override;

  // The side arrows, shared by all choosers, loaded by the first one.
  static Zn_Pixmap* right_arrow_pix;
  static Zn_Pixmap* left_arrow_pix;
  static Zn_Pixmap* right_arrow_pix_unfocus;
  static Zn_Pixmap* left_arrow_pix_unfocus;

 private:
  Zn_Choice_Item* item_at(int n) const;
  // The item at index becomes current and runs its callback (or the chooser's).
  void after_step();

  signed char count_ = 0;
  signed char index_ = 0;
  uint8_t callbacks_enabled_ = 0;
  uint8_t volume_keys_ = 0;
  uint8_t menu_key_ = 0;
  tagQDlist* items_ = nullptr;
  Zn_Choice_Item* current_ = nullptr;
};
