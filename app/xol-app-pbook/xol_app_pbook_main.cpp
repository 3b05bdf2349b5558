// The phonebook's start-up and main menu (see xol_app_pbook.h): search, the
// three call-log lists, a new entry, the groups, the deletion of the whole
// phonebook behind the phone password and, on a KP PBX, the alias.
#include <FL/Fl.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-idlepopup/xol_app_idle_popup.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-pbook/q_app_clog_db.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {

constexpr int kItems = 8, kText = 50;
constexpr int kStrTitle = 60, kStrFind = 61, kStrOut = 67, kStrIn = 68, kStrMissed = 108, kStrNew = 72,
              kStrGroups = 126, kStrDeleteAll = 92, kStrAlias = 96, kStrNoAlias = 98, kStrNone = 95,
              kStrFull = 37, kStrDelete = 2, kStrDeleteAsk = 50, kStrDeleted = 27;

// Set once q_app_pbook_init has got through the stores and texts. A failed start leaves it 0, so
// the next call tries again.
int app_pbook_init = 0;
char app_main_title[kText];
char app_main_entry[kItems][kText];
// The number of rows shown, set at each opening of the main menu: 8, or 7 without the alias, which
// is the last row for that reason.
int Q_APP_PB_MAIN_MAX_ENTRY = kItems;
int m_pbookMainLangInitFlag = 0;
char _alias[64];

void main_lang_cb(QLangInfo*, void*) { q_app_pbook_main_init(); }

// A restart of the target in this process starts the phonebook afresh at
// its next registration, as a power-on does.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             // The hook is registered while the program's statics are initialised;
                             // the comma expression gives g_reset_hook its value of true. Both
                             // flags are cleared together so that the stores and texts are set up
                             // and the language callbacks registered again.
                             app_pbook_init = 0;
                             m_pbookMainLangInitFlag = 0;
                           }),
                           true);

// The three call-log classes of items 1..3.
int clog_class(int item) { return item == 1 ? Q_APP_CLOG_SEND : item == 2 ? Q_APP_CLOG_RECV : Q_APP_CLOG_MISSED; }

// Whole-phonebook deletion.
void pass_del_cb_ex(Fl_Widget*, void*) {
  // Replaces the old menu with a new one after the deletion, because the entry count in its rows
  // is formatted when the window is built.
  wm_restore_window();
  Fl_Window* w = wm_add_app_force(app_addressbook_window, nullptr);
  if (!w) {
    q_assert_text("window");
    return;
  }
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
}

void pass_del_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  // Both deletions run before the results are combined, so a failure in the first store does not
  // skip the second. The group store is left alone.
  const int a = q_app_pbook_doc_delete_all(Q_APP_PBOOK_DB_BASE);
  const int b = q_app_pbook_doc_delete_all(Q_APP_PBOOK_DB_INDEX);
  pbook_result(a == 0 && b == 0, kStrDeleted, pass_del_cb_ex);
}

// Declared ahead because the calls form a loop: a wrong password leads to a notice, whose callback
// asks for the password again. Escape ends it.
void popup_passwd();

void pass_err_cb(Fl_Widget*, void*) { popup_passwd(); }

void passwd_entered(int escape, const char* typed) {
  if (escape) return;
  if (!q_app_get_handle()->phone_setup) q_assert_text("phone_setup");
  // Zero means the password matches. Even then nothing is deleted yet; pass_del_cb does that after
  // the yes/no question.
  if (compare_password(typed) == 0) {
    q_dialog_yes_no(pbook_str(kStrDelete), pbook_str(kStrDeleteAsk), nullptr, nullptr, 1, pass_del_cb, 0, 4, 0);
  } else {
    pbook_error_notice(94, pass_err_cb);
  }
}

void popup_passwd() { pbook_popup_passwd(passwd_entered); }

// Shows the alias, or the "no alias" text when it is missing or empty. The copy in _alias is cut
// to 63 characters.
void popup_alias() {
  _QApp* app = q_app_get_handle();
  const bool set = app->alias && app->alias[0];
  std::snprintf(_alias, sizeof _alias, "%s", set ? app->alias : _q_strs_get(kStrNoAlias));
  q_dialog_info(pbook_str(kStrAlias), _alias, nullptr, 5, DIALOG_ICON_INFO, 0, 0, set ? 16 : 10, 4, 0);
}

