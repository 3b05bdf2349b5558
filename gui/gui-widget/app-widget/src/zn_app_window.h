// The full-screen windows every application screen is built on: the
// application window with its title bar and, optionally, a paged list body
// and a framed sub-title; the window with a fixed number of item buttons and
// their callbacks; the numbered menu whose rows the digit keys pick; the
// plain list of buttons in one or two columns; and the set-up screens'
// message window. This file builds and lays them out; the window manager
// registers them.
#pragma once
#include <FL/Fl_Window.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Zn_Title_Label;
class Zn_Scroll;

class Zn_App_Window : public Zn_Window_Base {
 public:
  Zn_App_Window(int x, int y, int w, int h, char* label);
  Zn_App_Window(char* title, int list);
  Zn_App_Window(char* title, char* subtitle, int list);
  ~Zn_App_Window() override = default;

  Zn_Title_Label* title() const { return title_; }
  Zn_Scroll* scroll() const { return scroll_; }
  Fl_Window* window() { return this; }
  Zn_Box_Base* subtitle_box() const { return subtitle_; }

  // The key hook of an application window: every key goes on to the normal
  // handling.
  static int default_window_callback(Fl_Widget*, void*);
  // The framed sub-title's look.
  static void subtitle_drawer(Fl_Box* box);

 private:
  Zn_Title_Label* title_ = nullptr;
  Zn_Scroll* scroll_ = nullptr;
  Zn_Box_Base* subtitle_ = nullptr;
};

typedef void (*Zn_Item_Callback)(Fl_Widget*, void*);
typedef void (*Zn_Item_Event_Callback)(Fl_Widget*, int, void*);

class Zn_App_Widget : public Zn_App_Window {
 public:
  explicit Zn_App_Widget(int n);
  Zn_App_Widget(char* title, int list, int n);
  Zn_App_Widget(char* title, char* subtitle, int list, int n);
  ~Zn_App_Widget() override;

  virtual void set_label(char** labels, int n);
  void set_callback(Zn_Item_Callback* cbs, int n, void** args);
  void set_common_callback(Zn_Item_Callback cb, int n, void** args);
  void set_event_callback(Zn_Item_Event_Callback* cbs, int n, void** args);
  void set_common_event_callback(Zn_Item_Event_Callback cb, int n, void** args);
  // The focused item's index plus 1, or 0 when the focus is on none of them.
  int get_focus_item_index();
  Fl_Widget* nth_item(int i) const { return i < 0 || i >= count_ || !items_ ? nullptr : items_[i]; }
  Fl_Widget** get_item_all() const { return items_; }
  int item_count() const { return count_; }

 protected:
  void set_item(int i, Fl_Widget* w) {
    if (items_ && i >= 0 && i < count_) items_[i] = w;
  }

 private:
  void allocate(int n);
  int count_ = 0;
  Fl_Widget** items_ = nullptr;
  Zn_Item_Callback* items_callback_ = nullptr;
  void** btns_callback_arg_ = nullptr;
};

class Zn_App_Sub_Menu : public Zn_App_Widget {
 public:
  Zn_App_Sub_Menu(char* title, int list, int n, int type);
  Zn_App_Sub_Menu(int n, int type);
  Zn_App_Sub_Menu(char* title, char* subtitle, int list, int n);
  ~Zn_App_Sub_Menu() override;

  void set_label(char** labels, int n) override;
  void set_check_button(int i, int on);
  static void set_focus_index(Fl_Widget* w, int i);
  // The sub-menu's key hook (the digits pick a row of a menu without a list).
  static int key_hook(Fl_Widget* w, void* self);
  int list_flag() const { return list_; }
  const char* index_text(int i) const {
    return btns_index_str && i >= 0 && i < item_count() ? btns_index_str + kIndexWidth * i : nullptr;
  }

  static constexpr int kIndexWidth = 6;

 private:
  void make_rows();
  char* btns_index_str = nullptr;
  int type_;
  int list_;
};

class Zn_App_Sub_List : public Zn_App_Widget {
 public:
  Zn_App_Sub_List(char* title, int list, int n, int layout);
  Zn_App_Sub_List(int n, int layout);
  Zn_App_Sub_List(char* title, char* subtitle, int list, int n, int layout);
  ~Zn_App_Sub_List() override = default;

  // Focuses item k (1-based, in item order).
  void widget_take_focus(int k);
  // The position among the list's children of item k (two columns: the
  // buttons alternate left and right); -1 for no such item.
  int child_position(int k) const;
  int layout() const { return layout_; }

 private:
  void make_buttons();
  int layout_;
};

class App_Setup_Window : public Zn_App_Window {
 public:
  App_Setup_Window(char* title, char* message);
  Zn_Box_Base* message_box() const { return message_; }
  Zn_Box_Base* hint_box() const { return hint_; }

 private:
  Zn_Box_Base* message_;
  Zn_Box_Base* hint_;
};
