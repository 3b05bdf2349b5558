// The phone password, the protect gate, the change-password window and the
// lock-phone choice (see xol_app_myphone_protect.h).
#include "app/xol-app-myphone/xol_app_myphone_protect.h"

#include <FL/Fl.H>

#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-call/xol_app_call.h"
#include "app/xol-app-idle/xol_app_cal_window.h"
#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"

namespace {

// strings
constexpr int kStrYes = 13, kStrNo = 14, kStrError = 7, kStrInfo = 8, kStrSaved = 23, kStrCleared = 25,
              kStrCancelled = 28, kStrPassword = 93, kStrWrong = 94, kStrChgTitle = 402, kStrChgWrong = 406,
              kStrChgShort = 408, kStrChgDiffer = 409, kStrChgSpace = 410, kStrLockTitle = 411,
              kStrLockFirst = 412, kStrChgLabel = 585, kStrProtectTitle = 621, kStrProtectAsk = 622;
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;
constexpr int kPasswdBound = 1024;   // the longest text a prompt compares

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

// ---------------------------------------------------------------- the password
int g_failures = 0;
// Tick time in milliseconds at which the wait after wrong tries ends. 0 means no wait was set; a
// wait that has run out leaves the old time here until a right try or a reset clears it.
uint32_t g_hold_until_ms = 0;

// Writes through a volatile pointer, because the compiler may otherwise drop stores to a buffer
// that is not read again, and the password would stay in memory.
void wipe(void* p, size_t n) {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  while (n--) *b++ = 0;
}

// Counts one wrong try and, from the third on, starts a wait. The third gives shift 1 and 1000 <<
// 1 = 2000 ms, the fourth 4000 ms, the seventh 32000 ms; from the eighth the shift is 6 or more
// and the fixed maximum applies, so the shift itself cannot overflow. The counter stops at 1000.
void count_failure() {
  if (g_failures < 1000) ++g_failures;
  if (g_failures < Q_APP_PASSWD_FREE_TRIES) return;
  const int shift = g_failures - Q_APP_PASSWD_FREE_TRIES + 1;   // 1 after the third wrong try
  const uint32_t ms = shift >= 6 ? Q_APP_PASSWD_HOLD_MAX_MS : (1000u << shift);
  g_hold_until_ms = q_vxworks_tick_get_ms() + ms;
}

// The stored password's first four bytes, read under the lock; false
// without a record.
bool read_stored(char out[Q_APP_PASSWD_LEN + 1]) {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return false;
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  // Exactly four bytes are copied, since the password may fill all of them without a terminator.
  // The fifth byte of out is the terminator, and compare_password relies on it when it looks at
  // index 4.
  std::memcpy(out, app->phone_setup->passwd, Q_APP_PASSWD_LEN);
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  out[Q_APP_PASSWD_LEN] = 0;
  return true;
}

// ---------------------------------------------------------------- deferred steps
// A field's callback runs inside the field's own key handling; the pop-up or
// window that owns the field is closed only after that handling is over.
void defer(void (*fn)(void*), void* arg) { Fl::add_timeout(0.0, fn, arg); }

// ---------------------------------------------------------------- the password pop-up
enum PopupKind { kGate, kLock };
// The one password pop-up, shared by the gate and the lock choice, or null. popup_gone clears it
// when the dialog is destroyed, so close_popup does not have to.
Zn_App_Dialog_Input* g_popup = nullptr;
PopupKind g_popup_kind = kGate;
// Carries the typed text from the field's callback to the deferred popup_result. The fifth byte
// stays zero as terminator.
char g_typed[Q_APP_PASSWD_LEN + 1];
int g_typed_escape = 0;

// Destructor callback of the pop-up. A dialog that goes after a newer one has taken its place is
// not g_popup any more and must not clear the newer one's pointer or its protect flag.
void popup_gone(Fl_Widget* w) {
  if (w != g_popup) return;
  g_popup = nullptr;
  // Undoes the JwCmProtectDialogSet(1) of open_popup, which is made for the gate kind alone.
  if (g_popup_kind == kGate) JwCmProtectDialogSet(0);
}

int popup_key_hook(Fl_Widget*, void*) {
  // every key of the pop-up itself stays here but the call end
  return Fl::event_key() == (int)Q_KEY_CALL_END ? 0 : 1;
}

void close_popup() {
  if (Zn_App_Dialog_Input* d = g_popup) d->destroy();
}

void popup_field_cb(Fl_Widget* w, void*);

// Builds and shows the pop-up for either kind; the result comes back through popup_field_cb and
// popup_result. An open pop-up is closed first, so that g_popup stands for a single dialog. The
// kind is stored beside the pointer because popup_result and popup_gone both branch on it.
void open_popup(PopupKind kind, int title) {
  close_popup();
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, str(title), nullptr);
  Zn_Text* t = d->textbox1();
  t->set_maxbytes(Q_APP_PASSWD_LEN);
  t->set_style(ZN_TEXT_STYLE_PASSWORD);
  t->set_mode(ZN_MODE_NUMBER);
  t->set_mode_window_enable(0);
  d->mode_window_enable(0);
  d->add_textbox1_callback(popup_field_cb, nullptr);
  d->add_window_callback(popup_key_hook, nullptr);
  d->dialog_destructor_callback(popup_gone);
  g_popup = d;
  g_popup_kind = kind;
  if (kind == kGate) JwCmProtectDialogSet(1);
  d->end();
  d->show();
  t->take_focus();
}

