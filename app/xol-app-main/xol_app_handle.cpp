// The application handle and the window switch (see xol_app.h): the
// handle's start values, q_app_change_window with its settings commit, the
// 3 s commit timer of the APP task's loop, the wm_* layer and its global key
// callback, the status icons, the PBX error dialog and the look-ups into the
// call manager's soft menus and program keys.
#include "app/xol-app-main/xol_app.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app_main.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-task/xol_cm_task.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_debug_print.h"
#include "common/common-if/q_if.h"
#include "common/common-qlib/core/q_sel.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "vx_io.h"

// The last state sent for each of the eight status icons, indexed by the slot that wm_icon_show
// derives from the icon number, not by the icon number itself.
int g_siIcon_[8];

namespace {
// The one handle that q_app_get_handle gives out. q_app_current_state reads it directly, so a
// window state set on any other _QApp does not show up there.
_QApp _app;
// Entries stay null until a screen registers them, so each call through this table is preceded by
// a null test and a missing screen simply drops its step.
QAppScreens g_screens{};

Zn_Wmanager* wm = nullptr;
uint32_t wm_wid = 0;

// The pending commit: the timer of the APP task's loop, and the loop's task.
tagQTimer* g_flush_timer = nullptr;
// Outlives vantel_error_dialog, so the text handed to the dialog stays valid after the function
// returns, until the next error overwrites it.
char error_code[128];

// The configuration commit's delay (ms) when a switch to idle leaves changes.
constexpr int kConfsFlushDelayMs = 3000;

// Turns the stored choice into the timeout kept in menu_timeout: 0 gives 30, 2 gives 180, and a
// value outside 0 to 2 falls back to the 60 of choice 1.
int menu_timeout_of(int v) {
  switch (v) {
    case 0: return 30;
    case 1: return 60;
    case 2: return 180;
    default: return 60;
  }
}

// The choices are not in ascending order: 3 is the shortest at 60, while 0 to 2 run from 600 to
// 3600. An unknown choice gets 1800, the same as choice 1.
int backlight_timeout_of(int v) {
  switch (v) {
    case 0: return 600;
    case 1: return 1800;
    case 2: return 3600;
    case 3: return 60;
    default: return 1800;
  }
}

// An hour text of the settings ("8"), or 0 when it holds no number.
int hour_of(intptr_t text) {
  const char* s = reinterpret_cast<const char*>(text);
  // The setting arrives as an integer that carries a pointer, so both null and -1 have to be
  // rejected before atoi reads through it.
  if (!s || text == -1) return 0;
  // A text without leading digits also yields 0, so callers cannot tell a missing hour from a
  // stored "0".
  return std::atoi(s);
}

// The writes to current_window in this file go through here, paired with the atomic load in
// q_app_current_state. The relaxed order protects the value alone: a reader in another task that
// sees the new window must not assume that other fields of the handle are up to date.
void set_state(_QApp* app, int window) { __atomic_store_n(&app->current_window, window, __ATOMIC_RELAXED); }

// Mode 1 drops the timer handle before it commits, so xol_app_confs_flush_pending answers 0 again
// once this has run, and the file is written without a further delay.
int confs_flush_timer_cb(void*, tagQTimer*) {
  xol_app_confs_flush(1);
  return 0;
}

void close_boss_popup(const char* text) {
  if (g_screens.is_boss_msg_on && g_screens.is_boss_msg_on()) {
    vx::printf("%s", text);
    if (g_screens.boss_msg_destroy) g_screens.boss_msg_destroy();
  }
}

// Leaves menu_timer_on set; the switch to idle resets it through clear_menu_timer.
void menu_timeout_cb(void*) {
  ZnFl::clear_screensaver();
  q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
}

// Unlike the menu's timeout this changes no window: it reports the timeout to the call manager.
// With no switch to clear the flag, it resets menu_timer_on itself.
void enbloc_timeout_cb(void*) {
  _QApp* app = q_app_get_handle();
  ZnFl::clear_screensaver();
  app->menu_timer_on = 0;
  q_app_cm_req_timeout(app);
}

// The main menu and q_app_set_screensaver arm the same ZnFl timer with different callbacks, and
// menu_timer_on marks it as armed by either. When the flag is 0 the timer is left alone.
void clear_menu_timer(_QApp* app) {
  if (app->menu_timer_on == 1) {
    ZnFl::clear_screensaver();
    app->menu_timer_on = 0;
  }
}
}  // namespace

