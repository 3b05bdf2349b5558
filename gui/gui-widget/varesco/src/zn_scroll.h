// The paged list of every menu, sub-list, choice list and call window: rows
// laid out by their creator and shown a page at a time, a scroll bar with a
// thumb, the page position in a title bar, and the telephone's keys as focus
// moves (arrows that wrap, page keys, number keys that pick a row, and the
// soft keys at both edges that pick a row of the page).
#pragma once
#include <FL/Fl_Group.H>

#include <vector>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Title_Label;

class Zn_Scroll : public Zn_Group_Base {
 public:
  Zn_Scroll(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Scroll() override;

  void set_increment(int pitch) { pitch_ = pitch; }
  int get_increment() const { return pitch_; }
  void set_line_per_page(int n) { rows_ = n; }
  void set_items_per_page(int n) { items_ = n; }
  int get_items_per_page() const { return items_; }
  void set_dss_button_use(int on) { dss_ = on; }
  int get_dss_button_use() const { return dss_; }
  void set_aom_style(int style, int count) {
    aom_ = style;
    aom_count_ = count;
  }
  int get_aom_style(int = 0) const { return aom_; }
  void set_scroll_enabled(int on) { scroll_enabled_ = on; }
  int get_scroll_enabled() const { return scroll_enabled_; }
  void scroll_shaft_gap_t(int gap);
  int scroll_shaft_gap_t() const { return gap_; }
  void set_updated_title(Zn_Title_Label* t) { title_ = t; }
  Zn_Title_Label* get_updated_title() const { return title_; }
  void default_focus_child(int i) { default_child_ = i; }
  int default_focus_child() const { return default_child_; }
  int current_focus_index() const { return focus_index_; }
  int current_page();
  int total_page();

  void scroll_to_index(int i, int run_callback);
  void scroll_to_index(int i) { scroll_to_index(i, 0); }
  void set_focus_widget(int i) { scroll_to_index(i, 0); }
  void scroll_to_page(int p);
  void scroll_to_first();
  void scroll_to_last();
  int get_page_from_index(int i);
  int get_row_index(int i);
  int get_total_row() const;
  void update_scroll_info();
  void init();
  void deinit();
  void update_title_label();
  void bbox(int& x, int& y, int& w, int& h);
  static void draw_clip(void* self, int x, int y, int w, int h);
  // The rows a page of the last layout (at least 1).
  int rows_per_page() const { return rows_; }

  void draw() override;
  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;

 private:
  struct Pos {
    int x, y;
  };
  bool laid_out() const { return !saved_.empty(); }
  void measure_visible();
  void page_data();
  void move_children(int offset);
  void draw_scroll_bar();
  bool bar_shown() const { return total_pages_ >= 2 && scroll_enabled_; }
  int group_rest(int event);
  int arrow(int key);
  int aom_target(int key, int i) const;
  void run_own_callback();

  int pitch_ = 39;
  int rows_ = 5;
  int page_ = -1;
  int total_pages_ = 0;
  int dss_ = 0;
  int items_ = 5;
  Zn_Title_Label* title_ = nullptr;
  int scroll_enabled_ = 1;
  int aom_ = 0;
  int aom_count_ = 0;
  int bar_x_, bar_y_, bar_w_, bar_h_;
  int thumb_x_, thumb_y_, thumb_w_, thumb_h_;
  int gap_ = 7;
  int focus_index_ = -1;
  int default_child_ = -1;
  std::vector<Pos> saved_;
  int top_ = 0, bottom_ = 0;
};
