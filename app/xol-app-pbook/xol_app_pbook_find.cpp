// The search menu and the group search (see xol_app_pbook.h).
#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {

constexpr int kText = 50, kItems = 5, kKeyBytes = 39;
// The menu labels are consecutive string ids in row order: row i shows kStrFirstItem + i, so 65
// and 66 are also the labels of rows 3 and 4. Changing the row order means changing the string
// table with it.
constexpr int kStrTitle = 61, kStrFirstItem = 62, kStrGroupItem = 65, kStrAll = 66, kStrNone = 95,
              kStrNotFound = 97, kStrFoundEntries = 119, kStrFoundNumbers = 120;

char app_sub_find_title[kText];
char app_sub_find_entry[kItems][kText];
// The key prompt now open, or null. A deferred key_done compares its dialog with this pointer, so
// a call that arrives after the prompt has gone does nothing.
Zn_App_Dialog_Input* _dialog = nullptr;
char _title[kText];
// Filled by find_cb and read later by key_done. It is static because the result list is handed a
// pointer to it after the dialog that held the text is destroyed.
char g_key[kKeyBytes + 1];
int g_key_cmd = 0;
int g_key_escape = 0;

// the entry list's argument while it is built
QAppPbShowArg g_arg;

// Opens the result list for a search that the caller has already checked. g_arg stores the key and
// title pointers, not copies, so callers pass static buffers or string-table text rather than
// locals. back is the window factory given to wm_add_app_attr.
void open_list(int cmd, const char* key, const char* title, QAppFactory back, bool force) {
  g_arg = QAppPbShowArg{(uint32_t)cmd, key, title};
  Fl_Window* w = force ? wm_add_app_force(q_app_pbook_show, &g_arg) : wm_add_app_with_arg(q_app_pbook_show, &g_arg);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, back);
  wm_add_app_free_handle(w, q_app_pbook_show_free);
  wm_set_focus(w);
}

void dialog_gone(Fl_Widget* w) {
  // The comparison matters when one prompt replaces another: the end of an older dialog must not
  // clear the pointer to the newer one.
  if (w == _dialog) _dialog = nullptr;
}

// Second half of find_cb, reached through pbook_defer. Escape closes the prompt, a key without a
// match leaves it open for another try, and a match replaces it with the result list.
void key_done(void* dialog) {
  if (dialog != _dialog || !_dialog) return;
  if (g_key_escape) {
    _dialog->destroy();
    return;
  }
  // A lone "*" or "**" becomes the empty key, which skips the query below and opens the list
  // unfiltered by a key. A longer text such as "12*" is searched as typed.
  if (!std::strcmp(g_key, "*") || !std::strcmp(g_key, "**")) g_key[0] = 0;
  if (g_key[0] && q_app_pbook_doc_query(g_key_cmd, g_key) != 1) {
    pbook_error_notice(kStrNotFound, nullptr);
    return;
  }
  // The prompt goes before the list opens; g_key and _title are copies of their own, so both
  // outlive it.
  _dialog->destroy();
  open_list(g_key_cmd, g_key, _title, q_app_pbook_sub_find, true);
  _q_app_pbook_fine_cnt(_q_strs_get(g_key_cmd == Q_APP_PB_FIND_NAME ? kStrFoundEntries : kStrFoundNumbers));
}

// Takes down what key_done needs while the key event is current: which key it was, the search kind
// from the user data, and the text. Destroying the dialog is left to key_done, so it does not
// happen inside the callback of the dialog's own input. Keys other than Enter and Escape are
// ignored.
void find_cb(Fl_Widget* w, void* cmd) {
  const int key = Fl::event_key();
  if (key != (int)Q_KEY_ENTER && key != (int)Q_KEY_ESCAPE) return;
  g_key_escape = key == (int)Q_KEY_ESCAPE;
  g_key_cmd = (int)(intptr_t)cmd;
  pbook_copy(g_key, sizeof g_key, static_cast<Zn_Text*>(w)->get_text());
  pbook_defer(key_done, _dialog);
}