_QApp* q_app_get_handle() { return &_app; }

// Merges rather than replaces: each non-null entry overwrites the stored one, so screens can
// register separately and in any order. A null entry cannot withdraw an earlier one; only a null
// table clears, and it clears everything.
void q_app_register_screens(const QAppScreens* screens) {
  if (!screens) {
    g_screens = QAppScreens{};
    return;
  }
  if (screens->confer_group_window) g_screens.confer_group_window = screens->confer_group_window;
  if (screens->boss_status_window) g_screens.boss_status_window = screens->boss_status_window;
  if (screens->boss_status_window_free) g_screens.boss_status_window_free = screens->boss_status_window_free;
  if (screens->is_boss_msg_on) g_screens.is_boss_msg_on = screens->is_boss_msg_on;
  if (screens->boss_msg_destroy) g_screens.boss_msg_destroy = screens->boss_msg_destroy;
  if (screens->call_enbloc_initialize) g_screens.call_enbloc_initialize = screens->call_enbloc_initialize;
  if (screens->show_small_lcd) g_screens.show_small_lcd = screens->show_small_lcd;
  if (screens->get_abs_call_status) g_screens.get_abs_call_status = screens->get_abs_call_status;
  if (screens->idle_popup) g_screens.idle_popup = screens->idle_popup;
  if (screens->remove_call_count) g_screens.remove_call_count = screens->remove_call_count;
  if (screens->mainmenu_index_init) g_screens.mainmenu_index_init = screens->mainmenu_index_init;
  if (screens->mainmenu_name_init) g_screens.mainmenu_name_init = screens->mainmenu_name_init;
  if (screens->set_confer_restore_entry) g_screens.set_confer_restore_entry = screens->set_confer_restore_entry;
}

// Returns the live table, not a copy, so a held reference also sees later registrations.
const QAppScreens& q_app_registered_screens() { return g_screens; }

// Reads the settings and looks up the pipes, so both must exist before this is called. The return
// value is 0 for a null handle too and tells nothing about success.
int q_app_handle_init(_QApp* app) {
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return 0;
  }
  // A pipe pair that is not found leaves the descriptors in the handle as they were.
  tagQIf* appcm = q_if_find("APPCM");
  tagQIf* kbdcm = q_if_find("KBDCM");
  if (appcm) {
    app->req_fd = (int)appcm->h2l_target;
    app->ind_fd = (int)appcm->l2h_target;
  }
  if (kbdcm) {
    app->kbd_fd = (int)kbdcm->h2l_target;
    app->kbd_peer_fd = (int)kbdcm->l2h_target;
  }
  app->app_cm_mutex = 0;
  app->alias = nullptr;
  app->registered = 0;
  app->menu_timer_on = 0;
  app->anim_frozen = 0;
  app->mainmenu_win = app->call_win = app->enbloc_win = app->idle_win = nullptr;
  app->aom_win = app->default_idle_win = app->hotel_win = app->speeddial_win = nullptr;
  app->soft_menu = nullptr;
  app->program_key = nullptr;
  app->phone_setup = nullptr;
  app->program_msg = app->text_msg = nullptr;
  app->exec_secr = nullptr;
  app->spot_choice = app->idle_screen = nullptr;
  // No window yet: until the first switch q_app_current_state returns this as 0xFFFFFFFF, which
  // matches none of the window states.
  set_state(app, -1);
  app->current_anim = -1;
  // One setting drives both users of the timer, the main menu and the pre-dial timeout. A stored
  // 2, for example, gives 180 for both.
  app->menu_timeout = menu_timeout_of((int)q_confs_get(Q_CONFS_MYPHONE_ENBLOC));
  int mode = (int)q_confs_get(Q_CONFS_MYPHONE_BACKLIGHT_TIMEOUT);
  app->backlight_timeout = backlight_timeout_of(mode);
  // Keeps the raw choice beside the value derived from it: a stored 3 leaves backlight_mode at 3
  // and backlight_timeout at 60.
  app->backlight_mode = mode;
  app->backlight_from = hour_of(q_confs_get(Q_CONFS_BACKLIGHT_TIME_START));
  app->backlight_until = hour_of(q_confs_get(Q_CONFS_BACKLIGHT_TIME_END));
  app->font_color = (int)q_confs_get(Q_CONFS_USER_DEFINED_FONT_COLOR);
  return 0;
}

