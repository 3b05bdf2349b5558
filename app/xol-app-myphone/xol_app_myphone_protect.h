// The phone password and protect mode. The password is the four characters
// at the start of the call manager's phone_setup record, read and written
// under app_cm_mutex and never copied or traced on the graphical side. Every
// prompt that asks for it compares through compare_password, which compares
// in constant time and holds tries back after three wrong ones (2, 4, ... up
// to 64 seconds before the next try is compared). Protect mode (the setting
// MyPhoneProtect, 0 on) makes the idle screens hand their keys to the
// protect gate: a password pop-up, and after the right password the held key
// goes to the key routine of the screen in front. Here too: the protect-mode
// question of the My-phone menu, the change-password window and the
// lock-phone choice.
#pragma once
#include <cstdint>

class Fl_Widget;
class Fl_Window;
class Zn_App_Dialog_Base;
class Zn_Text;

constexpr int _Q_APP_PROTECT_YES = 0;   // MyPhoneProtect: protect mode on
constexpr int _Q_APP_PROTECT_NO = 1;    // off (the default)
constexpr int Q_APP_PASSWD_LEN = 4;
// The kinds of a gate request.
constexpr int Q_APP_PROTECT_IN_IDLE = 0;     // a key of an idle screen
constexpr int Q_APP_PROTECT_IN_MYPHONE = 1;  // the protect-mode switch of the My-phone menu
// Wrong tries compared at once; then the waits double from 2 s up to 64 s.
constexpr int Q_APP_PASSWD_FREE_TRIES = 3;
constexpr uint32_t Q_APP_PASSWD_HOLD_MAX_MS = 64000;

// ---- the password ----
// 0 when the text is the phone password, -1 otherwise: also when no
// phone_setup record has been handed over yet, and, without comparing,
// while a wait after wrong tries runs.
int compare_password(const char* text);
// Stores the text's first 4 bytes (a shorter text padded with zero bytes)
// as the phone password; 0, or -1 without a phone_setup record. The caller
// tells the call manager (q_app_cm_req_phone_setup).
int set_password(const char* text);
// Milliseconds until the next try is compared (0: now).
uint32_t q_app_passwd_hold_ms();
// Wrong tries counted since the last right one.
int q_app_passwd_failures();
// Forgets the wrong tries (a fresh start).
void q_app_passwd_reset();
// The wrong-password report of every prompt (title 7, string 94): up for
// 2 s, or for the wait before the next try is compared; `reopen` runs when
// it closes.
void q_app_passwd_wrong(void (*reopen)(Fl_Widget*, void*));

// ---- the protect gate ----
// 1 when protect mode is on.
int _q_app_myphone_protect_status();
// Holds the request (kind, key code, key state) and opens the password pop-up.
void _q_app_myphone_protect(int kind, int key, int state);
// Opens the gate's password pop-up for the pending request.
void _q_app_protect_passwd();
// Hands a held key to the key routine of the screen in front; that
// routine's result, or 0 when none is registered for it.
int _q_app_protect_idle_main(int key, int state);

// The key routines of the screens a held key is replayed to, and the My-phone
// status window's lock row, as their screens register them (null: none).
typedef int (*QAppKeyRoutine)(int key, int state);
struct QAppProtectRoutines {
  QAppKeyRoutine call;   // _call_event_handle_sub_routine
  QAppKeyRoutine cal;    // _cal_event_handle_sub_routine (default idle)
  QAppKeyRoutine aom;    // _aom_event_handle_sub_routine (add-on module, speed dial)
  QAppKeyRoutine soft;   // _soft_event_handle_sub_routine
  QAppKeyRoutine hotel;  // _hotel_event_handle_sub_routine
  QAppKeyRoutine boss;   // _boss_event_handle_sub_routine
  void (*refresh_lock_status)();
};
// Takes the table's non-null entries; null forgets them all.
void q_app_protect_register(const QAppProtectRoutines* routines);
// Hands the gate to the idle window's key handling and registers the key
// routines of the call, idle, add-on-module, soft-key, hotel and
// executive screens for the replay (the phonebook's start-up calls it).
void q_app_myphone_protect_init();

// ---- the windows ----
// The change-password window's factory.
Fl_Window* q_app_myphone_chg_passwd(void*);
// Opens the lock-phone password pop-up (1: opened from the status window).
void q_app_myphone_lock_phone(int from_status_window);
void q_app_lock_phone_init();

// The password pop-up open now (gate or lock choice), or null; its field.
Zn_App_Dialog_Base* q_app_protect_popup();
Zn_Text* q_app_protect_popup_field();
// The change-password window's field i (0 current, 1 new, 2 confirmation).
Zn_Text* q_app_chg_passwd_field(int i);