// The menu row doubles as the search command: item is passed as user data, returns as cmd in
// find_cb and ends up in g_key_cmd. The row's label is copied to _title, which heads both the
// prompt and the later result list.
void open_key_popup(int item, int mode, int maxbytes) {
  pbook_copy(_title, sizeof _title, app_sub_find_entry[item]);
  if (_dialog) _dialog->destroy();
  _dialog = q_app_pbook_popup_input(_title, nullptr, find_cb, mode, maxbytes, (void*)(intptr_t)item);
  if (_dialog) _dialog->dialog_destructor_callback(dialog_gone);
}

void sub_find_cb(Fl_Widget*, void* data) {
  const int item = (int)(intptr_t)data;
  // An empty phonebook stops every row here, the group search included, before any prompt or
  // window opens.
  if (q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE) == 0) {
    pbook_error_notice(kStrNone, nullptr);
    return;
  }
  switch (item) {
    case Q_APP_PB_FIND_SHORTKEY:
      // Short keys have a store of their own, which can be empty while the phonebook has entries,
      // so it is checked separately.
      if (q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_INDEX) == 0) pbook_error_notice(kStrNone, nullptr);
      else open_key_popup(item, ZN_MODE_NUMBER, 3);
      break;
    // The three input limits, 3, 16 and 34 bytes, are below kKeyBytes, so a key of full length
    // fits g_key with its terminator.
    case Q_APP_PB_FIND_NAME: open_key_popup(item, -1, 16); break;
    case Q_APP_PB_FIND_NUMBER: open_key_popup(item, ZN_MODE_NUMBER, 34); break;
    case Q_APP_PB_FIND_GROUP: {
      Fl_Window* w = wm_add_app(q_app_pbook_find_grp);
      if (!w) return;
      wm_add_app_attr(w, 0, 1, nullptr);
      wm_add_app_free_handle(w, q_app_pbook_find_grp_free);
      wm_set_focus(w);
      break;
    }
    case Q_APP_PB_FIND_ALL_TIME:
      open_list(Q_APP_PB_FIND_ALL_TIME, nullptr, _q_strs_get(kStrAll), nullptr, true);
      _q_app_pbook_fine_cnt(_q_strs_get(kStrFoundEntries));
      break;
    default: q_assert_text("item"); break;
  }
}

// ---------------------------------------------------------------- group search
tagQDlist* _data = nullptr;
// The bare names serve as search keys, while g_group_items holds the same rows with member counts
// for display. Both share the index i, which is also the callback data of the row.
char g_group_names[Q_PBOOK_GROUP_MAX][40];
char g_group_items[Q_PBOOK_GROUP_MAX][43];
char _title_str[kText];
int g_groups = 0;

// Runs as the scroller's callback and once directly from q_app_pbook_find_grp. The page number is
// counted from zero, so page 0 of 3 is shown as "(1/3 page)"; with a single page or no scroller
// the suffix is dropped.
void change_title(Fl_Widget*, void* window) {
  auto* w = static_cast<Zn_App_Sub_Menu*>(window);
  Zn_Scroll* s = w->scroll();
  const int pages = s ? s->total_page() : 1;
  if (pages <= 1) std::snprintf(_title_str, sizeof _title_str, "%s", _q_strs_get(kStrGroupItem));
  else std::snprintf(_title_str, sizeof _title_str, "%s (%d/%d page)", _q_strs_get(kStrGroupItem), s->current_page() + 1, pages);
  w->title()->value(_title_str);
  w->title()->redraw();
}

void group_item_cb(Fl_Widget*, void* data) {
  const int i = (int)(intptr_t)data;
  if (i < 0 || i >= g_groups) return;
  // A group without matching entries gets a notice, and the group list stays open behind it.
  if (q_app_pbook_doc_query(Q_APP_PB_FIND_GROUP, g_group_names[i]) != 1) {
    pbook_error_notice(kStrNotFound, nullptr);
    return;
  }
  open_list(Q_APP_PB_FIND_GROUP, g_group_names[i], _q_strs_get(kStrGroupItem), q_app_pbook_find_grp, false);
  _q_app_pbook_fine_cnt(_q_strs_get(kStrFoundEntries));
}

}  // namespace

// Copies the texts from the string table. q_app_pbook_sub_find repeats this at each opening, so
// the menu picks up a changed language without a callback of its own.
int q_app_pbook_find_init() {
  pbook_copy(app_sub_find_title, sizeof app_sub_find_title, _q_strs_get(kStrTitle));
  for (int i = 0; i < kItems; ++i) pbook_copy(app_sub_find_entry[i], kText, _q_strs_get(kStrFirstItem + i));
  return 0;
}

