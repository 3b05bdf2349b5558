// The graphical side's one application handle, _QApp, and the switch between
// its top-level screens: q_app_change_window, which also tells the call
// manager which screen is up and commits changed settings; the thin layer
// wm_* over the window manager with the global key callback wm_cb and the
// status icons; and two look-ups into the call manager's shared records.
// Everything here runs in the APP task; the call manager's task reads only
// the current state, through q_app_current_state.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"

class Fl_Widget;
class Fl_Window;

constexpr int Q_APP_ANIMATIONS = 15;
constexpr int Q_APP_LCD_LINES = 6;
constexpr int Q_APP_LCD_TEXT = 50;
constexpr int Q_APP_CALL_NUMBER = 32;
// q_app_change_window's answer for a window it does not handle.
constexpr int Q_APP_ERR_WINDOW = 301;

struct _QApp {
  int req_fd;        // requests to the call manager ("APPCM", written here)
  int ind_fd;        // indications from it ("APPCM", read here)
  int kbd_fd;        // key records ("KBDCM", read here)
  int kbd_peer_fd;   // the other side of "KBDCM"; not used here
  QMutex app_cm_mutex;
  Fl_Window* mainmenu_win;
  Fl_Window* video_win;
  Fl_Window* call_win;
  Fl_Window* enbloc_win;
  Fl_Window* idle_win;   // null: the executive/secretary status screen
  Fl_Window* aom_win;
  Fl_Window* soft_win;
  Fl_Window* default_idle_win;
  Fl_Window* hotel_win;
  Fl_Window* speeddial_win;
  Fl_Widget* animation[Q_APP_ANIMATIONS];
  char* alias;
  int registered;
  int menu_timer_on;
  int anim_frozen;
  // Set while an executive/secretary text selection starts during a call:
  // the call window's soft-key list, shown again, keeps its focused entry
  // once and clears it (clear: the first entry gets the focus).
  int soft_focus_keep;
  int current_window;    // Q_APP_STATE_*, -1 at start
  int current_anim;
  int menu_timeout;      // seconds
  int backlight_timeout; // seconds
  int backlight_mode;    // MyPhoneBacklightTimeout; 3: dark only at night
  int backlight_from;    // 1..12 p.m.
  int backlight_until;   // 1..12 a.m.
  // the call manager's shared records, valid from the first registration on
  QCmSoftMenu* soft_menu;
  QCmProgramKey* program_key;
  QCmPhoneSetup* phone_setup;
  QCmForward* forward;
  uint8_t* program_msg;
  uint8_t* text_msg;
  QCmExecSecr* exec_secr;
  uint8_t* spot_choice;
  uint8_t* idle_screen;
  uint8_t* onoff_disp;
  uint8_t* phone_start;
  uint32_t* clock_mode;
  char call_number[Q_APP_CALL_NUMBER];
  char lcd_text[Q_APP_LCD_TEXT];
  char lcd_line[Q_APP_LCD_LINES][Q_APP_LCD_TEXT];
  Fl_Widget* lcd_box[Q_APP_LCD_LINES];
  int font_color;
};
typedef _QApp QApp;

// The one handle (static storage: every field 0 until q_app_handle_init).
_QApp* q_app_get_handle();
// Finds "APPCM" and "KBDCM", clears the registration fields and windows, and
// takes the time-outs from the settings; 0.
int q_app_handle_init(_QApp* app);
// 1 switched; Q_APP_ERR_WINDOW for a window it does not handle.
int q_app_change_window(_QApp* app, int window);
// The current Q_APP_STATE_* as the call manager's task reads it.
uint32_t q_app_current_state();
// Sets current_window (the screens that set a state without a switch use it).
void q_app_set_current_window(_QApp* app, int window);
// Commits changed settings: 1 at once (the entries and the file), 2 only
// cancels a pending commit, any other mode the entries now and the file 3 s
// later (a timer of the APP task's loop).
void xol_app_confs_flush(int mode);
// 1 while the 3 s commit is pending.
int xol_app_confs_flush_pending();
// The backlight time-out (seconds) of a MyPhoneBacklightTimeout mode: 600,
// 1800, 3600, and 60 for the night window (mode 3).
int q_app_backlight_timeout(int mode);
// Arms the pre-dial time-out (the toolkit's screen saver, which runs none); 1.
int q_app_set_screensaver(_QApp* app);
void q_app_show_icon(_QApp* app, int icon, int state);
void q_app_change_animation(_QApp* app, int index);
int q_app_get_soft_menu_index_by_menu_id(_QApp* app, uint8_t menu_id);
int q_app_get_program_key_index_by_key_id(_QApp* app, uint8_t key_id);
// Switches to the call window (a shell aid).
void test_function();

// ---- the window-manager layer ----
typedef Fl_Window* (*QAppFactory)(void*);
void wm_init();
Fl_Window* wm_add_app(QAppFactory factory);
Fl_Window* wm_add_app_force(QAppFactory factory, void* arg);
Fl_Window* wm_add_app_with_arg(QAppFactory factory, void* arg);
void wm_add_app_attr(Fl_Window* window, int state, int destroy_on_leave, QAppFactory prev_factory);
void wm_add_app_free_handle(Fl_Window* window, void (*fn)(void*));
void wm_add_app_free_handle_with_arg(Fl_Window* window, void (*fn)(void*), void* arg);
void wm_set_focus(Fl_Window* window);
void wm_show();
void wm_add_callback(void (*cb)(Fl_Widget*, void*));
void wm_restore_window();
Fl_Window* wm_get_current_window();
Fl_Window* wm_get_old_window();
// The idle window's status icons: 'swic' on "idle-win" when a slot's state changes.
void wm_icon_show(int icon, int state);
// The icon states by slot (non-zero shown), as the idle faces draw them.
extern int g_siIcon_[8];
// Forgets the icon states sent (a fresh start of the screens).
void wm_icon_reset();
// The window manager's callback: the keys no window took.
void wm_cb(Fl_Widget* widget, void* key);
// The window manager's server window id (0 before wm_show).
uint32_t wm_window_id();

// The PBX's error code as a "CRITICAL ERROR" information dialog, its text by
// protocol family (codes 400 and 450 open none).
void vantel_error_dialog(int code);
// The dialog callback of the hot-desk error: sends LOGOUT_REQ.
void hotdesk_login_req(Fl_Widget* widget, void* data);
// The text vantel_error_dialog shows for a code and family (empty: no dialog).
const char* vantel_error_text(int code, int family);

// What the window switch calls of screens built by other parts of the
// graphical side (the conference and executive/secretary windows, the
// pre-dial reset, the PBX display lines, the idle pop-up, the main menu's
// reset). Each registers its entries when it starts; an entry not yet
// registered is skipped.
struct QAppScreens {
  QAppFactory confer_group_window;       // state 3, built anew
  QAppFactory boss_status_window;        // state 0 while the executive mode is on
  void (*boss_status_window_free)(void*);
  int (*is_boss_msg_on)();
  void (*boss_msg_destroy)();
  void (*call_enbloc_initialize)();
  void (*show_small_lcd)(_QApp* app);
  int (*get_abs_call_status)();
  void (*idle_popup)();
  void (*remove_call_count)();
  void (*mainmenu_index_init)();
  void (*mainmenu_name_init)();
  void (*set_confer_restore_entry)(int entry);
};
// Takes the table's non-null entries (each screen registers its own);
// null forgets every entry.
void q_app_register_screens(const QAppScreens* screens);
// The entries registered so far.
const QAppScreens& q_app_registered_screens();
