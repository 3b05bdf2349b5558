// The conference windows: the group list (the window of the conference
// state), the registration and new group windows that fill a group in, the
// group call window that calls a stored group's ticked numbers, and the
// permanent conference call window that shows the members of a running
// conference with their states. The groups are the store's
// (app_lib/xol-app-conference); requests go to the call manager through the
// call window's "conf-call" mailbox. Everything runs in the APP task.
#pragma once
#include <FL/Fl_Window.H>

#include <cstdint>

#include "app_lib/xol-app-conference/q_app_confer_doc.h"

class Zn_Text;
class Zn_Check_Button;

// Registers the conference entry of the main menu, the group list with the
// window switch, and builds the conference call window once; 0. Called at
// every registration.
int q_app_conference_init();

// ---- the group list ----
Fl_Window* app_confer_group_window(void* arg);
// 1: opened from the main menu (escape goes back to it); 0: opened for the
// call manager (escape goes to the idle screen).
void set_confer_restore_entry(int entry);
// The item texts of the list last built (null past the last item).
const char* q_app_conf_grp_item(int i);

// ---- the entry windows ----
// The group index 0..4 to edit, or -1 (as intptr_t) for a new group.
Fl_Window* q_app_conf_register_window(void* arg);
Fl_Window* q_app_conf_new_window(void* arg);
// The open entry window's fields: 0 the name (registration window only),
// 1..4 the members' numbers; null when none is open.
Zn_Text* q_app_conf_entry_field(int i);

// ---- the group call window ----
// The group index 0..4 in the store.
Fl_Window* q_app_conf_each_window(void* arg);
// The open group call window's number field and tick box of row i (0..3).
Zn_Text* q_app_conf_each_field(int i);
Zn_Check_Button* q_app_conf_each_tick(int i);

// ---- the conference call window ----
Fl_Window* q_app_conf_call_window(void* arg);
void q_app_conf_call_start(int flag, _QConfGroup* group);
void q_app_conf_change_status(int flag, _QConfGroup* group);
// The window and its row fields (null before it is built).
Fl_Window* q_app_conf_call_win();
Zn_Text* q_app_conf_call_field(int row);
// The window's own flags.
int q_app_conf_is_master();
int q_app_conf_is_mute();

// ---- shared by the conference windows ----
// The 96 bytes of 'set\0' from four numbers (bytes 0-3 left for the request
// id, the numbers at 4, 27, 50 and 73, an empty one all zeros), posted on
// "conf-call".
void q_app_conf_post_set(const char* const numbers[Q_CONF_MEMBER_MAX]);
// A member's number field: digits, at most 22, telephone entry, no
// input-mode indicator, font 10, colour 60.
Zn_Text* q_app_conf_number_field(int x, int y, int w, int h);
// The one-pixel line across the screen at line_y and the hint (kept by the
// caller) below it.
void q_app_conf_line_and_hint(int line_y, char* hint_text);
// The default idle window becomes the current one and the state idle (the
// call-end key of the conference windows).
void q_app_conf_to_idle();