Fl_Window* q_app_pbook_sub_find(void*) {
  q_app_pbook_find_init();
  // FLTK adds a new widget to the current group; clearing it keeps the window from becoming a
  // child of whatever group was left open.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(app_sub_find_title, 1, kItems, 0);
  char* labels[kItems];
  for (int i = 0; i < kItems; ++i) labels[i] = app_sub_find_entry[i];
  w->set_label(labels, kItems);
  w->title()->use_icon_time_label(1, 1);
  w->set_common_callback(sub_find_cb, kItems, nullptr);
  w->end();
  return w;
}

void show_pbook_find_window(int cmd, const char* title, const char* key) {
  // Static because open_list passes the pointer on, while the caller's key may be short-lived.
  static char k[kKeyBytes + 1];
  pbook_copy(k, sizeof k, key);
  // With a key the query must find a match; with an empty key it is enough that the phonebook has
  // entries. A key of "" therefore lists the whole phonebook.
  if (k[0] ? q_app_pbook_doc_query(cmd, k) != 1 : q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE) == 0) {
    pbook_error_notice(kStrNone, nullptr, DIALOG_ICON_INFO);
    return;
  }
  open_list(cmd, k, title, nullptr, true);
  _q_app_pbook_fine_cnt(_q_strs_get(kStrFoundEntries));
}

// Builds one row per group, up to Q_PBOOK_GROUP_MAX, and runs a group query for each to count its
// members. The work grows with the number of groups and their entries, and is repeated at each
// opening.
Fl_Window* q_app_pbook_find_grp(void*) {
  // Releases the list of an earlier opening before _data is overwritten, which would otherwise
  // leak it.
  q_app_pbook_find_grp_free(nullptr);
  int count = 0;
  _data = q_app_pbook_doc_read(Q_APP_PB_FIND_ALL_NAME, Q_APP_PBOOK_DB_GROUP, nullptr, &count);
  g_groups = 0;
  if (!_data) q_assert_text("len != 0");
  for (tagQDlist* n = _data; n && g_groups < Q_PBOOK_GROUP_MAX; n = n->next) {
    auto* g = static_cast<tagQPbookDbGrp*>(n->data);
    // The extra zero byte ends the string even when the stored name fills its whole field.
    char name[sizeof g->name + 1] = {};
    std::memcpy(name, g->name, sizeof g->name);
    if (!name[0]) q_assert_text("group->name");
    pbook_copy(g_group_names[g_groups], sizeof g_group_names[0], name);
    int members = 0;
    // Without a match the count stays 0 and the row still appears: a group "Work" reads "Work (3)"
    // with three entries and "Work (0)" with none.
    if (q_app_pbook_doc_query(Q_APP_PB_FIND_GROUP, g_group_names[g_groups]) == 1) {
      int c = 0;
      tagQDlist* l = q_app_pbook_doc_read(Q_APP_PB_FIND_GROUP, Q_APP_PBOOK_DB_BASE, g_group_names[g_groups], &c);
      for (tagQDlist* m = l; m; m = m->next) ++members;
      if (l) q_app_pbook_doc_free_data(l);
    }
    char item[64];
    std::snprintf(item, sizeof item, "%s (%d)", g_group_names[g_groups], members);
    pbook_copy(g_group_items[g_groups], sizeof g_group_items[0], item);
    ++g_groups;
  }
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(_title_str, 1, g_groups, 0);
  char* labels[Q_PBOOK_GROUP_MAX];
  for (int i = 0; i < g_groups; ++i) labels[i] = g_group_items[i];
  w->set_label(labels, g_groups);
  w->title()->use_icon_time_label(1, 0);
  w->set_common_callback(group_item_cb, g_groups, nullptr);
  if (w->scroll()) w->scroll()->callback(change_title, w);
  w->end();
  // The title can be set only now, because its page count comes from the scroller of the finished
  // window.
  change_title(nullptr, w);
  return w;
}

// Used both as the window's free handler and at the start of a rebuild. Clearing the pointer makes
// a second call do nothing.
void q_app_pbook_find_grp_free(void*) {
  if (_data) q_app_pbook_doc_free_data(_data);
  _data = nullptr;
}