uint32_t q_app_current_state() { return (uint32_t)__atomic_load_n(&_app.current_window, __ATOMIC_RELAXED); }

void q_app_set_current_window(_QApp* app, int window) {
  if (app) set_state(app, window);
}

// Mode 2 only cancels a pending write, mode 1 commits and writes the file at once, and mode 0
// commits now and writes the file after kConfsFlushDelayMs. A pending timer is dropped first in
// every mode, so at most one exists and a repeated mode 0 starts the delay again.
void xol_app_confs_flush(int mode) {
  if (g_flush_timer) {
    q_sel_timer_clear(g_flush_timer);
    g_flush_timer = nullptr;
  }
  if (mode == 2) return;
  // committing runs every entry's flush callback that the explicit commit names
  q_confs_flush(Q_CONFS_CB_EXPLICIT);
  if (mode == 1) {
    q_confs_file_flush();
    return;
  }
  g_flush_timer = q_sel_timer_set(confs_flush_timer_cb, nullptr, kConfsFlushDelayMs);
}

int xol_app_confs_flush_pending() { return g_flush_timer != nullptr; }

// Returns 1 after a switch and Q_APP_ERR_WINDOW for a null handle or an unknown window. A missing
// window object is not an error: wm_set_focus ignores null, and the state still changes.
int q_app_change_window(_QApp* app, int window) {
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return Q_APP_ERR_WINDOW;
  }
  // opening the menu leaves changes pending, returning to idle writes them
  // 3 s later, every other switch at once
  if (q_confs_is_changed(0)) xol_app_confs_flush(window == 2 ? 2 : window == 0 ? 0 : 1);
  // The settings commit has already happened at this point, even for an id that ends in the
  // default branch.
  switch (window) {
    case Q_APP_STATE_CALL:
      close_boss_popup("change call window... boss msg popup destroy!!\n");
      if (g_screens.call_enbloc_initialize) g_screens.call_enbloc_initialize();
      q_app_reset_backlight_state();
      wm_set_focus(app->call_win);
      set_state(app, Q_APP_STATE_CALL);
      clear_menu_timer(app);
      // Text may have been stored before the call window came up; a first character in either line
      // is enough to show the display.
      if ((app->lcd_line[0][0] || app->lcd_line[1][0]) && g_screens.show_small_lcd) g_screens.show_small_lcd(app);
      // The second argument is 0 for the call and idle windows and 1 for the pre-dial, menu and
      // conference windows. A new window has to pick one of the two.
      q_app_cm_req_prog_busy(app, 0, Q_APP_STATE_CALL);
      vx::printf("[%s: %d] Q_APP_WINDOW_CALL\n", __func__, __LINE__);
      break;
    case Q_APP_STATE_ENBLOC:
      // The shared timer is neither armed nor cleared by this case; q_app_set_screensaver is what
      // arms it with the pre-dial callback.
      close_boss_popup("change enbloc window... boss msg popup destroy!!\n");
      wm_set_focus(app->enbloc_win);
      set_state(app, Q_APP_STATE_ENBLOC);
      q_app_cm_req_prog_busy(app, 1, Q_APP_STATE_ENBLOC);
      vx::printf("[%s: %d] Q_APP_WINDOW_ENBLOC\n", __func__, __LINE__);
      break;
    case Q_APP_STATE_IDLE:
      // Ending both strings at their first character is enough to empty them, and it keeps the
      // next switch to the call window from showing the text of the previous call.
      app->lcd_line[0][0] = 0;
      app->lcd_line[1][0] = 0;
      clear_menu_timer(app);
      q_app_cm_req_prog_busy(app, 0, Q_APP_STATE_IDLE);
      if (!app->idle_win) {
        // This branch does not store the boss status window in idle_win, so as long as that field
        // stays null the choice is made again on the next switch to idle. The default window, in
        // contrast, is stored and reused.
        if (app->exec_secr && app->exec_secr->mode != 0 && g_screens.boss_status_window) {
          Fl_Window* w = wm_add_app_force(g_screens.boss_status_window, nullptr);
          if (w) {
            wm_add_app_free_handle(w, g_screens.boss_status_window_free);
            // The third argument asks for the window to be destroyed when it is left, which suits
            // a window that is created anew by force on each visit.
            wm_add_app_attr(w, 0, 1, nullptr);
            wm_set_focus(w);
          }
        } else {
          app->idle_win = app->default_idle_win;
          wm_set_focus(app->idle_win);
        }
      } else {
        wm_set_focus(app->idle_win);
      }
      set_state(app, Q_APP_STATE_IDLE);
      // The three outcomes exclude each other: with the add-on window as idle screen neither the
      // popup nor the count removal runs, and the count is removed only when no absence status is
      // reported.
      if (app->idle_win && app->idle_win == app->aom_win) {
        q_simplemsg_send_with_name(0, "cm-aom", Q_SIMPLEMSG_CMD('f', 'c', 'u', 's'), nullptr, 0);
      } else if (g_screens.get_abs_call_status && g_screens.get_abs_call_status()) {
        if (g_screens.idle_popup) g_screens.idle_popup();
      } else if (g_screens.remove_call_count) {
        g_screens.remove_call_count();
      }
      break;
    case Q_APP_STATE_MAINMENU:
      // Both run before the focus moves, so the menu is prepared when it comes to the front.
      if (g_screens.mainmenu_index_init) g_screens.mainmenu_index_init();
      if (g_screens.mainmenu_name_init) g_screens.mainmenu_name_init();
      wm_set_focus(app->mainmenu_win);
      set_state(app, Q_APP_STATE_MAINMENU);
      q_app_cm_req_prog_busy(app, 1, Q_APP_STATE_MAINMENU);
      // Arms the return to idle. The flag on the next line must go with it, because
      // clear_menu_timer and the key handler disarm the timer only when it is set.
      ZnFl::set_screensaver(app->menu_timeout, menu_timeout_cb, app);
      app->menu_timer_on = 1;
      break;
    case Q_APP_STATE_CONFERENCE: {
      // The state is set before the window is built and stays set even when no factory is
      // registered or none could be created; the call manager is told in those cases as well.
      set_state(app, Q_APP_STATE_CONFERENCE);
      if (g_screens.confer_group_window) {
        Fl_Window* w = wm_add_app_force(g_screens.confer_group_window, nullptr);
        if (w) {
          wm_add_app_attr(w, 0, 1, nullptr);
          wm_set_focus(w);
        }
      }
      q_app_cm_req_prog_busy(app, 1, Q_APP_STATE_CONFERENCE);
      if (g_screens.set_confer_restore_entry) g_screens.set_confer_restore_entry(0);
      break;
    }
    default:
      q_assert_failed("0", __FILE__, __LINE__);
      return Q_APP_ERR_WINDOW;
  }
  return 1;
}