void popup_result(void*);

// Takes the text out of the field and leaves the decision to popup_result, which runs after the
// key handling. The event key must be read here: by the time the timeout runs, Fl::event_key() may
// belong to another event.
void popup_field_cb(Fl_Widget* w, void*) {
  auto* t = static_cast<Zn_Text*>(w);
  g_typed_escape = Fl::event_key() == (int)Q_KEY_ESCAPE;
  wipe(g_typed, sizeof g_typed);
  // g_typed was zeroed just before, so a copy of at most four characters stays terminated. After
  // Escape it remains empty.
  if (!g_typed_escape) std::strncpy(g_typed, t->get_text(), Q_APP_PASSWD_LEN);
  t->clear_text();
  // The dialog's address goes along as a token, which lets popup_result notice that the pop-up was
  // closed or replaced in between.
  defer(popup_result, g_popup);
}

// The gate's pending request.
int _q_app_type = Q_APP_PROTECT_IN_IDLE;
// The held key and its state. They outlive a wrong try, so the key first pressed is still the one
// replayed when a later try succeeds.
int _idle_key = 0;
int _idle_state = 0;

// Runs when the wrong-password report closes. The request kind, key and state are left as they
// were, so the new pop-up serves the same request.
void gate_reopen(Fl_Widget*, void*) { _q_app_protect_passwd(); }
// The -1 keeps is_from_status_window as the first call set it.
void lock_reopen(Fl_Widget*, void*) { q_app_myphone_lock_phone(-1); }

void protect_select_cb(Fl_Widget*, void* choice);
void lock_matched();

// Second half of a password entry: closes the pop-up, compares, then goes on by kind. The lock
// kind opens the lock choice; the gate kind either asks the protect-mode question or replays the
// held key. Escape returns before the comparison and so does not count as a wrong try.
void popup_result(void* dialog) {
  if (dialog != g_popup) return;   // closed meanwhile
  const PopupKind kind = g_popup_kind;
  close_popup();
  if (g_typed_escape) return;      // the held key is dropped
  const int match = compare_password(g_typed);
  wipe(g_typed, sizeof g_typed);
  if (kind == kLock) {
    if (match != 0) q_app_passwd_wrong(lock_reopen);
    else lock_matched();
    return;
  }
  if (match != 0) {
    q_app_passwd_wrong(gate_reopen);
  } else if (_q_app_type == Q_APP_PROTECT_IN_MYPHONE) {
    // 0 when protect mode is on, 1 otherwise, the same numbering protect_select_cb uses for the
    // answers yes and no.
    int now = (int)q_confs_get(Q_CONFS_MYPHONE_PROTECT) == _Q_APP_PROTECT_YES ? 0 : 1;
    q_dialog_yes_no(str(kStrProtectTitle), str(kStrProtectAsk), str(kStrYes), str(kStrNo), (char)now,
                    protect_select_cb, 0, kPriority, 0);
  } else {
    _q_app_protect_idle_main(_idle_key, _idle_state);
  }
}

