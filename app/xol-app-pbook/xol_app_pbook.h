// The phonebook's windows: its start-up and main menu, the search menu and
// the group search, the entry list of one query with its row buttons, the
// entry view, the group window and the phonebook's small pop-ups. They read
// and change the stores only through the document layer
// (app_lib/xol-app-pbook/q_app_pbook_doc.h), show copies of records and are
// rebuilt from the store after every change. Dial requests leave on the
// call screen's mailbox "pb-call".
#pragma once
#include <FL/Fl_Widget.H>

#include <cstdint>

class Fl_Window;
class Zn_App_Dialog_Input;
struct tagQPbookDbBase;

// The entry list's argument: the query (tagQAppPbFindCmd 0..4), its key and
// the list's title. A null argument reopens the previous query.
struct QAppPbShowArg {
  uint32_t cmd;
  const char* key;
  const char* title;
};

// ---- start-up and main menu ----
// The one-time start-up: the stores (unless open already), the call-log
// mailboxes and the window modules; 0, or -1 when a module failed (a later
// call runs the steps again).
int q_app_pbook_init();
// The main menu's factory (argument not used).
Fl_Window* app_addressbook_window(void*);
// Fills the menu texts with the current counts; 0.
int q_app_pbook_main_init();
// The main menu's item count (7 on an IAP PBX, 8 with the alias item).
int q_app_pbook_main_entries();
const char* q_app_pbook_main_text(int item);

// ---- the shared pop-ups ----
// An input dialog: the first field gets the callback with the argument, the
// byte limit and the initial text; mode -1 shows the input-mode indicator,
// any other mode is set and the indicator hidden; argument 2 makes the
// field a telephone-number field.
Zn_App_Dialog_Input* q_app_pbook_popup_input(char* title, const char* text, Fl_Callback* cb, int mode, int maxbytes,
                                             void* arg);
// A question with OK and Cancel: the callback gets 0 for OK, 1 for Cancel
// (the dialog is gone by then; the argument is not used).
class Zn_App_Dialog_Msg;
class Zn_App_Dialog;
Zn_App_Dialog_Msg* q_app_pbook_popup_question(char* title, char* text, Fl_Callback* cb, void* arg);
// A numbered choice of n (< 10) texts; the callback gets the row chosen.
Zn_App_Dialog* q_app_pbook_popup_sel(char** texts, int n, void (*cb)(Fl_Widget*, void*), void* arg);
// A message that closes itself after 3 s.
Zn_App_Dialog_Msg* q_app_pbook_popup_warn(void* unused, char* text);
// The entries the last entry list found, formatted with the format, in a
// notice.
void _q_app_pbook_fine_cnt(const char* format);

// ---- groups ----
Fl_Window* q_app_pbook_sub_grp_window(void*);
void q_app_pbook_grp_free_func(void*);
int q_app_pbook_grp_init();

// ---- the entry list ----
Fl_Window* q_app_pbook_show(void* arg);
void q_app_pbook_show_free(void*);
// The registration window for the list's current entry.
void pbook_show_edit();
// The list as it stands: its rows, the current row, the number that Send
// dials and the found count.
int q_app_pbook_show_rows();
int q_app_pbook_show_current();
const char* q_app_pbook_show_selected();
int q_app_pbook_show_found();

// ---- the entry view ----
Fl_Window* q_app_pbook_show_name(void* arg);
void q_app_pbook_show_name_free(void*);
// Row i's text of the open view (null when none is open).
const char* q_app_pbook_view_row(int i);

// ---- searching ----
Fl_Window* q_app_pbook_sub_find(void*);
int q_app_pbook_find_init();
void show_pbook_find_window(int cmd, const char* title, const char* key);
Fl_Window* q_app_pbook_find_grp(void*);
void q_app_pbook_find_grp_free(void*);

// ---- the registration and edit form ----
class Zn_Text;
class Zn_Choice;
// The form's factory: empty, or preset from the entry (a tagQPbookDbBase).
Fl_Window* q_app_pbook_sub_register(void* entry);
int q_app_pbook_reg_init();
void q_app_pbook_reg_free(void*);
// Leading or trailing blanks removed in place; the text.
char* leftTrim(char* text);
char* rightTrim(char* text);
// The open form's fields: row 0 name, 1..5 numbers, 6 e-mail, 8 memo; the
// short-key fields 0..3; the group chooser (null when no form is open).
Zn_Text* q_app_pbook_reg_field(int row);
Zn_Text* q_app_pbook_reg_key(int i);
Zn_Choice* q_app_pbook_reg_group();

// ---- the call log ----
// The list of one class (the argument's cmd: tagQAppCLogDir; null keeps the
// class of the previous build), its free handle and the view of row i
// (the argument is the index).
Fl_Window* q_app_pbook_show_clog(void* arg);
void q_app_pbook_clog_free(void*);
Fl_Window* _q_app_pbook_view_window(void* index);
// Opens the list of a class in front; 0, or -1.
int q_app_pbook_clog_show_class(int cls);
// The open list's rows (-1 when none is open), row i's text, the current
// row, the view's two texts (null when no view is open), and whether the
// view is to be closed before the next save or deletion.
int q_app_pbook_clog_rows();
const char* q_app_pbook_clog_row(int i);
int q_app_pbook_clog_current();
const char* q_app_pbook_clog_view_text(int i);
int q_app_pbook_clog_depth();
// The time of a record in the format (local time, strftime): a leading "0"
// and the "0" at position 3 of a text beginning with a digit become blanks,
// else the "0" at position 8; one static buffer, valid until the next call.
const char* _q_app_get_time_log(const char* format, uint32_t time);