int q_app_backlight_timeout(int mode) { return backlight_timeout_of(mode); }

// Replaces the menu's callback with the pre-dial one on the shared timer, using the same
// menu_timeout. The answer is 1 even for a null handle.
int q_app_set_screensaver(_QApp* app) {
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return 1;
  }
  ZnFl::set_screensaver(app->menu_timeout, enbloc_timeout_cb, app);
  app->menu_timer_on = 1;
  return 1;
}

void q_app_show_icon(_QApp*, int icon, int state) { wm_icon_show(icon, state); }

// An index of -1 only hides the current animation. While anim_frozen is set, the new index is
// recorded but its widget stays hidden.
void q_app_change_animation(_QApp* app, int index) {
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return;
  }
  if (app->current_anim != -1) {
    // An index past the table counts as an empty slot, and an empty slot ends the call before
    // anything changes.
    Fl_Widget* cur = app->current_anim < Q_APP_ANIMATIONS ? app->animation[app->current_anim] : nullptr;
    if (!cur) return;
    cur->hide();
  }
  if (index >= 0) {
    Fl_Widget* w = index < Q_APP_ANIMATIONS ? app->animation[index] : nullptr;
    if (!w) return;
    bool again = w->visible() && app->current_anim == index;
    w->hide();
    if (!app->anim_frozen && !again) w->show();
  }
  app->current_anim = index;
}

