// The group window: the groups listed, added, renamed and deleted; and the
// group store's language change (see xol_app_pbook.h).
#include <FL/Fl.H>

#include <cstring>
#include <ctime>
#include <new>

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
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {

constexpr int kStrNew = 0, kStrRename = 1, kStrDelete = 2, kStrTitle = 126, kStrFull = 37, kStrNoName = 35,
              kStrInUse = 114, kStrAdded = 26, kStrChanged = 29, kStrDeleted = 27, kStrDeleteAsk = 33;
// The input limit for a name. Buffers that hold a typed name are one byte longer for the
// terminator.
constexpr int kNameBytes = 16;

char (*g_names)[40] = nullptr;   // ten group names, allocated once
// The list read from the store, owned here until q_app_pbook_grp_free_func. Pointers from group_at
// lead into it and are invalid after that call.
tagQDlist* g_groups = nullptr;
int g_group_count = 0;
// One index for three things: the window's row, the node in g_groups and the record number given
// to the store for renaming and deleting. The three must stay in the same order.
int g_focus = 0;
Zn_App_Dialog_Input* g_input = nullptr;
char* g_menu[3];
int g_menu_n = 0;

// Follows i links from the head, so group_at(2) is the third group. An index past the end, or an
// empty list, gives null.
const tagQPbookDbGrp* group_at(int i) {
  tagQDlist* n = g_groups;
  for (int k = 0; n && k < i; ++k) n = n->next;
  return n ? static_cast<tagQPbookDbGrp*>(n->data) : nullptr;
}

void input_gone(Fl_Widget* w) {
  if (w == g_input) g_input = nullptr;
}

// Runs after the result notice of an add, rename or delete. It builds a new group window, so the
// rows are read again from the store instead of being patched. With no groups to show, or a
// negative length, it stops after restoring the windows.
void reopen(Fl_Widget*, void*) {
  wm_restore_window();
  if (q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP) <= 0) return;
  Fl_Window* w = wm_add_app_force(q_app_pbook_sub_grp_window, nullptr);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, app_addressbook_window);
  wm_add_app_free_handle(w, q_app_pbook_grp_free_func);
  wm_set_focus(w);
}


struct EditResult {
  int escape;
  int enter;
  int mode;   // 0 new, 1 rename
  char name[kNameBytes + 1];
};
EditResult g_edit;

// Checks and stores what edit_cb took down. An empty name or one already in use gives a notice and
// leaves the input open; the dialog argument is matched with g_input so that a late call for a
// closed input is dropped.
void edit_done(void* dialog) {
  if (dialog != g_input || !g_input) return;
  if (g_edit.escape) {
    g_input->destroy();
    return;
  }
  const tagQPbookDbGrp* focused = group_at(g_focus);
  if (!g_edit.name[0]) {
    pbook_error_notice(kStrNoName, nullptr);
    return;
  }
  if (g_edit.enter) {
    // sizeof does not evaluate its operand, so this line is valid even when focused is null.
    char own[sizeof focused->name + 1] = {};
    if (focused) std::memcpy(own, focused->name, sizeof focused->name);
    // Renaming "Work" to "Work" would find the group itself in the query below, so an unchanged
    // name skips the in-use check.
    const bool same = g_edit.mode == 1 && std::strcmp(own, g_edit.name) == 0;
    if (!same && q_app_pbook_doc_query(Q_APP_PB_FIND_INVALID, g_edit.name) == 1) {
      pbook_error_notice(kStrInUse, nullptr);
      return;
    }
  }
  tagQPbookDbGrp g{};
  // Copied without a terminator: g starts zeroed, so the rest of the field is already zero.
  std::memcpy(g.name, g_edit.name, std::strlen(g_edit.name));
  g.time = q_os_time();
  int ok;
  if (g_edit.mode == 0) {
    g.id = 0xFFFF;
    g.state = Q_PBOOK_STATE_NEW;
    ok = _q_app_pbook_group_write(&g, -1);
  } else {
    if (!focused) return;
    // A rename keeps the record's id and state; the name and the time are what change.
    g.id = focused->id;
    g.state = focused->state;
    ok = _q_app_pbook_group_write(&g, g_focus);
  }
  // The result text below still depends on g_edit.mode, which is static and so survives the
  // dialog.
  g_input->destroy();
  pbook_result(ok == 0, g_edit.mode == 0 ? kStrAdded : kStrChanged, reopen);
}

void edit_cb(Fl_Widget* w, void* mode) {
  const int key = Fl::event_key();
  auto* t = static_cast<Zn_Text*>(w);
  g_edit.escape = key == (int)Q_KEY_ESCAPE;
  g_edit.enter = key == (int)Q_KEY_ENTER;
  g_edit.mode = (int)(intptr_t)mode;
  // The text is copied first, so the trimming works on g_edit.name and not on the widget's own
  // text.
  pbook_copy(g_edit.name, sizeof g_edit.name, t->get_text());
  rightTrim(leftTrim(g_edit.name));
  pbook_defer(edit_done, g_input);
}

// Mode 0 opens an empty input, mode 1 one filled with the focused group's name. The mode travels
// as user data and comes back in edit_cb.
void open_input(int mode) {
  if (g_input) g_input->destroy();
  char name[sizeof group_at(0)->name + 1] = {};
  if (mode == 1)
    if (const tagQPbookDbGrp* g = group_at(g_focus)) std::memcpy(name, g->name, sizeof g->name);
  g_input = q_app_pbook_popup_input(pbook_str(kStrTitle), mode == 1 ? name : nullptr, edit_cb, -1, kNameBytes,
                                    (void*)(intptr_t)mode);
  if (g_input) g_input->dialog_destructor_callback(input_gone);
}

