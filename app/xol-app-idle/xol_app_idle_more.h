// The idle screens the PBX can choose besides the clock face: the hotel
// information board, the add-on module's key grid with its lamps, the
// soft-key list, the executive and secretary status screens, and the
// speed-dial window with its password dialog and its registration window.
// Each is an idle window of the shell (_QApp's hotel_win, aom_win, soft_win,
// speeddial_win; a null idle_win is the executive/secretary screen) with a
// hub mailbox of its own ("cm-hotel", "cm-aom", "cm-soft"). Everything runs
// in the APP task.
#pragma once
#include <cstddef>
#include <cstdint>

struct _QApp;
class Fl_Widget;
class Fl_Window;
class Zn_AOM_Button;

// Registers a screen's mailbox, with the application handle as its data,
// once a run (a window built again keeps the one registration).
void q_app_idle_more_register(const char* name, int32_t (*cb)(intptr_t, intptr_t, uint32_t, void*, int32_t));

// A text of the call manager's records copied into a field of `room`
// bytes: at most room - 1 bytes read and kept, never half of a two-byte
// character, the rest of the field zero.
void q_app_idle_more_copy(char* to, const char* from, size_t room);

// With the phone lock on, hands MENU or SEND to the lock's password gate
// (which replays it afterwards) and answers 1; 0 when the lock is off.
int q_app_idle_more_locked(int key, int state);

// Registers the factories with the registration and the window switch; 0.
int q_app_idle_more_init();

// The idle shortcuts these screens share: MENU opens the main menu
// ("idle-menu" "menu"), SEND the call log ("idle-pb" "shor"), a long SEND
// redials ("idle-pb" "long"); 1 handled. The main menu does not open in
// the state `menu_barred` (Q_APP_STATE_*).
int q_app_idle_more_shortcut(int key, int state, int menu_barred);

// ---- the hotel information board ----
Fl_Window* app_hotel_window(void* argument);
int _q_app_hotel_init(_QApp* app);
int32_t _q_app_idle_hotel_simple_cb(intptr_t source, intptr_t data, uint32_t code, void* payload, int32_t length);
int _hotel_event_handle(Fl_Widget* window, void* argument);
int _hotel_event_handle_sub_routine(int key, int state);
// Room texts and their fields: 12 of 17 bytes.
constexpr int Q_APP_HOTEL_TEXTS = 12;
constexpr int Q_APP_HOTEL_TEXT_SIZE = 17;

// ---- the soft-key list ----
constexpr int Q_APP_SOFT_KEYS = 18;
Fl_Window* app_soft_window(void* argument);
int32_t _q_app_idle_soft_simple_cb(intptr_t source, intptr_t data, uint32_t code, void* payload, int32_t length);
int _q_app_idle_soft_list(_QApp* app, int number);
int _soft_event_handle(Fl_Widget* window, void* argument);
int _soft_event_handle_sub_routine(int key, int state);
// Button i's label and whether it is shown (for the tests and the shell).
const char* q_app_soft_label(int i);
int q_app_soft_shown(int i);

// ---- the add-on module's key grid ----
Fl_Window* app_aom_window(void* argument);
void aom_page_set(int n);
int32_t _q_app_idle_aom_simple_cb(intptr_t source, intptr_t data, uint32_t code, void* payload, int32_t length);
void _q_app_aom_button_focus(_QApp* app, int position);
// The LED indication as it came on the pipe (508 bytes); 0, or -1 at the
// first key without a program-key entry or beyond the buttons.
int _q_app_idle_aom_led(_QApp* app, const uint8_t* record, int length);
int _aom_event_handle(Fl_Widget* window, void* argument);
int _aom_event_handle_sub_routine(int key, int state);
int q_app_aom_page_size();
int q_app_aom_key_max();
Zn_AOM_Button* q_app_aom_button(int position);
const char* q_app_aom_title();

// ---- the speed-dial window, its password and the registration window ----
constexpr int Q_APP_SPEEDDIAL_PWD_REGIST = 1;
constexpr int Q_APP_SPEEDDIAL_PWD_WINDOW = 2;
Fl_Window* app_speeddial_window(void* argument);
int _speeddial_key_handle(Fl_Widget* window, void* argument);
void q_app_speeddial_passwd(int flag);
Fl_Window* q_app_pbook_sub_speeddial_regist(void* argument);
Zn_AOM_Button* q_app_speeddial_button(int i);
// The registration window's button i, and its edit pop-up (null when closed).
Zn_AOM_Button* q_app_speeddial_reg_button(int i);
Fl_Window* q_app_speeddial_reg_popup();

// ---- the executive and secretary screens ----
Fl_Window* app_boss_status_window(void* argument);
void app_boss_status_window_freehandle(void* argument);
void app_boss_refresh_state();
int _boss_event_handle_sub_routine(int key, int state);
// The executive entry the message list shows, and the message window.
int q_app_boss_secr_index();
Fl_Window* q_app_boss_msg_window();
