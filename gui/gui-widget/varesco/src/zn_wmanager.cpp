// The window manager (see zn_wmanager.h): registration by factory, bringing
// to and taking from the front, the focus path (at most 201 levels; a deeper
// focus keeps the path recorded before), the return to the predecessor, the
// dialog lists, and the keys no window used.
#include "gui/gui-widget/varesco/src/zn_wmanager.h"

#include <FL/Fl.H>

#include <algorithm>
#include <memory>

#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"

// the window manager's traces, by its own module
Q_TRACE_UNIT(Q_MOD_WM);

namespace {
// Keeps one application window in front, remembers which one it came from, and looks after the
// dialogs above it. add_app() registers a window under its factory, and set_focus() brings it
// forward, sending the former front window through set_unfocus(), which closes dialogs, saves the
// focus path and hides or destroys the window. The record outlives a destroyed window, so
// add_app() or set_focus() can build it again and restore_old_window() can go back to it. The
// front window and the dialog lists are static, shared state that a new manager resets.
void (*g_wake)() = nullptr;
void (*g_protect)(int) = nullptr;
int g_dropped = 0;

// Without a hook the call is only counted, which zn_wm_dropped_hook_calls() reports.
void wake() {
  if (g_wake) g_wake();
  else ++g_dropped;
}
// the call manager's protect-dialog counter, unless a test watches it
void protect(int state) {
  if (g_protect) g_protect(state);
  else JwCmProtectDialogSet((uint32_t)state);
}
// The result is null for a window that is not a Zn_Wm_Dialog. Such a window counts as not
// top-enabled and has priority 4.
Zn_Wm_Dialog* info(Fl_Window* d) { return d ? dynamic_cast<Zn_Wm_Dialog*>(d) : nullptr; }
int top_enabled(Fl_Window* d) {
  Zn_Wm_Dialog* i = info(d);
  return i ? i->top_enable() : 0;
}
int priority(Fl_Window* d) {
  Zn_Wm_Dialog* i = info(d);
  return i ? i->top_priority() : 4;
}
}  // namespace

void zn_wm_set_wake_hook(void (*hook)()) { g_wake = hook; }
void zn_wm_set_dialog_protect_hook(void (*hook)(int)) { g_protect = hook; }
int zn_wm_dropped_hook_calls() { return g_dropped; }
void zn_wm_wake_display() { wake(); }

Zn_Wmanager* Zn_Wmanager::_wm_root = nullptr;
Fl_Window* Zn_Wmanager::wm_focus_window_ = nullptr;
Fl_Window* Zn_Wmanager::old_wm_focus_window_ = nullptr;
std::vector<Fl_Window*> Zn_Wmanager::dialog_list_;
int Zn_Wmanager::dialog_num_ = 0;
std::vector<Fl_Window*> Zn_Wmanager::top_dialog_list_;
int Zn_Wmanager::top_dialog_num_ = 0;

Zn_Wmanager::Zn_Wmanager(int, int, int w, int h, char* label) : Zn_Window_Base(0, 0, w, h, label) {
  widget_type(ZN_TYPE_WMANAGER);
  // The callback in place at construction is remembered so that handle() can tell whether the
  // owner has since set one of its own.
  initial_callback_ = callback();
  Fl::add_handler(Zn_Wmanager_handler);
  _wm_root = this;
  dialog_list_.clear();
  dialog_num_ = 0;
  top_dialog_list_.clear();
  top_dialog_num_ = 0;
  wm_focus_window_ = old_wm_focus_window_ = nullptr;
}

Zn_Wmanager::~Zn_Wmanager() {
  Fl::remove_handler(Zn_Wmanager_handler);
  for (AppInfo* a : app_list_) delete a;
  app_list_.clear();
  if (_wm_root == this) _wm_root = nullptr;
}

Zn_Wmanager::AppInfo* Zn_Wmanager::find_window_info(Fl_Window* window) {
  if (!window) {
    q_trace("can't find Window Info.\n");
    q_assert_text("can't find Window Info.");
    return nullptr;
  }
  for (AppInfo* a : app_list_)
    if (a->window == window) return a;
  return nullptr;
}