// Release handler shared by the windows that main_callback opens. item is the menu row, which
// selects the data to free; row 0 has nothing to free here.
void free_cb(void* item) {
  const int i = (int)(intptr_t)item;
  if (i >= 1 && i <= 3) q_app_pbook_clog_free(nullptr);
  if (i == 4) q_app_pbook_reg_free(nullptr);
  if (i == 5) q_app_pbook_grp_free_func(nullptr);
}

void main_callback(Fl_Widget*, void* data) {
  const int item = (int)(intptr_t)data;
  Fl_Window* w = nullptr;
  // Static because the window manager is given its address, which has to remain valid after this
  // callback returns.
  static QAppPbShowArg clog_arg;
  switch (item) {
    case 0: w = wm_add_app(q_app_pbook_sub_find); break;
    case 1:
    case 2:
    case 3:
      // Checked before the window is made, so an empty call log gives a notice instead of an empty
      // list.
      if (!q_app_clog_doc_query(clog_class(item), 1)) {
        pbook_error_notice(kStrNone, nullptr, DIALOG_ICON_ALERT);
        return;
      }
      clog_arg = QAppPbShowArg{(uint32_t)clog_class(item), nullptr, app_main_entry[item]};
      w = wm_add_app_with_arg(q_app_pbook_show_clog, &clog_arg);
      break;
    case 4:
      // A full phonebook is refused here, before the user types an entry that could not be stored.
      if (q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE) >= Q_PBOOK_ENTRY_MAX) {
        pbook_error_notice(kStrFull, nullptr, DIALOG_ICON_INFO);
        return;
      }
      w = wm_add_app_with_arg(q_app_pbook_sub_register, nullptr);
      break;
    case 5: w = wm_add_app(q_app_pbook_sub_grp_window); break;
    // Rows 6 and 7 open dialogs, not windows, and so return before the window set-up below the
    // switch.
    case 6: popup_passwd(); return;
    case 7: popup_alias(); return;
    default: q_assert_text("index < 8"); return;
  }
  if (!w) {
    q_assert_text("window");
    return;
  }
  wm_add_app_attr(w, 0, 1, app_addressbook_window);
  // data is still the row number, and free_cb uses it to release what this row's window has
  // loaded.
  wm_add_app_free_handle_with_arg(w, free_cb, data);
  wm_set_focus(w);
}

// Handles the shortcut keys of the main menu. It returns 1 for a key it has acted on and 0 for the
// rest, Escape included unless the current window is Q_APP_STATE_SHORT.
int window_cb(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_ESCAPE && q_app_get_handle()->current_window == Q_APP_STATE_SHORT) {
    q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
    return 1;
  }
  if (key == (int)Q_KEY_RIGHT && pbook_key_state() == (int)Q_KEY_STATE_LONG) {
    // The empty key makes this list the whole phonebook, or give a notice when it has no entries.
    show_pbook_find_window(Q_APP_PB_FIND_NAME, _q_strs_get(kStrFind), "");
    return 1;
  }
  // speed dial behind the phone password: the add-on key edits its
  // entries, a long Left brings its window up to dial them
  if (key == (int)Q_KEY_AOM && pbook_key_state() == 0) {
    q_app_speeddial_passwd(Q_APP_SPEEDDIAL_PWD_REGIST);
    return 1;
  }
  if (key == (int)Q_KEY_LEFT && pbook_key_state() == (int)Q_KEY_STATE_LONG) {
    q_app_speeddial_passwd(Q_APP_SPEEDDIAL_PWD_WINDOW);
    return 1;
  }
  return 0;
}

}  // namespace