// Answer of the protect-mode question: 0 turns the mode on, 1 turns it off. Another value leaves
// the setting alone, skips the flush and reports the cancel text.
void protect_select_cb(Fl_Widget*, void* choice) {
  const int c = (int)(intptr_t)choice;
  int message = kStrCancelled;
  if (c == 0) {
    q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_YES);
    message = kStrSaved;
  } else if (c == 1) {
    q_confs_set(Q_CONFS_MYPHONE_PROTECT, _Q_APP_PROTECT_NO);
    message = kStrCleared;
  }
  if (c == 0 || c == 1) xol_app_confs_flush(0);
  q_dialog_info(str(kStrInfo), str(message), nullptr, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

// ---------------------------------------------------------------- replay
QAppProtectRoutines g_routines{};

// A restart of the target in this process: no pop-up, no pending key, no
// wrong tries counted, as after a power-on.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_popup = nullptr;
                             _idle_key = _idle_state = 0;
                             g_failures = 0;
                             g_hold_until_ms = 0;
                           }),
                           true);

// ---------------------------------------------------------------- lock choice
char* lock_submenu[3];
// Whether the lock choice was started from the status window. It is kept over the password pop-up
// and its retries until lock_set_ok_cb uses it.
int is_from_status_window = 0;
Zn_App_Dialog_RadioChoice* g_lock_choice = nullptr;

void lock_choice_gone(Fl_Widget* w) {
  if (w == g_lock_choice) g_lock_choice = nullptr;
}

// Runs when the saved notice closes. The call manager is told here, not when the item is picked,
// and then the status window's lock row is refreshed if the choice came from there and a routine
// is registered.
void lock_set_ok_cb(Fl_Widget*, void*) {
  q_app_cm_req_phone_setup(q_app_get_handle());
  if (is_from_status_window && g_routines.refresh_lock_status) g_routines.refresh_lock_status();
}