// The factory pointer is an application's identity: add_app() uses this lookup to keep one record
// per factory.
Zn_Wmanager::AppInfo* Zn_Wmanager::check_registered_window(Factory factory) {
  if (!factory) {
    q_trace("can't find Window Info.\n");
    q_assert_text("can't find Window Info.");
    return nullptr;
  }
  for (AppInfo* a : app_list_)
    if (a->factory == factory) return a;
  return nullptr;
}

// A record leaves the list: no other record keeps it as its predecessor.
void Zn_Wmanager::forget(AppInfo* info) {
  app_list_.remove(info);
  // restore_old_window() follows these pointers, so one left to the deleted record would dangle.
  for (AppInfo* a : app_list_)
    if (a->predecessor == info) a->predecessor = nullptr;
  delete info;
}

Fl_Window* Zn_Wmanager::add_app(Factory factory, int mode, void* argument) {
  if (!factory) {
    q_assert_text("handle");
    return nullptr;
  }
  AppInfo* rec = check_registered_window(factory);
  // In these two modes a live window is returned as it is and a destroyed one is built again in
  // its old record.
  if (rec && (mode == ADD_REUSE || mode == ADD_RESTORE)) {
    if (rec->state == APP_DESTROYED) {
      rec->window = factory(argument);
      rec->state = APP_CREATED;
      // Reuse makes the present front window the one to return to. Restore keeps the recorded
      // predecessor, so going back step by step follows the original chain.
      if (mode == ADD_REUSE) {
        AppInfo* front = wm_focus_window_ ? find_window_info(wm_focus_window_) : nullptr;
        // A window must not become its own predecessor, or a return from it would lead nowhere.
        rec->predecessor = front != rec ? front : nullptr;
      }
    }
    rec->argument = argument;
    return rec->window;
  }
  // In any other mode the old record is dropped and the application is registered afresh.
  if (rec) forget(rec);
  // owned until listed: a task stopped inside the factory frees it
  std::unique_ptr<AppInfo> a(new AppInfo);
  a->window = factory(argument);
  if (!a->window) return nullptr;
  a->factory = factory;
  a->argument = argument;
  a->predecessor = wm_focus_window_ ? find_window_info(wm_focus_window_) : nullptr;
  app_list_.push_back(a.get());
  // Ownership passes to the list only after push_back() has succeeded.
  return a.release()->window;
}

void Zn_Wmanager::add_app_attr(Fl_Window* window, int state, int destroy_on_leave) {
  if (!window) {
    q_assert_text("window");
    return;
  }
  AppInfo* a = find_window_info(window);
  if (!a) return;
  a->destroy_on_leave = destroy_on_leave;
  // State 0 means that the recorded state stays.
  if (state) a->state = state;
}

void Zn_Wmanager::add_app_free_handle(Fl_Window* window, void (*free_fn)(void*), void* argument) {
  if (!free_fn) {
    q_assert_text("free_handle");
    return;
  }
  AppInfo* a = window ? find_window_info(window) : nullptr;
  if (!a) return;
  a->free_fn = free_fn;
  a->free_argument = argument;
}

int Zn_Wmanager::set_prev_app(Fl_Window* window, Factory factory) {
  if (!window) {
    q_assert_text("window");
    return 0;
  }
  // No factory means no change and counts as success; 0 is returned when the window or the factory
  // is not registered.
  if (!factory) return 1;
  AppInfo* a = find_window_info(window);
  AppInfo* p = check_registered_window(factory);
  if (!a || !p) return 0;
  a->predecessor = p;
  return 1;
}

// The path runs from the focused widget up to the window, one child index per level. If the focus
// is child 2 of a group that is child 5 of the window, the path is {2, 5} with depth 2. Depth 0
// stands for the window itself. If the focus lies outside this window, the earlier path stays.
void Zn_Wmanager::save_focus(Fl_Window* window) {
  AppInfo* a = window ? find_window_info(window) : nullptr;
  Fl_Widget* f = Fl::focus();
  if (!a || !f || !window->contains(f)) return;
  if (f == window) {
    a->depth = 0;
    return;
  }
  // The path is gathered in a local array so that giving up halfway leaves the recorded one whole.
  uint16_t path[kFocusPathMax];
  int depth = 0;
  for (Fl_Widget* w = f; w != window; w = w->parent()) {
    if (depth == kFocusPathMax) return;   // deeper than a path holds: the earlier path stays
    path[depth++] = (uint16_t)w->parent()->find(w);
  }
  std::copy(path, path + depth, a->path);
  a->depth = (uint16_t)depth;
}