// Returns the position in the table, not the id, and the first match wins if an id occurs twice;
// -1 stands for no table or no match.
int q_app_get_soft_menu_index_by_menu_id(_QApp* app, uint8_t menu_id) {
  if (!app || !app->soft_menu) return -1;
  uint32_t count = app->soft_menu->count;
  const uint32_t room = sizeof app->soft_menu->data / sizeof app->soft_menu->data[0];
  // The count is stored apart from the array, so it is capped at the array's size to keep the
  // search inside it.
  if (count > room) count = room;
  for (uint32_t i = 0; i < count; ++i)
    if (app->soft_menu->data[i].id == menu_id) return (int)i;
  return -1;
}

// Searches like the soft-menu look-up, but answers -1 until the handle is marked as registered,
// even if a key table is already present.
int q_app_get_program_key_index_by_key_id(_QApp* app, uint8_t key_id) {
  if (!app || !app->registered || !app->program_key) return -1;
  uint32_t count = app->program_key->count;
  const uint32_t room = sizeof app->program_key->data / sizeof app->program_key->data[0];
  if (count > room) count = room;
  for (uint32_t i = 0; i < count; ++i)
    if (app->program_key->data[i].id == key_id) return (int)i;
  return -1;
}

void test_function() { q_app_change_window(q_app_get_handle(), Q_APP_STATE_CALL); }

// ---------------------------------------------------------------- the window-manager layer

void wm_init() {
  // a second power-on in the same process (the tests' reboots) starts afresh
  delete wm;
  // FLTK adds a new widget to whichever group is still open; clearing the current group keeps the
  // new manager from becoming a child of a leftover one.
  Fl_Group::current(nullptr);
  wm = new Zn_Wmanager(0, 0, 320, 0, nullptr);
  // Closes the group that the constructor opened, so widgets created later do not land in the
  // manager by accident.
  wm->end();
  wm_wid = 0;
  wm_icon_reset();
}

// The three variants differ in the force flag and the argument given to the manager. Before
// wm_init they all answer null, which callers must expect.
Fl_Window* wm_add_app(QAppFactory factory) { return wm ? wm->add_app(factory, 0, nullptr) : nullptr; }
Fl_Window* wm_add_app_force(QAppFactory factory, void* arg) { return wm ? wm->add_app(factory, 1, arg) : nullptr; }
Fl_Window* wm_add_app_with_arg(QAppFactory factory, void* arg) {
  return wm ? wm->add_app(factory, 0, arg) : nullptr;
}

// A null prev_factory leaves the window's predecessor as it is instead of clearing it.
void wm_add_app_attr(Fl_Window* window, int state, int destroy_on_leave, QAppFactory prev_factory) {
  if (!wm || !window) return;
  wm->add_app_attr(window, state, destroy_on_leave);
  if (prev_factory) wm->set_prev_app(window, prev_factory);
}

void wm_add_app_free_handle(Fl_Window* window, void (*fn)(void*)) {
  if (wm && window) wm->add_app_free_handle(window, fn, nullptr);
}

void wm_add_app_free_handle_with_arg(Fl_Window* window, void (*fn)(void*), void* arg) {
  if (wm && window) wm->add_app_free_handle(window, fn, arg);
}

// The null test is what lets q_app_change_window run for screens that have not been built: the
// focus then stays where it was.
void wm_set_focus(Fl_Window* window) {
  if (wm && window) wm->set_focus(window, 0);
}

void wm_show() {
  if (!wm) return;
  wm->show();
  // Holds the low 32 bits of the manager's address, so on a 64-bit target it serves as an
  // identifier and cannot be turned back into a pointer. It is 0 until the manager has been shown.
  wm_wid = (uint32_t)(uintptr_t)wm;
}

uint32_t wm_window_id() { return wm_wid; }

