// The root window of the screen, which decides which application window is in
// front: applications are registered by their window factory; the manager
// builds their windows, remembers the one in front before (the predecessor),
// hides or destroys the window that leaves the front, puts the keyboard focus
// back where it was (also inside a paged list) when an application returns,
// keeps the open dialogs and the "top" dialogs by priority, and passes every
// key no window used to its own callback (the shell's global key handler).
#pragma once
#include <FL/Fl_Window.H>

#include <cstdint>
#include <list>
#include <vector>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

// What the manager asks of a dialog window (the dialogs implement it).
class Zn_Wm_Dialog {
 public:
  virtual ~Zn_Wm_Dialog() = default;
  virtual int top_enable() const = 0;     // stays above every application window
  virtual int top_priority() const = 0;   // smaller is more important; ordinary dialogs 4
  virtual int get_dialog_type() const = 0;   // 1: a menu dialog
  virtual int wm_reg_init() const = 0;    // non-zero once registered
};

// Waking the display is a hook the shell above registers when it starts;
// until then its calls are counted and dropped. Removing all dialogs resets
// the call manager's protect-dialog counter (JwCmProtectDialogSet(2)); a
// test may watch those calls through the protect hook instead.
void zn_wm_set_wake_hook(void (*hook)());
void zn_wm_set_dialog_protect_hook(void (*hook)(int state));
int zn_wm_dropped_hook_calls();
// Wakes the display through the registered hook (dialogs call it when they appear).
void zn_wm_wake_display();

class Zn_Wmanager : public Zn_Window_Base {
 public:
  static constexpr int kFocusPathMax = 201;
  enum { APP_CREATED = 0, APP_FRONT = 1, APP_DESTROYED = 2, APP_HIDDEN = 3 };
  enum { ADD_REUSE = 0, ADD_NEW = 1, ADD_RESTORE = 2 };
  typedef Fl_Window* (*Factory)(void*);

  struct AppInfo {
    Fl_Window* window = nullptr;
    Factory factory = nullptr;
    void* argument = nullptr;
    void* free_argument = nullptr;
    void (*free_fn)(void*) = nullptr;
    int state = APP_CREATED;
    uint16_t depth = 0;
    uint16_t path[kFocusPathMax] = {};
    int destroy_on_leave = 0;
    AppInfo* predecessor = nullptr;
  };

  Zn_Wmanager(int x, int y, int w, int h, char* label = nullptr);
  ~Zn_Wmanager() override;

  Fl_Window* add_app(Factory factory, int mode, void* argument);
  void add_app_attr(Fl_Window* window, int state, int destroy_on_leave);
  void add_app_free_handle(Fl_Window* window, void (*free_fn)(void*), void* argument);
  int set_prev_app(Fl_Window* window, Factory factory);
  void set_focus(Fl_Window* window, int restore);
  void set_unfocus(Fl_Window* window);
  void save_focus(Fl_Window* window);
  void restore_old_window();
  AppInfo* find_window_info(Fl_Window* window);
  AppInfo* check_registered_window(Factory factory);
  int app_count() const { return (int)app_list_.size(); }

  static void add_dialog(Fl_Window* dialog);
  static void remove_dialog(Fl_Window* dialog);
  static void remove_dialog_all(int mode);
  static int top_dialog_show();
  static bool comp_dialog_priority(Fl_Window* d1, Fl_Window* d2);

  static Zn_Wmanager* root() { return _wm_root; }
  static Fl_Window* get_current_window() { return wm_focus_window_; }
  static Fl_Window* get_old_window() { return old_wm_focus_window_; }
  static const std::vector<Fl_Window*>& get_dialog_list() { return dialog_list_; }
  static const std::vector<Fl_Window*>& get_top_dialog_list() { return top_dialog_list_; }
  static int get_dialog_num() { return dialog_num_; }
  static int get_top_dialog_num() { return top_dialog_num_; }

  void draw() override;
  int handle(int event) override;

 private:
  void forget(AppInfo* info);
  static void close_dialog(size_t at);

  std::list<AppInfo*> app_list_;
  Fl_Callback* initial_callback_ = nullptr;   // FLTK's own (it would hide the root)
  static Zn_Wmanager* _wm_root;
  static Fl_Window* wm_focus_window_;
  static Fl_Window* old_wm_focus_window_;
  static std::vector<Fl_Window*> dialog_list_;
  static int dialog_num_;
  static std::vector<Fl_Window*> top_dialog_list_;
  static int top_dialog_num_;
};

// The toolkit-wide handler of events no window took: keys reach the root.
int Zn_Wmanager_handler(int event);
