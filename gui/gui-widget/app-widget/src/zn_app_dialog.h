// The small windows that appear over the application window in front:
// messages, questions, choices and menus. Zn_App_Dialog_Base carries the
// registration with the window manager (as a dialog and, optionally, as a
// top dialog of a priority), the key hook, the frame drawing and the closing
// rules; the message, text-input, value-choice and radio-choice dialogs and
// Zn_App_Dialog (up to three buttons and a selection callback, the ground of
// the pop-up helpers) derive from it. A dialog dims the window behind it while it is up.
#pragma once
#include <FL/Fl_Window.H>

#include <cstdint>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"

class Fl_Widget_Tracker;
class Zn_Title_Label;
class Zn_Button;
class Zn_Check_Button;
class Zn_Text;
class Zn_Choice;
class Zn_Scroll;
struct _QBitmap16;

// A dialog window is a top-level window whatever group is open when it is
// made (this base runs before the window's own constructor).
struct Zn_Dialog_Top_Level {
  Zn_Dialog_Top_Level();
};

typedef int (*Zn_Dialog_Key_Hook)(Fl_Widget*, void*);

class Zn_App_Dialog_Base : private Zn_Dialog_Top_Level, public Zn_Window_Base, public Zn_Wm_Dialog {
 public:
  Zn_App_Dialog_Base(int x, int y, int w, int h, char* title);
  ~Zn_App_Dialog_Base() override;

  void show() override;
  // The show of the Part's rules: 1 when shown, or the top-dialog step's
  // non-zero result when a more important top dialog holds it back.
  int show_dialog();
  void hide() override;
  void resize(int x, int y, int w, int h) override;
  int handle(int event) override;
  void draw() override;

  void destroy();
  void restore_app();
  // The dialog's own key hook, asked before the default key handling.
  void add_window_callback(Zn_Dialog_Key_Hook cb, void* arg) {
    own_cb_ = cb;
    own_arg_ = arg;
  }
  void key_enabled(int on) { key_enabled_ = on; }
  int key_enabled() const { return key_enabled_; }
  void top_enable(int on) { top_enable_ = on; }
  int top_enable() const override { return top_enable_; }
  void top_priority(int p) { top_priority_ = p; }
  int top_priority() const override { return top_priority_; }
  void wm_reg_init(int on) { registered_ = on; }
  int wm_reg_init() const override { return registered_; }
  void set_dialog_type(int t) { dialog_type_ = t; }
  int get_dialog_type() const override { return dialog_type_; }
  void dialog_destructor_callback(void (*cb)(Fl_Widget*)) { destructor_cb_ = cb; }
  void (*dialog_destructor_callback())(Fl_Widget*) { return destructor_cb_; }
  Zn_Title_Label* title() const { return title_; }
  Fl_Window* app_window() const { return app_window_; }

  // The default key handling of a dialog (a non-zero result consumes the key).
  virtual int default_callback_int();
  // The key hook every dialog installs: a dialog with keys disabled eats them.
  static int default_callback(Fl_Widget*, void* self);

 protected:
  int own_hook(int& result);
  static void auto_destroy_cb(void* window);

 private:
  int settle_top_dialogs();
  void draw_background();

  int key_enabled_ = 1;
  int top_enable_ = 0;
  int top_priority_ = 4;
  int registered_ = 0;
  int dialog_type_ = 0;
  Zn_Title_Label* title_ = nullptr;
  Fl_Window* app_window_ = nullptr;
  Zn_Dialog_Key_Hook own_cb_ = nullptr;
  void* own_arg_ = nullptr;
  void (*destructor_cb_)(Fl_Widget*) = nullptr;
  Fl_Widget_Tracker* old_focus_ = nullptr;   // where the focus was before the dialog took it
};

// ---- message dialogs ----
enum DialogMsgType {
  DIALOG_MSG_PLAIN = 0, DIALOG_MSG_TALL = 1, DIALOG_MSG_TALL2 = 2, DIALOG_MSG_PLAIN2 = 3,
  DIALOG_MSG_MENU = 4, DIALOG_MSG_OK = 5, DIALOG_MSG_OK_CANCEL = 6,
};

class Zn_App_Dialog_Msg : public Zn_App_Dialog_Base {
 public:
  Zn_App_Dialog_Msg(DialogMsgType type, char* title, char* message);
  void add_ok_callback(Fl_Callback* cb, void* arg);
  void add_cancel_callback(Fl_Callback* cb, void* arg);
  void add_menu_callback(Fl_Callback* cb, void* arg);
  Fl_Box* msg_box() const { return msg_box_; }
  Zn_Button* ok_button() const { return ok_; }
  Zn_Button* cancel_button() const { return cancel_; }
  Zn_Button* small_button() const { return small_; }

 private:
  DialogMsgType type_;
  Fl_Box* msg_box_ = nullptr;
  Zn_Button* ok_ = nullptr;
  Zn_Button* cancel_ = nullptr;
  Zn_Button* small_ = nullptr;
};

// ---- text input ----
enum DialogInputType { DIALOG_INPUT_ONE = 0, DIALOG_INPUT_TWO = 1 };