void wm_add_callback(void (*cb)(Fl_Widget*, void*)) {
  if (wm) wm->callback(cb, wm);
}

void wm_restore_window() {
  if (wm) wm->restore_old_window();
}

Fl_Window* wm_get_current_window() { return Zn_Wmanager::get_current_window(); }
Fl_Window* wm_get_old_window() { return Zn_Wmanager::get_old_window(); }

// Sends no message to the idle window. Afterwards, showing an icon with state 0 counts as
// unchanged and is dropped.
void wm_icon_reset() {
  for (int& s : g_siIcon_) s = 0;
}

void wm_icon_show(int icon, int state) {
  int slot;
  // The eight accepted icon numbers map one to one onto slots 0 to 7, so no two icons share a
  // remembered state. Other numbers, such as 3 or 6, are ignored.
  switch (icon) {
    case 1: slot = 0; break;
    case 2: slot = 3; break;
    case 4: slot = 5; break;
    case 5: slot = 7; break;
    case 7: slot = 6; break;
    case 8: slot = 2; break;
    case 9: slot = 1; break;
    case 11: slot = 4; break;
    default: return;
  }
  // Repeated states stop here, so the idle window's mailbox gets a message only on a change.
  if (g_siIcon_[slot] == state) return;
  g_siIcon_[slot] = state;
  // The payload is the pointer value itself, with length 0, so there is no memory to own or free.
  // Icon 4 with state 1 travels as 0x401; a state above 255 would run into the icon's bits.
  q_simplemsg_send_with_name(0, "idle-win", Q_SIMPLEMSG_CMD('s', 'w', 'i', 'c'),
                             reinterpret_cast<void*>((intptr_t)((icon << 8) | state)), 0);
}

// The key code arrives in the user-data pointer. A result of 1 from a successful switch stays
// below the limit tested at the end and prints nothing.
void wm_cb(Fl_Widget*, void* key) {
  if (ZnFl::event_key_status() != 0) return;
  _QApp* app = q_app_get_handle();
  int code = (int)(intptr_t)key;
  int result = 0;
  switch (code) {
    case 0xF807:   // MENU
      // The menu opens from the idle window only; in any other state the key does nothing here.
      if (app->current_window == Q_APP_STATE_IDLE) result = q_app_change_window(app, Q_APP_STATE_MAINMENU);
      break;
    case 0xF809:   // ESCAPE
      // The main menu leaves through a full switch to idle, which also stops its timer and informs
      // the call manager. Elsewhere the previous window is restored without touching
      // current_window here.
      if (app->mainmenu_win && wm_get_current_window() == app->mainmenu_win)
        result = q_app_change_window(app, Q_APP_STATE_IDLE);
      else
        wm_restore_window();
      break;
    case 0xF80A:   // CALL_END
      result = q_app_change_window(app, Q_APP_STATE_IDLE);
      break;
    case 0xF818:   // SPEAKER
      if (app->current_window == Q_APP_STATE_CONFERENCE) {
        app->menu_timer_on = 0;
        result = q_app_change_window(app, Q_APP_STATE_IDLE);
        q_app_cm_req_prog_busy(app, 0, Q_APP_STATE_IDLE);
      } else {
        Zn_Wmanager::remove_dialog_all(1);
        // With a timer running, the speaker key ends it and reports idle to the call manager, but
        // the window on screen is not changed here.
        if (app->menu_timer_on) {
          ZnFl::clear_screensaver();
          app->menu_timer_on = 0;
          q_app_cm_req_prog_busy(app, 0, Q_APP_STATE_IDLE);
        }
      }
      break;
    case 0xF820:   // ON_HOOK
      Zn_Wmanager::remove_dialog_all(1);
      break;
    case 0xF821:   // OFF_HOOK
      Zn_Wmanager::remove_dialog_all(1);
      // In the pre-dial window the lifted handset dials the digits and the
      // window stays until the call window takes over: reporting the idle
      // screen here would make the call manager drop the dialling and take
      // the handset for hung up, so that putting it back told the PBX nothing.
      if (app->menu_timer_on && app->current_window != Q_APP_STATE_CONFERENCE &&
          app->current_window != Q_APP_STATE_ENBLOC) {
        ZnFl::clear_screensaver();
        app->menu_timer_on = 0;
        q_app_cm_req_prog_busy(app, 0, Q_APP_STATE_IDLE);
      }
      break;
    default:
      break;
  }
  if (result > 10) mPrintf("/n/n***ERROR CODE : [%d]", result);
}