// The new lock value is already stored by lock_phone_sub_callback, so the notice appears even if
// the dialog has gone in the meantime; the comparison just prevents destroying it through a stale
// pointer.
void lock_choice_close(void* dialog) {
  if (dialog == g_lock_choice && g_lock_choice) g_lock_choice->destroy();
  q_dialog_info(str(kStrInfo), str(kStrSaved), lock_set_ok_cb, 1, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

// Stores the picked item, passed as a number in the pointer argument, as the lock value. The
// dialog is still inside its own callback here, so its destruction is deferred.
void lock_phone_sub_callback(Fl_Widget*, void* item) {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup || !g_lock_choice) return;
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  app->phone_setup->lock = (uint32_t)(intptr_t)item;
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  defer(lock_choice_close, g_lock_choice);
}

// Goes on after the right password. A stored value above 2 fits none of the three items: it is set
// to 0, reported and sent to the call manager, and no choice opens. Otherwise the choice opens on
// the current value.
void lock_matched() {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return;
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  const uint32_t lock = app->phone_setup->lock;
  if (lock > 2) app->phone_setup->lock = 0;
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  // Tests the copy taken under the lock, not the record. With a stored 5 the record already holds
  // 0 here, while the copy still says 5 and leads to the error report, which is made with the
  // mutex released.
  if (lock > 2) {
    vantel_error_dialog(400);
    q_app_cm_req_phone_setup(app);
    return;
  }
  // Fills lock_submenu before add_items is given the array.
  q_app_lock_phone_init();
  auto* d = new Zn_App_Dialog_RadioChoice(str(kStrLockTitle), 0);
  d->add_items(lock_submenu, 3, (int)lock);
  d->add_callback(lock_phone_sub_callback, 8);
  d->dialog_destructor_callback(lock_choice_gone);
  g_lock_choice = d;
  d->end();
  d->show();
  d->set_item_focus((int)lock);
}

// ---------------------------------------------------------------- change password
Zn_Text* passwdText[3] = {nullptr, nullptr, nullptr};
char labeltext[3][20];
// The open change-password window, or null. chg_result and chg_set_ok_cb check it before they
// touch the window or its fields.
Fl_Window* g_chg_window = nullptr;
int g_chg_escape = 0;

// The window forgets its fields however it goes.
class ChgPasswdWindow : public App_Setup_Window {
 public:
  ChgPasswdWindow() : App_Setup_Window(str(kStrChgTitle), nullptr) {}
  ~ChgPasswdWindow() override {
    // A newer window may already have taken the pointer, so it is cleared for this window alone.
    if (g_chg_window == this) g_chg_window = nullptr;
    for (Zn_Text*& t : passwdText) t = nullptr;
  }
  // shown, the current password's field has the focus
  void show() override {
    App_Setup_Window::show();
    Fl_Widget* f = Fl::focus();
    // A focus already inside the window is kept, so showing it again does not throw the user back
    // to the first field.
    if ((!f || !contains(f)) && passwdText[0]) passwdText[0]->take_focus();
  }
};

void chg_error(int message) {
  q_dialog_info(str(kStrError), str(message), nullptr, 2, DIALOG_ICON_ALERT, 0, 0, kFont, kPriority, 0);
}

void chg_clear_all() {
  for (Zn_Text* t : passwdText) t->clear_text();
  passwdText[0]->take_focus();
}

// Runs when the saved notice closes: sends the changed record to the call manager and leaves the
// window, unless it has gone already.
void chg_set_ok_cb(Fl_Widget*, void*) {
  q_app_cm_req_phone_setup(q_app_get_handle());
  if (g_chg_window) wm_restore_window();
}

// A field's text as four characters (false when shorter).
bool four_chars(Zn_Text* t, char out[Q_APP_PASSWD_LEN + 1]) {
  // Zeroing all five bytes first gives the copied text its terminator, so that strlen below stays
  // within the buffer.
  wipe(out, Q_APP_PASSWD_LEN + 1);
  std::strncpy(out, t->get_text(), Q_APP_PASSWD_LEN);
  return std::strlen(out) == (size_t)Q_APP_PASSWD_LEN;
}

// Checks the whole form, whichever field triggered it. The current password comes first, then
// length, blanks and equality of the new ones; nothing is stored until all have passed. A wrong
// current password or a blank clears the three fields, while a short or differing entry leaves
// them for correction.
void chg_result(void* window) {
  if (window != g_chg_window || !g_chg_window) return;
  if (g_chg_escape) {
    wm_restore_window();
    return;
  }
  char current[Q_APP_PASSWD_LEN + 1];
  wipe(current, sizeof current);
  std::strncpy(current, passwdText[0]->get_text(), Q_APP_PASSWD_LEN);
  // Uses the same counter and wait as the pop-ups: a wrong entry here counts, and while a wait
  // runs even the right password is refused.
  const int match = compare_password(current);
  wipe(current, sizeof current);
  if (match != 0) {
    chg_clear_all();
    chg_error(kStrChgWrong);
    return;
  }
  char fresh[Q_APP_PASSWD_LEN + 1], confirm[Q_APP_PASSWD_LEN + 1];
  // The single & makes both calls run, so confirm is filled even when fresh is too short. "123"
  // has length 3 and is refused as short.
  const bool long_enough = four_chars(passwdText[1], fresh) & four_chars(passwdText[2], confirm);
  int refused = 0;
  if (!long_enough) {
    refused = kStrChgShort;
  } else if (std::memchr(fresh, ' ', Q_APP_PASSWD_LEN) || std::memchr(confirm, ' ', Q_APP_PASSWD_LEN)) {
    chg_clear_all();
    refused = kStrChgSpace;
  } else if (std::memcmp(fresh, confirm, Q_APP_PASSWD_LEN) != 0) {
    refused = kStrChgDiffer;
  }
  // Both copies are wiped on this exit as well as after set_password.
  if (refused) {
    wipe(fresh, sizeof fresh);
    wipe(confirm, sizeof confirm);
    chg_error(refused);
    return;
  }
  set_password(fresh);
  wipe(fresh, sizeof fresh);
  wipe(confirm, sizeof confirm);
  q_dialog_info(str(kStrInfo), str(kStrSaved), chg_set_ok_cb, 1, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

// Shared by the three fields. It notes the key while its event is current and defers the work,
// since leaving the window would destroy the field whose callback is running.
void _chg_passwd_set_cb(Fl_Widget*, void*) {
  g_chg_escape = Fl::event_key() == (int)Q_KEY_ESCAPE;
  defer(chg_result, g_chg_window);
}

}  // namespace

// ---------------------------------------------------------------- the password
int compare_password(const char* text) {
  if (!text) return -1;
  // A try during the wait returns before the count, so it neither lengthens the wait nor tells
  // whether the text was right.
  if (q_app_passwd_hold_ms() > 0) return -1;   // not compared while the wait runs
  char stored[Q_APP_PASSWD_LEN + 1];
  if (!read_stored(stored)) {
    count_failure();
    return -1;
  }
  // The stored password ends at its first zero byte; the typed text must
  // equal it and end there too. Every byte is looked at whatever differs.
  const size_t n = strnlen(text, kPasswdBound);
  // The loop looks at five positions; a longer text is marked as different here, whatever its
  // first characters are.
  unsigned diff = n > (size_t)Q_APP_PASSWD_LEN ? 1u : 0u;
  unsigned char alive = 0xFF;
  for (int i = 0; i <= Q_APP_PASSWD_LEN; ++i) {
    // alive is 0xFF until the first zero byte of the stored password and 0 from then on, which
    // blanks leftovers behind it. With stored bytes '1', '2', 0, 7 the 7 is masked to 0, so the
    // typed text "12" matches. Differences gather in diff without an early exit, so the time does
    // not show where they are.
    const unsigned char s = (unsigned char)stored[i] & alive;
    alive &= (unsigned char)(0u - (unsigned)(s != 0));
    const unsigned char t = (size_t)i < n ? (unsigned char)text[i] : 0;
    diff |= (unsigned)(s ^ t);
  }
  wipe(stored, sizeof stored);
  if (diff) {
    count_failure();
    return -1;
  }
  g_failures = 0;
  g_hold_until_ms = 0;
  return 0;
}

// Prepares the four bytes outside the lock, so the mutex is held just for the copy. "12" is stored
// as '1', '2', 0, 0, and "12345" as "1234".
int set_password(const char* text) {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup || !text) return -1;
  char v[Q_APP_PASSWD_LEN];
  std::memset(v, 0, sizeof v);
  std::memcpy(v, text, strnlen(text, Q_APP_PASSWD_LEN));
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  std::memcpy(app->phone_setup->passwd, v, Q_APP_PASSWD_LEN);
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  wipe(v, sizeof v);
  return 0;
}

uint32_t q_app_passwd_hold_ms() {
  if (!g_hold_until_ms) return 0;
  // The signed difference stays right when the tick counter wraps: an end at 0x100 seen from tick
  // 0xFFFFFF00 gives 0x200, or 512 ms left. An end already passed gives a negative number and so
  // 0.
  const int32_t left = (int32_t)(g_hold_until_ms - q_vxworks_tick_get_ms());
  return left > 0 ? (uint32_t)left : 0;
}

int q_app_passwd_failures() { return g_failures; }

void q_app_passwd_wrong(void (*reopen)(Fl_Widget*, void*)) {
  const uint32_t hold = q_app_passwd_hold_ms();
  // Rounds up, so the report does not close and reopen the prompt before the wait is over: 3999 ms
  // gives 4 seconds. Without a wait the result is 0, raised to 2.
  int seconds = (int)((hold + 999) / 1000);
  if (seconds < 2) seconds = 2;
  q_dialog_info(str(kStrError), str(kStrWrong), reopen, seconds, DIALOG_ICON_ALERT, 0, 0, kFont, kPriority, 0);
}

void q_app_passwd_reset() {
  g_failures = 0;
  g_hold_until_ms = 0;
}

// ---------------------------------------------------------------- the gate
int _q_app_myphone_protect_status() {
  const int v = (int)q_confs_get(Q_CONFS_MYPHONE_PROTECT);
  // A value outside 0 and 1 is reported and then counts as off.
  if (v != _Q_APP_PROTECT_YES && v != _Q_APP_PROTECT_NO) q_assert_text("MyPhoneProtect is 0 or 1");
  return v == _Q_APP_PROTECT_YES ? 1 : 0;
}

// Replaces a request still pending; the latest key is the one replayed.
void _q_app_myphone_protect(int kind, int key, int state) {
  _q_app_type = kind;
  _idle_key = key;
  _idle_state = state;
  _q_app_protect_passwd();
}

void _q_app_protect_passwd() { open_popup(kGate, kStrPassword); }

// The first match decides: a call in front goes before the idle window, whatever that is. An idle
// window that matches none of the known ones, or a routine not registered, gives 0.
int _q_app_protect_idle_main(int key, int state) {
  _QApp* app = q_app_get_handle();
  QAppKeyRoutine r = nullptr;
  if (app->current_window == Q_APP_STATE_CALL) {
    r = g_routines.call;
  } else if (!app->idle_win) {
    r = g_routines.boss;
  } else if (app->idle_win == app->default_idle_win) {
    r = g_routines.cal;
  } else if (app->idle_win == app->aom_win || app->idle_win == app->speeddial_win) {
    r = g_routines.aom;
  } else if (app->idle_win == app->soft_win) {
    r = g_routines.soft;
  } else if (app->idle_win == app->hotel_win) {
    // A long press of the send key on the hotel screen goes to the default idle screen's routine
    // instead.
    r = key == (int)Q_KEY_SEND && state == (int)Q_KEY_STATE_LONG ? g_routines.cal : g_routines.hotel;
  }
  return r ? r(key, state) : 0;
}

void q_app_protect_register(const QAppProtectRoutines* routines) {
  if (!routines) {
    g_routines = QAppProtectRoutines{};
    return;
  }
  if (routines->call) g_routines.call = routines->call;
  if (routines->cal) g_routines.cal = routines->cal;
  if (routines->aom) g_routines.aom = routines->aom;
  if (routines->soft) g_routines.soft = routines->soft;
  if (routines->hotel) g_routines.hotel = routines->hotel;
  if (routines->boss) g_routines.boss = routines->boss;
  if (routines->refresh_lock_status) g_routines.refresh_lock_status = routines->refresh_lock_status;
}

void q_app_myphone_protect_init() {
  // The last entry is null, so a lock-row refresh registered earlier is kept.
  QAppProtectRoutines r{_call_event_handle_sub_routine, _cal_event_handle_sub_routine,
                        _aom_event_handle_sub_routine,  _soft_event_handle_sub_routine,
                        _hotel_event_handle_sub_routine, _boss_event_handle_sub_routine, nullptr};
  q_app_protect_register(&r);
}

// ---------------------------------------------------------------- lock choice
void q_app_lock_phone_init() {
  for (int i = 0; i < 3; ++i) lock_submenu[i] = str(kStrLockFirst + i);
}

void q_app_myphone_lock_phone(int from_status_window) {
  if (from_status_window >= 0) is_from_status_window = from_status_window;   // -1: again, as before
  open_popup(kLock, kStrLockTitle);
}

// ---------------------------------------------------------------- change password
Fl_Window* q_app_myphone_chg_passwd(void*) {
  // FLTK adds new widgets to the current group; clearing it keeps this window from becoming a
  // child of a group left open.
  Fl_Group::current(nullptr);
  auto* w = new ChgPasswdWindow();
  if (w->title()) w->title()->use_icon_time_label(7, 1);
  // Three rows 31 pixels apart, labelled with strings 585 to 587. A label longer than 19
  // characters is cut to fit labeltext.
  for (int i = 0; i < 3; ++i) {
    std::strncpy(labeltext[i], _q_strs_get(kStrChgLabel + i), sizeof labeltext[i] - 1);
    labeltext[i][sizeof labeltext[i] - 1] = 0;
    auto* label = new Zn_Box_Base(28, 60 + 31 * i, 135, 18, labeltext[i]);
    label->align((Fl_Align)149);
    auto* t = new Zn_Text(162, 57 + 31 * i, 133, 27);
    t->color(60);
    t->set_maxbytes(Q_APP_PASSWD_LEN);
    t->set_style(ZN_TEXT_STYLE_PASSWORD);
    t->set_mode(ZN_MODE_NUMBER);
    t->set_mode_window_enable(0);
    t->callback(_chg_passwd_set_cb, nullptr);
    passwdText[i] = t;
  }
  w->end();
  g_chg_window = w;
  return w;
}

// ---------------------------------------------------------------- look-ups
Zn_App_Dialog_Base* q_app_protect_popup() { return g_popup; }
Zn_Text* q_app_protect_popup_field() { return g_popup ? g_popup->textbox1() : nullptr; }
Zn_Text* q_app_chg_passwd_field(int i) { return i >= 0 && i < 3 ? passwdText[i] : nullptr; }