class Zn_App_Dialog_Input : public Zn_App_Dialog_Base {
 public:
  Zn_App_Dialog_Input(DialogInputType type, char* title, char* caption);
  Zn_Text* textbox1() const { return textbox1_; }
  Zn_Text* textbox2() const { return textbox2_; }
  Fl_Box* string_box1() const { return string_box1_; }
  Fl_Box* string_box2() const { return string_box2_; }
  void add_textbox1_callback(Fl_Callback* cb, void* arg);
  void add_textbox2_callback(Fl_Callback* cb, void* arg);
  void mode_window_enable(int on);
  int mode_window_enable() const { return mode_window_; }

 private:
  DialogInputType type_;
  Zn_Text* textbox1_ = nullptr;
  Zn_Text* textbox2_ = nullptr;
  Fl_Box* string_box1_ = nullptr;
  Fl_Box* string_box2_ = nullptr;
  int mode_window_ = 0;
};

// ---- value choice ----
enum DialogChoiceType { DIALOG_CHOICE_SMALL = 0, DIALOG_CHOICE_LARGE = 1 };

class Zn_App_Dialog_Choice : public Zn_App_Dialog_Base {
 public:
  Zn_App_Dialog_Choice(DialogChoiceType type, char* title, int);
  int add_items(char** items, Fl_Callback* cb, int n, int when, void* arg, int focus);
  void add_callback(Fl_Callback* cb, void* arg);
  void set_item_focus(int i);
  void set_focus_enable(int on);
  Zn_Choice* get_choice() const { return choice_; }

 private:
  DialogChoiceType type_;
  Zn_Choice* choice_;
};

// ---- radio choices ----
class Zn_App_Dialog_RadioChoice : public Zn_App_Dialog_Base {
 public:
  Zn_App_Dialog_RadioChoice(char* title, int list);
  ~Zn_App_Dialog_RadioChoice() override;
  void add_items(char** labels, int n, int focus);
  void add_callback(Fl_Callback* cb, int when);
  void set_item_focus(int i);
  Zn_Check_Button** radio_btns() const { return radio_; }
  int get_radio_count() const { return nCount_; }
  Zn_Scroll* scroll() const { return scroll_; }

 private:
  Zn_Check_Button** radio_ = nullptr;
  int nCount_ = 0;
  int list_;
  Zn_Scroll* scroll_ = nullptr;
};

// ---- the dialog of the pop-up helpers ----
typedef void (*Zn_Sel_Callback)(Fl_Widget*, void*);
typedef int (*Zn_Sel_Callback2)(Fl_Widget*, int, void*);

class Zn_App_Dialog : public Zn_App_Dialog_Base {
 public:
  Zn_App_Dialog(char* title, int x, int y, int w, int h);
  ~Zn_App_Dialog() override;

  int handle(int event) override;
  void resize(int x, int y, int w, int h) override;
  int default_callback_int() override;
  virtual void resize_inbox(int top, int bottom);

  void insert_button(int max, char** names, int init_val, Zn_Sel_Callback cb);
  void add_callback(Zn_Sel_Callback cb);
  void add_callback(Zn_Sel_Callback2 cb, void* arg);
  // Closes the dialog and reports the selection (-1: closed without one).
  void btn_callback(int index);
  int add_resized_child(Fl_Widget* w);
  void get_client_rect(int& x, int& y, int& w, int& h);
  void exec_destroy_cb(int on) { exec_destroy_cb_ = on; }
  int exec_destroy_cb() const { return exec_destroy_cb_; }
  void set_callback_called(int on) { callback_called_ = on; }
  int get_callback_called() const { return callback_called_; }
  int button_count() const { return max_btn_; }
  Zn_Button* button(int i) const { return i >= 0 && i < 3 ? btn_[i] : nullptr; }
  Zn_Sel_Callback sel_callback() const { return sel_callback_; }

  // The callback of a button or row of a dialog: its argument is the index.
  static void button_callback(Fl_Widget* w, void* index);

  static constexpr int kMaxButtons = 3;

 private:
  static void auto_destroyed(void* window);

  int max_btn_ = 0;
  int callback_called_ = 0;
  int exec_destroy_cb_ = 0;
  Zn_Sel_Callback sel_callback_ = nullptr;
  Zn_Sel_Callback2 sel_callback2_ = nullptr;
  void* sel_arg_ = nullptr;
  Fl_Widget* inbox_[3] = {nullptr, nullptr, nullptr};
  Zn_Button* btn_[3] = {nullptr, nullptr, nullptr};
};

// The two built-in 69 x 25 pictures of the OK and Cancel buttons.
extern const _QBitmap16 qbmp_dialog_focus_btn_img;
extern const _QBitmap16 qbmp_dialog_unfocus_btn_img;

// The toolkit's own alignment bits (wrap at spaces, wide pitch) of an
// alignment value kept apart from FLTK's stock bits.
void zn_set_align(Fl_Widget* w, int align);

// Telephone keys the dialogs know.
constexpr int ZN_KEY_MENU = 0xF807, ZN_KEY_ESCAPE = 0xF809, ZN_KEY_CALL_END = 0xF80A;
constexpr int ZN_KEY_SPEAKER = 0xF818, ZN_KEY_ON_HOOK = 0xF820, ZN_KEY_OFF_HOOK = 0xF821;