// ---------------------------------------------------------------- the PBX error dialog

const char* vantel_error_text(int code, int family) {
  // Shared by all codes without a text of their own, so a returned pointer of that kind is valid
  // only until the next such call. Family 0 with code 5, for example, has no entry and becomes
  // "VERS_CHK_5".
  static char text[64];
  const char* t = nullptr;
  if (family == 1) {
    switch (code) {
      case 1: t = "Upgrade Start, Wait Moments, And Auto Reboot"; break;
      case 2: t = "Invalid phone type"; break;
      case 3: t = "Maximum # of Large phone"; break;
      case 4: t = "IPP Registration error "; break;
      case 5: t = "IP address conflict"; break;
      case 6: t = "IPP Registration lock   "; break;
      case 7: t = "IPP Password error "; break;
      case 8: t = "IPP Reg. pswd change error"; break;
      case 9: t = "Invalid registration of user id "; break;
      case 10: t = "Invalid mac address"; break;
      case 11: t = "Invalid registration msg size"; break;
      default: break;
    }
  } else {
    switch (code) {
      case 1: t = "DB Download Not Complete"; break;
      case 2: t = "Not exist Phone # !!"; break;
      case 3: t = "Invalid mac address"; break;
      case 4: t = "IP address conflict"; break;
      case 6: t = "IPP Password error "; break;
      case 7: t = "Not exist password "; break;
      case 8: t = "Maximum # of Large phone"; break;
      case 10: t = "IPT Manager Restart!"; break;
      default: break;
    }
  }
  // These codes are handled after the tables because they lie outside both. 176 has a text in
  // either family, while 177 has one only in family 1 and otherwise falls through to
  // "VERS_CHK_177".
  if (code == 176) t = "Invalid FWD Number";
  if (code == 177 && family == 1) t = "Forward Setting is \nnot allowed.";
  if (code == 400 || code == 450) return "";
  if (t) return t;
  std::snprintf(text, sizeof text, "VERS_CHK_%d", code);
  return text;
}

// Passed to the error dialog as its callback in hot-desk mode; it asks the call manager for a
// logout.
void hotdesk_login_req(Fl_Widget*, void*) {
  vx::printf("[%s : %d] .....\n", __func__, __LINE__);
  q_app_cm_req_logout_req(q_app_get_handle());
}

// Codes 400 and 450 return before any dialog is built, the first with a trace and the second
// silently.
void vantel_error_dialog(int code) {
  int family = get_protocol_type();
  if (code == 400) {
    vx::printf("\n##%s::VANTEL_APP_PHONE_SETUP_ERROR", __func__);
    return;
  }
  if (code == 450) return;
  std::snprintf(error_code, sizeof error_code, "%s", vantel_error_text(code, family));
  mPrintf("Server Send Error Code !!!! Error code = %s", error_code);
  int timeout = 60;
  void (*cb)(Fl_Widget*, void*) = nullptr;
  if (family == 0) {
    // Here the dialog's timeout follows the restart's random waiting time plus 10: a waiting time
    // of 20 gives 30 instead of the usual 60.
    if (code == 10) timeout = (int)q_cm_restart_state().random_waiting_time + 10;
  } else {
    const char* hot = sys_getenv("HOTDESK_MODE");
    // Only the exact value "1" counts, and an unset variable is tested for first. Codes 2 to 10
    // then get the short timeout and the logout callback; 1, 11 and 176 keep the timeout of 60 and
    // no callback.
    if (hot && !std::strcmp(hot, "1") && code >= 2 && code <= 10) {
      vx::printf("[%s: %d] ....err = %d\n", __func__, __LINE__, code);
      timeout = 3;
      cb = hotdesk_login_req;
    }
  }
  static char title[] = "CRITICAL ERROR";
  q_dialog_info(title, error_code, cb, timeout, DIALOG_ICON_ALERT, 0, 0, 10, 4, 0);
}
