// The My-phone menu of the main menu: the phone name shown to the PBX, the
// language (KP), the phone password, the lock (KP), protect mode, the
// version dialog and the factory reset. The reset, behind the phone
// password and a question, deletes the personal stores and their backups,
// the INI files, the user pictures, the user lists and the user ring tones,
// sets the ring type back to 0 and restarts the telephone. Runs in the APP
// task.
#pragma once
#include <cstdint>

class Fl_Widget;
class Fl_Window;

// The item ids of the menu built last; 255 for an item this PBX family
// does not offer.
extern int Q_APP_SET_NAME, Q_APP_SET_LANG, Q_APP_SET_CH_PASSWD, Q_APP_SET_LOCK, Q_APP_SET_PROTECTION,
    Q_APP_SET_PHONEVER, Q_APP_SET_PHONEINIT, Q_MYPHONE_MAX_ENTRY;
// The phone name's bytes written (a text of at most 19 bytes, zero after it).
constexpr int Q_APP_MY_NAME_LEN = 20;

// The menu's window factory (entry 6 of the main menu).
Fl_Window* app_myphone_window(void*);
// Fills the item labels and the language names from the string database.
void _q_app_myphone_open();
// The items' callback (the item id).
void _q_app_button_cb(Fl_Widget* widget, void* item);

// The phone-name dialog; its field's callback; the notice's callback.
void _q_app_myphone_name();
void _q_app_myphone_name_init();
void _q_app_myphone_name_cb(Fl_Widget* field, void* dialog);
void _q_app_myphone_name_set_ok_cb(Fl_Widget*, void*);
// The name as stored: spaces at both ends dropped, cut to 19 bytes on a
// character boundary, zero bytes up to the 20th.
void q_app_myphone_name_clean(const char* typed, char out[Q_APP_MY_NAME_LEN]);

// ---- factory reset ----
void _q_app_myphone_initialize();
void _q_app_initial_select_cb(Fl_Widget* widget, void* choice);
void _q_app_initial_timer_set();
void _q_app_initial_timer_stop();
// Deletes the data files, sets ring type 0 and arms the restart (2 s).
void _q_app_initial_main();
void sys_reboot(void*);

// Registers the My-phone entries of the main menu.
void q_app_myphone_init();
