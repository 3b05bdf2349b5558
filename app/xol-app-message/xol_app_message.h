// The message windows: the message menu with its counts, the received and
// sent lists and their views, the saved texts (menu, list, view, editor) and
// the compose window with its entry menu. They show copies of the boxes'
// records (app_lib/xol-app-message) and hand every change to the PBX to the
// short-message events (xol_app_sms_ind.h), which build an open list anew
// when a box changes. Everything runs in the APP task.
#pragma once
#include <FL/Fl_Window.H>

#include <cstddef>

#include "app/xol-app-main/xol_app.h"

// ---- start-up ----
// Registers the message menu with the main menu, the lists with the events
// and the received list with the idle pop-up and the My-phone status
// window; 0. Called at every
// registration (a restart of the screens may have forgotten them).
int q_app_message_windows_init();

// ---- the message menu and the lists ----
Fl_Window* app_message_window(void* arg);
// The received list; a non-zero argument says where it was opened from
// (1 the message menu, 2 the idle pop-up, 3 the My-phone status window),
// 0 keeps the last one. No window for an empty box.
Fl_Window* _q_app_mesg_sub_store(void* from);
void q_app_mesg_sub_store_free_handle(void*);
// The sent list; a non-zero argument opens it anew on its first row (a list
// built again keeps its row). No window for an empty box.
Fl_Window* q_app_mesg_sub_tx(void* anew);
void q_app_mesg_sub_tx_free_handle(void*);
// The menu's item texts as last built (item 0..3), for the screens' tests.
const char* q_app_mesg_main_text(int item);
// The row texts of the open received or sent list (null past the rows).
const char* q_app_mesg_rx_row(int i);
const char* q_app_mesg_tx_row(int i);
// The body of the open received or sent view ("" when none is open).
const char* q_app_mesg_view_text();

// ---- the saved texts ----
Fl_Window* q_app_mesg_charge(void* arg);
Fl_Window* _q_mesg_show_list(void* arg);
void _q_mesg_charge_free_handle(void*);
// The text of the saved-text view ("" when none is open).
const char* q_app_mesg_keep_view_text();

// ---- the compose window ----
// What the compose window is opened with; either text may be null.
struct QAppMesgComposeArg {
  const char* number;
  const char* text;
};
Fl_Window* q_app_mesg_send(void* arg);
Fl_Window* q_app_mesg_new_ex(void* arg);
// Opens the compose window in front with the number and text given (either
// may be null), the cursor where the user goes on writing.
void q_app_mesg_compose(const char* number, const char* text);
// The open compose window's fields (null when none is open).
class Zn_Text;
Zn_Text* q_app_mesg_compose_field(int row);

// ---- shared by the message windows ----
// Opens a window of a factory in front, destroyed when left, with its free
// function; the window, or null when the factory made none.
Fl_Window* q_app_mesg_open(QAppFactory factory, void* arg, void (*free_fn)(void*));
// The telephone's own number as handed over at registration, without the
// blanks that stand for its prefix, copied into out; null when the handle
// holds none (the message and conference windows compare numbers with it).
const char* q_app_own_number(char* out, size_t size);
// A sub-menu window of two items (title icon 3 with the clock), each with
// its own callback; the texts are kept by the caller.
Fl_Window* q_app_mesg_two_items(char* title, char* first, char* second, void (*first_cb)(Fl_Widget*, void*),
                                void (*second_cb)(Fl_Widget*, void*));
// A yes/no question (the no button focused, priority 4) that raises the
// call manager's protect-dialog counter for as long as it is open, however
// it goes; the callback gets 0 for yes, 1 for no.
class Zn_App_Dialog;
Zn_App_Dialog* q_app_mesg_confirm(int title_id, int text_id, void (*cb)(Fl_Widget*, void*));
// The number and call type 0xFF on the call window's "pb-call".
void q_app_mesg_dial(const char* number);
