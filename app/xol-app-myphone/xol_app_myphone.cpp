// The My-phone menu, the phone-name dialog and the factory reset (see
// xol_app_myphone.h).
#include "app/xol-app-myphone/xol_app_myphone.h"

#include <FL/Fl.H>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/xol-app-absmsg/xol_app_absmsg.h"
#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-forward.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-myphone/xol_app_myphone_bg.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-myphone/xol_app_myphone_sscreen.h"
#include "app/xol-app-myphone/xol_app_myphone_sound.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-myphone-status.h"
#include "app/xol-app-setup-lang.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_sel.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "pform/application/main/reboot.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"
#include "vx_fs.h"
#include "vx_io.h"

// Runs the My-phone settings menu together with its phone-name dialog and its factory reset.
// Opening the menu numbers the items for the protocol type; labels are stored under these numbers
// and the button callback compares against them, so both follow one numbering. The name dialog
// leaves its result in statics, and a deferred step closes it, stores the name in the shared
// settings and asks for confirmation before the call-manager request. The reset passes through a
// password, a question and a timer before it deletes the stored files and reboots. The start
// routine registers the windows and gives the status window the screens behind its rows.
int Q_APP_SET_NAME = 0, Q_APP_SET_LANG = 1, Q_APP_SET_CH_PASSWD = 2, Q_APP_SET_LOCK = 3,
    Q_APP_SET_PROTECTION = 4, Q_APP_SET_PHONEVER = 5, Q_APP_SET_PHONEINIT = 6, Q_MYPHONE_MAX_ENTRY = 7;

namespace {

// Marks an item the menu does not have. It lies outside 0 to 6, so it gets no label and matches no
// button.
constexpr int kAbsent = 255;
constexpr int kItems = 7;
constexpr int kStrError = 7, kStrInfo = 8, kStrSaved = 23, kStrCancelled = 28, kStrWrong = 94,
              kStrTitle = 577, kStrName = 568, kStrResetTitle = 624, kStrResetAsk = 625, kStrResetting = 626;
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;
// labels by item: name, language, change password, lock, protection, version, initialise
constexpr int kItemLabels[kItems] = {568, 420, 402, 411, 623, 460, 459};
constexpr int kLanguageNames[Q_APP_SUB_LANGUAGES] = {421, 423, 430, 424, 425, 426, 427, 428, 429, 431};

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

// Indexed by the item's present number, not by its place in kItemLabels; unused entries stay null.
char* _menu_entry[kItems];
char* _myphone_title = nullptr;

// A timeout of zero runs from the FLTK event loop after the current callback has returned, so a
// dialog is not destroyed inside the callback of its own field.
void defer(void (*fn)(void*), void* arg) { Fl::add_timeout(0.0, fn, arg); }

// ---------------------------------------------------------------- phone name
Zn_App_Dialog_Input* g_name_dialog = nullptr;
// The typed name between the key callback, which fills it, and name_done, which stores it.
char g_name[Q_APP_MY_NAME_LEN];
int g_name_escape = 0;

// Only the current dialog clears the pointer; a replaced one that goes later must not wipe its
// successor's.
void name_gone(Fl_Widget* w) {
  if (w == g_name_dialog) g_name_dialog = nullptr;
}

void name_done(void* dialog) {
  // The dialog may have been closed or replaced since this call was queued. The pointer is only
  // compared here and not followed, so a stale one does no harm.
  if (dialog != g_name_dialog || !g_name_dialog) return;
  g_name_dialog->destroy();
  // Escape closes the dialog as well, but leaves the stored name alone.
  if (g_name_escape) return;
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return;
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  // The full array is copied. The cleaned name is padded with zeros, so nothing of a longer
  // earlier name is left behind it.
  std::memcpy(app->phone_setup->my_name, g_name, Q_APP_MY_NAME_LEN);
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  // The request to the call manager is made from this dialog's callback, after the new name is
  // already in the shared record.
  q_dialog_info(str(kStrInfo), str(kStrSaved), _q_app_myphone_name_set_ok_cb, 1, DIALOG_ICON_INFO, 0, 0, kFont,
                kPriority, 0);
}

// ---------------------------------------------------------------- factory reset
tagQTimer* _q_initial_timer = nullptr;

void initial_passwd(int escape, const char* typed);
// Passed as the callback of the error dialog, so a wrong password leads back to the prompt until
// it matches or the user escapes.
void initial_reopen(Fl_Widget*, void*) { pbook_popup_passwd(initial_passwd); }

void initial_passwd(int escape, const char* typed) {
  if (escape) return;
  // Zero means that the password matches.
  if (compare_password(typed) != 0) {
    q_dialog_info(str(kStrError), str(kStrWrong), initial_reopen, 2, DIALOG_ICON_ALERT, 0, 0, kFont, kPriority, 0);
    return;
  }
  q_dialog_yes_no(str(kStrResetTitle), str(kStrResetAsk), nullptr, nullptr, 1, _q_app_initial_select_cb, 0,
                  kPriority, 0);
}

int initial_timer_cb(void*, tagQTimer*) {
  // The handle is dropped before the reset starts, so nothing later clears a timer that has
  // already fired.
  _q_app_initial_timer_stop();
  _q_app_initial_main();
  return 0;
}

const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_name_dialog = nullptr;
                             _q_initial_timer = nullptr;
                           }),
                           true);

}  // namespace

