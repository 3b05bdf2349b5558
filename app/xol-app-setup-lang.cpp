// The language chooser and the version dialog (see xol-app-setup-lang.h).
#include "app/xol-app-setup-lang.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "pform/application/main/reboot.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"

// Lets the user pick the telephone's language, and shows a version dialog that also listens for a
// key sequence. qapp_sub_lang lists the database's languages, combo_sub5_callback stores the pick
// in phone_setup under app_cm_mutex, and a chain of notice callbacks and timers flushes the
// settings, sends the record to the PBX and resets the board. The version dialog's key hook counts
// matching keys in _pwd_key_index and ends in the password prompt. The chooser and the version
// dialog are each tracked by a pointer that a destructor callback clears, and the deferred closing
// steps check that pointer first.
char* _str_sub_language[Q_APP_SUB_LANGUAGES];

namespace {

constexpr int kStrError = 7, kStrInfo = 8, kStrSaved = 23, kStrLanguage = 420, kStrVersion = 460,
              kStrRestarts = 472, kStrNotBuilt = 696;
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

// A step that closes the dialog whose key or item callback is running waits
// until that handling is over.
void defer(void (*fn)(void*), void* arg) { Fl::add_timeout(0.0, fn, arg); }

// Null until registered, so _q_app_myphone_version tests each pointer before it calls through it.
uint32_t (*g_version_number)() = nullptr;
const char* (*g_version_date)() = nullptr;
QAppFactory g_engineer = nullptr;

// ---------------------------------------------------------------- language
Zn_App_Dialog_RadioChoice* gdestroy = nullptr;
// The chooser's item k is the database's language entry g_entry[k].
int g_entry[Q_APP_SUB_LANGUAGES];
// Only the first g_count entries of g_entry and g_names belong to the current list.
char* g_names[Q_APP_SUB_LANGUAGES];
int g_count = 0;

// The comparison keeps the end of a replaced chooser from clearing the pointer to its successor.
void chooser_gone(Fl_Widget* w) {
  if (w == gdestroy) gdestroy = nullptr;
}

// The argument serves only as an address to compare: if the chooser went before the timer fired,
// gdestroy no longer matches and nothing is touched.
void fl_destroy(void* dialog) {
  if (dialog && dialog == gdestroy) gdestroy->destroy();
}

// The language stored now, read under the lock; -1 without a record.
int stored_language() {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return -1;
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  const int lang = (int)app->phone_setup->language;
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  return lang;
}

// Changes the local record only; the PBX learns of it through a separate q_app_cm_req_phone_setup
// call.
void store_language(uint32_t code) {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return;
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  app->phone_setup->language = code;
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
}

void restart_now(void*) {
  char reason[96];
  std::snprintf(reason, sizeof reason, "[%s]reboot from language select", "_system_restart");
  app_hw_reset(reason);
}

// ---------------------------------------------------------------- version
char _version_info[80];
// Number of keys of kEngineerKeys matched so far, 0 to 4 between key presses.
int _pwd_key_index = 0;
Zn_App_Dialog* g_version = nullptr;
constexpr char kEngineerKeys[] = "*274#";

void version_gone(Fl_Widget* w) {
  if (w == g_version) g_version = nullptr;
}

void close_version(void* dialog) {
  if (dialog && dialog == g_version) g_version->destroy();
}

// compare_password gives 0 for a match. The password is tested before g_engineer, so a wrong one
// gets text 94 whether or not a menu is registered.
void engineer_passwd(int escape, const char* typed) {
  if (escape) return;
  if (compare_password(typed) != 0) {
    pbook_error_notice(94, nullptr);
    return;
  }
  if (!g_engineer) {
    q_dialog_info(str(kStrInfo), str(kStrNotBuilt), nullptr, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
    return;
  }
  if (Fl_Window* w = wm_add_app(g_engineer)) wm_set_focus(w);
}

// Runs from the timer that the key hook sets, so the version dialog can be destroyed here before
// the prompt opens.
void open_engineer(void* dialog) {
  close_version(dialog);
  pbook_popup_passwd(engineer_passwd);
}

const bool g_reset_hook = (sim::add_reset_hook([] {
                             gdestroy = nullptr;
                             g_version = nullptr;
                             g_count = 0;
                             _pwd_key_index = 0;
                           }),
                           true);

}  // namespace

Zn_App_Dialog_RadioChoice* qapp_sub_lang(void*) {
  const QStrDbInfo* info = q_strs_get_info();
  if (!info || info->max_language == 0) return nullptr;
  const int lang = stored_language();
  if (lang < 0) return nullptr;
  if (lang > Q_APP_LANGUAGE_MAX) {
    vantel_error_dialog(400);
    store_language(0);
    q_app_cm_req_phone_setup(q_app_get_handle());
    return nullptr;
  }
  // one item per language of the database, at most ten
  const int n = info->max_language < Q_APP_SUB_LANGUAGES ? info->max_language : Q_APP_SUB_LANGUAGES;
  // Stays on the first item when the stored language is not among the listed ones.
  int focus = 0;
  g_count = 0;
  for (int i = 0; i < n; ++i) {
    const int code = info->lang[i].id;
    // A skipped code leaves no gap in the items: with database codes 0, 15 and 3, g_entry becomes
    // {0, 2}, and item 1 leads back to entry 2, code 3.
    if (code > Q_APP_LANGUAGE_MAX) continue;
    if (code == lang) focus = g_count;
    g_entry[g_count] = i;
    // Codes 10 and 11 lie past the end of _str_sub_language, so they take the database's name, as
    // does a code whose slot is empty.
    g_names[g_count] = code < Q_APP_SUB_LANGUAGES && _str_sub_language[code]
                           ? _str_sub_language[code]
                           : const_cast<char*>(info->lang[i].name);
    ++g_count;
  }
  if (g_count == 0) return nullptr;
  if (gdestroy) gdestroy->destroy();
  auto* d = new Zn_App_Dialog_RadioChoice(str(kStrLanguage), 0);
  d->add_items(g_names, g_count, focus);
  d->add_callback(combo_sub5_callback, FL_WHEN_ENTER_KEY);
  d->dialog_destructor_callback(chooser_gone);
  gdestroy = d;
  d->end();
  d->show();
  d->set_item_focus(focus);
  return d;
}

// The index is an item position, not a language code; g_entry turns it into a database entry,
// whose id is stored.
void combo_sub5_callback(Fl_Widget*, void* index) {
  const int k = (int)(intptr_t)index;
  const QStrDbInfo* info = q_strs_get_info();
  if (!gdestroy || !info || k < 0 || k >= g_count) return;
  if (Fl::event_key() == (int)Q_KEY_ESCAPE) {
    defer(fl_destroy, gdestroy);
    return;
  }
  store_language(info->lang[g_entry[k]].id);
  defer(fl_destroy, gdestroy);
  q_dialog_info(str(kStrInfo), str(kStrSaved), _lang_set_ok_cb, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

// The flush comes before the timer is set, so the settings are written ahead of the reset. Keys
// are switched off on the restart notice.
void _lang_set_ok_cb(Fl_Widget*, void*) {
  q_confs_set(Q_CONFS_SOFT_MENU_VERSION, 0);
  if (Zn_App_Dialog* d =
          q_dialog_info(str(kStrInfo), str(kStrRestarts), nullptr, 0, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0))
    d->key_enabled(0);
  xol_app_confs_flush(1);
  Fl::add_timeout(2.0, _system_restart, nullptr);
}

// With the 2 s wait before it and the 1 s wait after the request, the reset comes about 3 s after
// the restart notice.
void _system_restart(void*) {
  q_app_cm_req_phone_setup(q_app_get_handle());
  // the request leaves before the board goes down
  Fl::add_timeout(1.0, restart_now, nullptr);
}

// The number holds major * 100 + minor: 305 is shown as V03.05. Without a registered source the
// text has 00.00 and "----".
void _q_app_myphone_version() {
  const uint32_t num = g_version_number ? g_version_number() : 0;
  const char* date = g_version_date ? g_version_date() : "----";
  std::snprintf(_version_info, sizeof _version_info,
                get_protocol_type() == 0 ? "IAP V%2.2d.%2.2d \n\n (%s)" : " KP V%2.2d.%2.2d \n\n (%s)",
                (int)(num / 100), (int)(num % 100), date ? date : "");
  _pwd_key_index = 0;
  if (g_version) g_version->destroy();
  g_version = q_dialog_info(str(kStrVersion), _version_info, nullptr, 5, DIALOG_ICON_INFO, 0, 0, 8, kPriority, 0);
  if (!g_version) return;
  g_version->add_window_callback(_version_dialog_window_cb, g_version);
  g_version->dialog_destructor_callback(version_gone);
}

// Returns 1 for digits, star and hash, and 0 for other keys, which also restart the sequence.
int _version_dialog_window_cb(Fl_Widget*, void* dialog) {
  const int key = Fl::event_key();
  const bool sequence_key = (key >= '0' && key <= '9') || key == '*' || key == '#';
  if (!sequence_key) {
    // ENTER and ESCAPE close the dialog by its own handling
    _pwd_key_index = 0;
    return 0;
  }
  if (key != kEngineerKeys[_pwd_key_index]) {
    _pwd_key_index = 0;
    return 1;
  }
  // sizeof counts the closing NUL, so the limit is 6 - 1 = 5 keys. Resetting at the fifth match
  // keeps the index from ever reaching that NUL.
  if (++_pwd_key_index == (int)sizeof kEngineerKeys - 1) {
    _pwd_key_index = 0;
    defer(open_engineer, dialog);
  }
  return 1;
}

const char* q_app_version_text() { return _version_info; }

void q_app_setup_lang_register_version(uint32_t (*number)(), const char* (*date)()) {
  g_version_number = number;
  g_version_date = date;
}

void q_app_setup_lang_register_engineer(QAppFactory factory) { g_engineer = factory; }