void Zn_Wmanager::set_unfocus(Fl_Window* window) {
  AppInfo* a = window ? find_window_info(window) : nullptr;
  if (!a) return;
  remove_dialog_all(1);
  // The focus has to be saved while the window is still shown and alive, as hiding or deleting it
  // loses the focus.
  save_focus(window);
  if (!a->destroy_on_leave) {
    window->hide();
    a->state = APP_HIDDEN;
    return;
  }
  delete a->window;
  a->window = nullptr;
  // The free function runs after the window is deleted, so what it releases is still there for the
  // window's destructor.
  if (a->free_fn) a->free_fn(a->free_argument);
  a->state = APP_DESTROYED;
}

void Zn_Wmanager::set_focus(Fl_Window* window, int restore) {
  wake();
  if (!window) {
    q_assert_text("window");
    return;
  }
  AppInfo* a = find_window_info(window);
  if (!a || window == wm_focus_window_) return;
  Fl_Window* previous = wm_focus_window_;
  old_wm_focus_window_ = previous;
  if (a->state == APP_DESTROYED) a->window = a->factory(a->argument);
  // The new front is set before the old window is left, because remove_dialog_all() activates
  // whatever wm_focus_window_ points to.
  wm_focus_window_ = a->window;
  if (previous) set_unfocus(previous);
  if (!a->window) {
    wm_focus_window_ = previous;
  } else {
    Fl_Window* w = a->window;
    if (!w->active()) w->activate();
    w->show();
    a->state = APP_FRONT;
    if (restore) {
      if (a->depth == 0) {
        w->take_focus();
      } else {
        Fl_Widget* at = w;
        bool reached = true;
        // The path was stored from the inside out, so it is walked from its end: {2, 5} takes
        // child 5 of the window, then child 2 of that.
        for (int k = a->depth - 1; k >= 0; --k) {
          Fl_Group* g = at->as_group();
          // The children may have changed since the path was saved. If a step no longer fits, the
          // walk stops and no widget is given the focus here.
          if (!g || a->path[k] >= g->children()) {
            q_assert_text("child");
            reached = false;
            break;
          }
          at = g->child(a->path[k]);
        }
        if (reached) {
          // An entry of a scroll list is reached by its index through the list instead of taking
          // the focus directly.
          Zn_Scroll* list = zn_widget_type(at->parent()) == ZN_TYPE_SCROLL ? dynamic_cast<Zn_Scroll*>(at->parent()) : nullptr;
          if (list) list->scroll_to_index(list->find(at));
          else at->take_focus();
        }
      }
    }
  }
  // Showing a window may cover the urgent dialogs, so they are raised again last.
  top_dialog_show();
}

void Zn_Wmanager::restore_old_window() {
  AppInfo* front = wm_focus_window_ ? find_window_info(wm_focus_window_) : nullptr;
  // With no front window or no predecessor there is nothing to return to, and the call does
  // nothing.
  if (!front || !front->predecessor || !front->predecessor->factory) return;
  Fl_Window* w = add_app(front->predecessor->factory, ADD_RESTORE, nullptr);
  if (!w) {
    q_assert_text("window");
    return;
  }
  set_focus(w, 1);
}

bool Zn_Wmanager::comp_dialog_priority(Fl_Window* d1, Fl_Window* d2) {
  if (!d1 || !d2) {
    q_assert_text("d1 && d2");
    return false;
  }
  return priority(d1) < priority(d2);
}