// ---------------------------------------------------------------- the menu
void _q_app_myphone_open() {
  const bool kp = get_protocol_type() == 1;
  for (char*& e : _menu_entry) e = nullptr;
  // Listed in the order of kItemLabels. In the five-item menu the numbers are 0, 255, 1, 255, 2,
  // 3, 4, so the label of the protection item, fifth in this list, goes to entry 2.
  const int ids[kItems] = {Q_APP_SET_NAME,       Q_APP_SET_LANG,     Q_APP_SET_CH_PASSWD, Q_APP_SET_LOCK,
                           Q_APP_SET_PROTECTION, Q_APP_SET_PHONEVER, Q_APP_SET_PHONEINIT};
  for (int i = 0; i < kItems; ++i) {
    if ((i == 1 || i == 3) && !kp) continue;
    if (ids[i] >= 0 && ids[i] < kItems) _menu_entry[ids[i]] = str(kItemLabels[i]);
  }
  // The language names are filled here because the language list opened from this menu shows them.
  for (int i = 0; i < Q_APP_SUB_LANGUAGES; ++i) _str_sub_language[i] = str(kLanguageNames[i]);
}

Fl_Window* app_myphone_window(void*) {
  // The numbers must be set before _q_app_myphone_open, which places the labels by them, and they
  // hold until the menu is next built.
  if (get_protocol_type() != 0) {
    Q_APP_SET_NAME = 0, Q_APP_SET_LANG = 1, Q_APP_SET_CH_PASSWD = 2, Q_APP_SET_LOCK = 3;
    Q_APP_SET_PROTECTION = 4, Q_APP_SET_PHONEVER = 5, Q_APP_SET_PHONEINIT = 6, Q_MYPHONE_MAX_ENTRY = 7;
  } else {
    Q_APP_SET_NAME = 0, Q_APP_SET_LANG = kAbsent, Q_APP_SET_CH_PASSWD = 1, Q_APP_SET_LOCK = kAbsent;
    Q_APP_SET_PROTECTION = 2, Q_APP_SET_PHONEVER = 3, Q_APP_SET_PHONEINIT = 4, Q_MYPHONE_MAX_ENTRY = 5;
  }
  _q_app_myphone_open();
  Fl_Group::current(nullptr);
  // the window that gives its list the focus when it is shown
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(str(kStrTitle), 1, Q_MYPHONE_MAX_ENTRY, 0);
  // The entry count cuts the array at the items in use: in the short menu the entries 5 and 6 are
  // null and are not handed over.
  w->set_label(_menu_entry, Q_MYPHONE_MAX_ENTRY);
  if (w->title()) w->title()->use_icon_time_label(7, 1);
  w->set_common_callback(_q_app_button_cb, Q_MYPHONE_MAX_ENTRY, nullptr);
  w->end();
  return w;
}