// Fills the menu texts; it runs at start-up, on a language change and at each opening of the menu,
// which keeps the counts current.
int q_app_pbook_main_init() {
  pbook_copy(app_main_title, sizeof app_main_title, _q_strs_get(kStrTitle));
  const int ids[kItems] = {kStrFind, kStrOut, kStrIn, kStrMissed, kStrNew, kStrGroups, kStrDeleteAll, kStrAlias};
  for (int i = 0; i < kItems; ++i) pbook_copy(app_main_entry[i], kText, _q_strs_get(ids[i]));
  char line[3 * kText];
  // Rows 4 and 5 overwrite the plain labels from the loop with a padded count: 7 entries give
  // "(007)" and 3 groups give "(03)".
  std::snprintf(line, sizeof line, "%s (%03d)", _q_strs_get(kStrNew), q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE));
  pbook_copy(app_main_entry[4], kText, line);
  std::snprintf(line, sizeof line, "%s (%02d)", _q_strs_get(kStrGroups), q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP));
  pbook_copy(app_main_entry[5], kText, line);
  return 0;
}

int q_app_pbook_main_entries() { return Q_APP_PB_MAIN_MAX_ENTRY; }

// Checks against kItems and not the rows shown, so the alias text is returned even while its row
// is hidden. Other indexes give null.
const char* q_app_pbook_main_text(int item) {
  return item >= 0 && item < kItems ? app_main_entry[item] : nullptr;
}

namespace {
// The idle pop-up's missed-call button: the call-log list of the kind it asks for.
Fl_Window* idle_popup_clog(void* arg) {
  // Static for the same reason as the argument in main_callback. A null arg selects the missed
  // calls with no title.
  static QAppPbShowArg show;
  const auto* a = static_cast<const QAppIdlePopupClogArg*>(arg);
  show = QAppPbShowArg{(uint32_t)(a ? a->kind : Q_APP_CLOG_MISSED), nullptr, a ? a->title : nullptr};
  return q_app_pbook_show_clog(&show);
}
}  // namespace

// Has two parts: the registrations with other screens are repeated at each call, while the stores,
// texts and language callbacks are set up until that has succeeded once.
int q_app_pbook_init() {
  // the entries of the other screens, at every call (a restart of the
  // screens may have forgotten them)
  q_app_mainmenu_register_app(Q_APP_MENU_PHONEBOOK, app_addressbook_window);
  q_app_pbook_clog_set_show([] { return q_app_pbook_clog_show_class(Q_APP_CLOG_ALL); });
  const QAppIdlePopupLists lists{idle_popup_clog, q_app_pbook_clog_free, nullptr, nullptr};
  q_app_idle_popup_register_lists(&lists);
  q_app_myphone_protect_init();
  if (app_pbook_init) return 0;
  // The stores come first because q_app_pbook_main_init reads their lengths for the counts in the
  // menu.
  q_app_pbook_stores_init();
  if (q_app_pbook_main_init() != 0 || q_app_pbook_find_init() != 0 || q_app_pbook_grp_init() != 0 ||
      q_app_pbook_reg_init() != 0) {
    q_assert_text("pbook window init");
    return -1;
  }
  // Keeps the two callbacks from being registered twice, which would rebuild the texts and rewrite
  // group 0 twice on one language change.
  if (!m_pbookMainLangInitFlag) {
    q_strs_add_chg_callback(main_lang_cb, nullptr);
    q_strs_add_chg_callback(pbook_grp_lang_cb, nullptr);
    m_pbookMainLangInitFlag = 1;
  }
  app_pbook_init = 1;
  return 0;
}

Fl_Window* app_addressbook_window(void*) {
  // Protocol type 0 has no alias row. The count is set before the window is built because the
  // labels and callbacks below use it.
  Q_APP_PB_MAIN_MAX_ENTRY = get_protocol_type() == 0 ? kItems - 1 : kItems;
  q_app_pbook_main_init();
  q_app_pbook_init();
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(app_main_title, 1, Q_APP_PB_MAIN_MAX_ENTRY, 0);
  char* labels[kItems];
  // All eight pointers are filled in, but set_label is told the number shown, so a hidden alias
  // label goes unused.
  for (int i = 0; i < kItems; ++i) labels[i] = app_main_entry[i];
  w->set_label(labels, Q_APP_PB_MAIN_MAX_ENTRY);
  if (w->title()) w->title()->use_icon_time_label(1, 1);
  w->set_common_callback(main_callback, Q_APP_PB_MAIN_MAX_ENTRY, nullptr);
  if (w->scroll()) w->scroll()->add_window_callback(window_cb, nullptr);
  w->end();
  return w;
}