void remove_cb(Fl_Widget*, void* choice) {
  // Choice 0 confirms the deletion; other choices leave the group as it is.
  if ((intptr_t)choice != 0) return;
  pbook_result(q_app_pbook_delete_group(g_focus) == 0, kStrDeleted, reopen);
}

void menu_cb(Fl_Widget*, void* choice) {
  const int c = (int)(intptr_t)choice;
  // g_menu_n is the number of rows last shown, so with the one-row menu a choice of rename or
  // delete is refused here as well.
  if (c < 0 || c >= g_menu_n) return;
  if (c == 0) {
    if (q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_GROUP) >= Q_PBOOK_GROUP_MAX) pbook_error_notice(kStrFull, nullptr);
    else open_input(0);
  } else if (c == 1) {
    open_input(1);
  } else {
    q_dialog_yes_no(pbook_str(kStrDelete), pbook_str(kStrDeleteAsk), nullptr, nullptr, 1, remove_cb, 0, 4, 0);
  }
}

void open_menu() {
  g_menu[0] = pbook_str(kStrNew);
  g_menu[1] = pbook_str(kStrRename);
  g_menu[2] = pbook_str(kStrDelete);
  // Group 0 can be neither renamed nor deleted from this window: its menu offers just the new
  // group, where the other rows get three choices. Its name comes from the string table, see
  // pbook_grp_lang_cb.
  g_menu_n = g_focus == 0 ? 1 : 3;
  q_dialog_menu(g_menu_n, g_menu, menu_cb, 4, 0);
}

// Selecting row 0 opens the menu, since that group is not renamed by hand; selecting another row
// goes straight to renaming it.
void row_cb(Fl_Widget*, void* index) {
  g_focus = (int)(intptr_t)index;
  if (g_focus == 0) open_menu();
  else open_input(1);
}

void row_event(Fl_Widget*, int event, void* index) {
  // Keeps g_focus on the highlighted row, so that the menu key acts on it without the row having
  // been selected first.
  if (event == FL_FOCUS) g_focus = (int)(intptr_t)index;
}

int key_cb(Fl_Widget*, void*) {
  if (Fl::event_key() == (int)Q_KEY_MENU && pbook_key_state() == 0) {
    open_menu();
    return 1;
  }
  return 0;
}

}  // namespace

// Called at start-up and again at each opening of the window; the allocation happens once and
// starts zeroed. If memory runs out it returns -1 and the window is not built.
int q_app_pbook_grp_init() {
  if (!g_names) g_names = new (std::nothrow) char[Q_PBOOK_GROUP_MAX][40]();
  if (!g_names) {
    q_assert_text("names");
    return -1;
  }
  return 0;
}

// Gives group 0 the name of the new language, both in the store and in g_names. The other groups
// keep their names.
void pbook_grp_lang_cb(QLangInfo*, void*) {
  int count = 0;
  tagQDlist* list = q_app_pbook_doc_read(Q_APP_PB_FIND_ALL_NAME, Q_APP_PBOOK_DB_GROUP, nullptr, &count);
  if (!list) return;
  auto* first = static_cast<tagQPbookDbGrp*>(list->data);
  if (first) {
    // Clears the whole field first, so that nothing of a longer old name is stored behind the
    // shorter new one.
    std::memset(first->name, 0, sizeof first->name);
    pbook_copy(first->name, sizeof first->name, _q_strs_get(Q_PBOOK_GROUP0_STRING));
    if (g_names) pbook_copy(g_names[0], 40, first->name);
    _q_app_pbook_group_write(first, 0);
  }
  q_app_pbook_doc_free_data(list);
}

Fl_Window* q_app_pbook_sub_grp_window(void*) {
  if (q_app_pbook_grp_init() != 0) return nullptr;
  // The new window starts at row 0, and an index left from before a deletion could point past the
  // end of the list.
  g_focus = 0;
  // Must come before the read below, which overwrites g_groups.
  q_app_pbook_grp_free_func(nullptr);
  int count = 0;
  g_groups = q_app_pbook_doc_read(Q_APP_PB_FIND_ALL_NAME, Q_APP_PBOOK_DB_GROUP, nullptr, &count);
  g_group_count = 0;
  // The limit protects both g_names and the labels array, each of which has Q_PBOOK_GROUP_MAX
  // slots.
  for (tagQDlist* n = g_groups; n && g_group_count < Q_PBOOK_GROUP_MAX; n = n->next) {
    auto* g = static_cast<tagQPbookDbGrp*>(n->data);
    char name[sizeof g->name + 1] = {};
    std::memcpy(name, g->name, sizeof g->name);
    pbook_copy(g_names[g_group_count++], kNameBytes + 1, name);
  }
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(pbook_str(kStrTitle), 1, g_group_count, 0);
  char* labels[Q_PBOOK_GROUP_MAX];
  for (int i = 0; i < g_group_count; ++i) labels[i] = g_names[i];
  w->set_label(labels, g_group_count);
  w->title()->use_icon_time_label(1, 1);
  w->set_common_callback(row_cb, g_group_count, nullptr);
  w->set_common_event_callback(row_event, g_group_count, nullptr);
  w->add_window_callback(key_cb, nullptr);
  w->menu_ind_enable(1, 7);
  w->end();
  return w;
}

void q_app_pbook_grp_free_func(void*) {
  if (g_groups) q_app_pbook_doc_free_data(g_groups);
  g_groups = nullptr;
}