// The item numbers are variables, so a chain of comparisons is used where a switch would need
// constants.
void _q_app_button_cb(Fl_Widget*, void* item) {
  const int i = (int)(intptr_t)item;
  if (i == Q_APP_SET_NAME) {
    _q_app_myphone_name();
  } else if (i == Q_APP_SET_LANG) {
    qapp_sub_lang(nullptr);
  } else if (i == Q_APP_SET_CH_PASSWD) {
    Fl_Window* w = wm_add_app(q_app_myphone_chg_passwd);
    if (!w) return;
    wm_add_app_attr(w, 0, 1, nullptr);
    wm_set_focus(w);
  } else if (i == Q_APP_SET_LOCK) {
    q_app_myphone_lock_phone(0);
  } else if (i == Q_APP_SET_PROTECTION) {
    _q_app_myphone_protect(Q_APP_PROTECT_IN_MYPHONE, 0, 0);
  } else if (i == Q_APP_SET_PHONEVER) {
    _q_app_myphone_version();
  } else if (i == Q_APP_SET_PHONEINIT) {
    _q_app_myphone_initialize();
  } else {
    q_assert_text("myphone item");
  }
}

// ---------------------------------------------------------------- phone name
void _q_app_myphone_name_init() { _myphone_title = str(kStrName); }

// Takes spaces off both ends and keeps those inside: "  Ann B " becomes "Ann B". Null or a text of
// spaces alone gives an empty name, which is stored like any other.
void q_app_myphone_name_clean(const char* typed, char out[Q_APP_MY_NAME_LEN]) {
  // The zero fill matters to name_done, which copies the whole array.
  std::memset(out, 0, Q_APP_MY_NAME_LEN);
  if (!typed) return;
  const char* b = typed;
  while (*b == ' ') ++b;
  size_t n = std::strlen(b);
  while (n > 0 && b[n - 1] == ' ') --n;
  char trimmed[256];
  // The working buffer holds 255 bytes and a terminator; longer input is cut here, before the copy
  // to the size of the name.
  if (n >= sizeof trimmed) n = sizeof trimmed - 1;
  std::memcpy(trimmed, b, n);
  trimmed[n] = 0;
  pbook_copy(out, Q_APP_MY_NAME_LEN, trimmed);
}

void _q_app_myphone_name() {
  _q_app_myphone_name_init();
  // One name dialog at a time: an open one is destroyed before the new one takes over the pointer.
  if (g_name_dialog) g_name_dialog->destroy();
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, _myphone_title, nullptr);
  Zn_Text* t = d->textbox1();
  if (!t) {
    q_assert_text("text");
    delete d;
    return;
  }
  // One byte less than the array, which leaves room for the terminator.
  t->set_maxbytes(Q_APP_MY_NAME_LEN - 1);
  t->symbol_enable(0);
  // The dialog is passed along so that name_done can tell whether it is still the current one.
  d->add_textbox1_callback(_q_app_myphone_name_cb, d);
  _QApp* app = q_app_get_handle();
  if (app->phone_setup) {
    char name[Q_APP_MY_NAME_LEN];
    if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
    // Copied under the lock and put into the field after it is released, so no widget code runs
    // while the call manager is held up.
    pbook_copy(name, sizeof name, app->phone_setup->my_name);
    if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
    if (name[0]) t->set_text(name);
  }
  d->mode_window_enable(1);
  // Without this callback the pointer would outlive a dialog closed by other means, and the next
  // opening would destroy it a second time.
  d->dialog_destructor_callback(name_gone);
  g_name_dialog = d;
  d->end();
  d->show();
  t->take_focus();
}

void _q_app_myphone_name_cb(Fl_Widget* field, void* dialog) {
  auto* t = static_cast<Zn_Text*>(field);
  // The key has to be read now: by the time the deferred step runs, FLTK may be reporting another
  // event.
  g_name_escape = Fl::event_key() == (int)Q_KEY_ESCAPE;
  if (!g_name_escape) q_app_myphone_name_clean(t ? t->get_text() : nullptr, g_name);
  defer(name_done, dialog);
}