void Zn_Wmanager::add_dialog(Fl_Window* dialog) {
  if (!dialog) {
    q_assert_text("dialog");
    return;
  }
  Zn_Wm_Dialog* in = info(dialog);
  if (in && in->get_dialog_type() == 1) {
    // only one menu is open at a time
    for (size_t i = 0; i < dialog_list_.size(); ++i) {
      Zn_Wm_Dialog* o = info(dialog_list_[i]);
      if (o && o->get_dialog_type() == 1 && dialog_list_[i] != dialog) {
        // Closing shortens the list being walked, so the loop must end right after it.
        close_dialog(i);
        break;
      }
    }
  }
  dialog_list_.push_back(dialog);
  dialog_num_ = (int)dialog_list_.size();
  q_trace("after dialog add num[%d]\n", dialog_num_);
  if (!top_enabled(dialog)) return;
  int p = priority(dialog);
  // The list runs from the highest priority number to the lowest, and a new dialog goes before
  // those of equal number. Adding priority 1 to {3, 1, 0} gives {3, new 1, 1, 0}.
  auto at = std::find_if(top_dialog_list_.begin(), top_dialog_list_.end(),
                         [&](Fl_Window* d) { return priority(d) <= p; });
  top_dialog_list_.insert(at, dialog);
  top_dialog_num_ = (int)top_dialog_list_.size();
  q_trace("after TOP dialog add num [%d]\n", top_dialog_num_);
}

// A dialog missing from either list is simply passed over. The window itself is not deleted here;
// close_dialog() does that.
void Zn_Wmanager::remove_dialog(Fl_Window* dialog) {
  auto it = std::find(dialog_list_.begin(), dialog_list_.end(), dialog);
  if (it != dialog_list_.end()) dialog_list_.erase(it);
  dialog_num_ = (int)dialog_list_.size();
  q_trace("after dialog remove num[%d]\n", dialog_num_);
  auto t = std::find(top_dialog_list_.begin(), top_dialog_list_.end(), dialog);
  if (t == top_dialog_list_.end()) return;
  top_dialog_list_.erase(t);
  top_dialog_num_ = (int)top_dialog_list_.size();
  q_trace("after TOP dialog remove num[%d]\n", top_dialog_num_);
  if (top_dialog_list_.empty()) q_trace("after TOP dialog list all destroyed.\n");
}

void Zn_Wmanager::close_dialog(size_t at) {
  // The pointer is copied first because remove_dialog() erases the slot it came from.
  Fl_Window* d = dialog_list_[at];
  remove_dialog(d);
  delete d;
}

int Zn_Wmanager::top_dialog_show() {
  int shown = 0;
  // Hiding and showing can run window code that changes the list, so the loop walks a copy.
  std::vector<Fl_Window*> order = top_dialog_list_;
  for (Fl_Window* d : order)
    if (priority(d) < 2) {
      d->hide();
      d->show();
      shown = 1;
    }
  return shown;
}

void Zn_Wmanager::remove_dialog_all(int mode) {
  protect(2);
  if (dialog_list_.empty()) return;
  // Going backwards keeps the indexes still to be visited valid when an entry is removed.
  for (size_t i = dialog_list_.size(); i-- > 0;) {
    Fl_Window* d = dialog_list_[i];
    Zn_Wm_Dialog* in = info(d);
    // Mode 0 closes the dialogs that are not top-enabled, plain windows included. Other modes
    // close only those with wm_reg_init() set and a priority of 2 or more, so the ones
    // top_dialog_show() raises survive a change of window.
    bool close = mode == 0 ? !top_enabled(d) : (in && in->wm_reg_init() && priority(d) >= 2);
    if (close) close_dialog(i);
  }
  if (!wm_focus_window_) {
    q_assert_text("window");
    return;
  }
  if (!wm_focus_window_->active()) wm_focus_window_->activate();
}

void Zn_Wmanager::draw() {
  Zn_Window_Base::draw();
  if (wm_focus_window_) wm_focus_window_->show();
}

int Zn_Wmanager::handle(int event) {
  do_event_callback(event);
  // The key code travels in the callback's user-data argument. The result is 0 even after the
  // callback has run, so the key is not reported as used.
  if (event == FL_KEYBOARD && callback() && callback() != initial_callback_)
    callback()(this, reinterpret_cast<void*>((intptr_t)Fl::event_key()));
  return 0;
}

int Zn_Wmanager_handler(int event) {
  Zn_Wmanager* root = Zn_Wmanager::root();
  // Event 0 is answered as handled even when no manager exists.
  if (event == 0) return 1;
  if (!root) return 0;
  // a key press no window took (FLTK offers it once more as a shortcut)
  if (event == FL_SHORTCUT || event == FL_KEYBOARD) event = FL_KEYBOARD;
  return root->handle(event);
}