void _q_app_myphone_name_set_ok_cb(Fl_Widget*, void*) { q_app_cm_req_phone_setup(q_app_get_handle()); }

// ---------------------------------------------------------------- factory reset
void _q_app_myphone_initialize() { pbook_popup_passwd(initial_passwd); }

void _q_app_initial_select_cb(Fl_Widget*, void* choice) {
  // Choice 0 confirms; any other value cancels and nothing is changed.
  if ((intptr_t)choice != 0) {
    q_dialog_info(str(kStrInfo), str(kStrCancelled), nullptr, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
    return;
  }
  if (Zn_App_Dialog* d =
          q_dialog_info(str(kStrInfo), str(kStrResetting), nullptr, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0))
    d->key_enabled(0);
  // The work waits for a timer, so this callback returns and the notice can be drawn before the
  // files are deleted.
  _q_app_initial_timer_set();
}

void _q_app_initial_timer_set() {
  // A timer still running is stopped first, so that confirming twice cannot start two resets.
  _q_app_initial_timer_stop();
  _q_initial_timer = q_sel_timer_set(initial_timer_cb, nullptr, 1000);
}

void _q_app_initial_timer_stop() {
  // Makes the call harmless when no timer is set; clearing the handle below keeps one timer from
  // being cleared twice.
  if (!_q_initial_timer) return;
  q_sel_timer_clear(_q_initial_timer);
  _q_initial_timer = nullptr;
}

void _q_app_initial_main() {
  // a pending commit of the settings would write the INI files back
  xol_app_confs_flush(2);
  // the stores' backups go with them: none brings deleted data back
  static const char* const kPatterns[] = {
      "/configs/*.dat",           "/configs/*.bak",          "/configs/*.ini", "/configs/images/user/*.*",
      "/configs/sound_ring/*.dat", "/configs/sound_ring/*.bak", "/configs/sound_ring/10*.mmf",
  };
  // A pattern that matches nothing (ENOENT) is normal and not reported. Other failures are
  // printed, and the loop goes on to the next pattern. In the ring folder only the .mmf files
  // whose names begin with 10 are deleted.
  for (const char* p : kPatterns)
    if (vx::xdelete(p) != 0 && errno != ENOENT) vx::printf("[%s] %s: not all deleted (%d)\n", __func__, p, errno);
  bell_type(0);
  // The reboot comes two seconds later from the event loop, after this function has returned.
  Fl::add_timeout(2.0, sys_reboot, nullptr);
}

void sys_reboot(void*) {
  char reason[96];
  std::snprintf(reason, sizeof reason, "[%s]reboot after phone initialize", "sys_reboot");
  app_hw_reset(reason);
}

void q_app_myphone_init() {
  q_app_mainmenu_register_app(Q_APP_MENU_MYPHONE, app_myphone_window);
  q_app_mainmenu_register_app(Q_APP_MENU_MYPHONE_STATUS, app_myphone_status_window);
  q_app_mainmenu_register_app(Q_APP_MENU_SOUND_SCREEN, app_sound_screen_main_window);
  q_app_myphone_pclink_register();
  // the user list files of a new telephone, or after a factory reset
  q_app_sound_image_file_init();
  // the screens the status window's rows open, and the engineer menu of the version dialog
  QAppStatusScreens s{};
  s.forward_window = app_forward_window;
  s.absence_window = app_absmsg_window;
  s.mesg_sub_store = _q_app_mesg_sub_store;
  s.mesg_sub_store_free = q_app_mesg_sub_store_free_handle;
  s.morningcall = qapp_morningcall;
  // The status window hands its argument over as a pointer; this turns it back into the number 0
  // or 1 that the alarm screen takes.
  s.set_alarm = [](void* which) { return _q_app_set_alarm((int)(intptr_t)which); };
  s.alarm_init = [] { _q_app_alarm_init(); };
  // The table may live on the stack, as its entries are copied during the call.
  q_app_myphone_status_register_screens(&s);
  // the lock choice opened from the status window refreshes its row
  QAppProtectRoutines r{};
  r.refresh_lock_status = refresh_lock_status;
  q_app_protect_register(&r);
}
