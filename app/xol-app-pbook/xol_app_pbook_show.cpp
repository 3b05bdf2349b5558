// The entry list of one phonebook query and the entry view (see
// xol_app_pbook.h).
#include <FL/Fl.H>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_button.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {

// Lists the entries found by one phonebook query and shows a single entry in detail, with menus to
// edit, delete or add. g_mode keeps the query; q_app_pbook_show runs it, build_rows turns the
// result into g_rows, and g_buttons holds the button of each row at the same index. Focus on a row
// calls select_row, which records the row, the entry and the number that Send dials. Enter opens
// the view, which runs the query again and counts to the same entry. After a deletion the list is
// opened with no argument and so repeats the query.
constexpr int kStrEdit = 1, kStrDelete = 2, kStrDeleteAsk = 33, kStrDeleted = 27, kStrCancelled = 28,
              kStrNone = 95, kStrNewEntry = 100, kStrFull = 37, kStrTimeFormat = 55;
constexpr int kRowsMax = Q_PBOOK_ENTRY_MAX * Q_PBOOK_NUMS;   // 1,250 in number mode
// A short-key row is a key such as "[007]" and a name, 5 and 16 bytes, which makes the 21.
constexpr int kRowText = 44, kNameBytes = 16, kKeyRowBytes = 21, kSelected = 41;

// ---------------------------------------------------------------- the list
struct Row {
  const tagQPbookDbBase* entry;   // in the result
  int entry_index;                // its index in the result
  ADDR_RECORD_INFO info;          // number mode: the number the row stands for
  int slot;                       // the number slot (short-key and number mode), else -1
  char text[kRowText];
};

// The last query. It outlives the windows, so opening the list with a null argument repeats it.
struct ShowMode {
  uint32_t cmd = Q_APP_PB_FIND_NAME;
  char key[40] = {};
  char title[40] = {};
} g_mode;

tagQDlist* g_result = nullptr;
// The rows point into g_result, so free_result has to release the two together.
std::vector<Row> g_rows;
int g_focus_row = 0;   // the row to focus when shown
int g_cur_row = 0;
// Counts entries in the result, not rows: in number mode an entry with three numbers has three
// rows but one index.
int g_cur_entry = 0;
int g_found = 0;
char g_selected[kSelected];
char g_title[96];
Fl_Window* g_show_win = nullptr;
std::vector<Zn_Pbook_Button*> g_buttons;

// The number of the entry's slot, bounded.
void number_of(const tagQPbookDbBase* e, int slot, char* out, size_t size) {
  if (!e || slot < 0 || slot >= Q_PBOOK_NUMS) {
    out[0] = 0;
    return;
  }
  // One byte longer than the stored array, which may be full and then has no terminator of its
  // own.
  char n[sizeof e->num[0] + 1] = {};
  std::memcpy(n, e->num[slot], sizeof e->num[0]);
  pbook_copy(out, size, n);
}

void name_of(const tagQPbookDbBase* e, char* out, size_t size) {
  char n[sizeof e->name + 1] = {};
  std::memcpy(n, e->name, sizeof e->name);
  pbook_copy(out, size, n);
}

void free_result() {
  if (g_result) q_app_pbook_doc_free_data(g_result);
  g_result = nullptr;
  g_rows.clear();
}

void build_rows() {
  free_result();
  int count = 0;
  g_result = q_app_pbook_doc_read((int)g_mode.cmd, Q_APP_PBOOK_DB_BASE, g_mode.key, &count);
  g_focus_row = 0;
  const int limit = g_mode.cmd == Q_APP_PB_FIND_SHORTKEY ? Q_PBOOK_INDEX_MAX
                    : g_mode.cmd == Q_APP_PB_FIND_NUMBER ? kRowsMax
                                                         : Q_PBOOK_ENTRY_MAX;
  const bool empty_key = g_mode.key[0] == 0;
  int index = 0;
  // index advances for a skipped node too, because the view finds its entry by counting the same
  // nodes.
  for (tagQDlist* n = g_result; n && index < limit; n = n->next, ++index) {
    auto* e = static_cast<tagQPbookDbBase*>(n->data);
    if (!e) continue;
    if (g_mode.cmd == Q_APP_PB_FIND_SHORTKEY) {
      Row r{e, index, {e->addr_id, e->key_slot}, (int)e->key_slot, {}};
      const int slot = e->key_slot < Q_PBOOK_KEYS ? (int)e->key_slot : 0;
      char name[kNameBytes + 1];
      name_of(e, name, sizeof name);
      char text[64];
      // Key 7 of Ann becomes "[007]Ann". select_row reads the key back from the brackets, so the
      // two must agree on this form.
      std::snprintf(text, sizeof text, "[%03d]%s", e->short_key[slot], name);
      pbook_copy(r.text, kKeyRowBytes + 1, text);
      if (!empty_key && std::atoi(g_mode.key) == (int)e->short_key[slot]) g_focus_row = (int)g_rows.size();
      g_rows.push_back(r);
    } else if (g_mode.cmd == Q_APP_PB_FIND_NUMBER) {
      for (int s = 0; s < Q_PBOOK_NUMS && (int)g_rows.size() < kRowsMax; ++s) {
        // An empty search key lists every stored number, so the flags are set here from the filled
        // slots; otherwise those that came with the result decide. An entry with matches in slots
        // 0 and 2 gives two rows.
        if (empty_key) e->match[s] = e->num[s][0] ? 1 : 0;
        if (!e->match[s]) continue;
        Row r{e, index, {e->addr_id, (uint32_t)s}, s, {}};
        name_of(e, r.text, kNameBytes + 1);
        g_rows.push_back(r);
      }
    } else {
      Row r{e, index, {e->addr_id, 0}, -1, {}};
      name_of(e, r.text, kNameBytes + 1);
      g_rows.push_back(r);
    }
  }
  g_found = (int)g_rows.size();
}

// The number that Send dials for row i.
void select_row(int i) {
  if (i < 0 || i >= (int)g_rows.size()) return;
  g_cur_row = i;
  const Row& r = g_rows[i];
  g_cur_entry = r.entry_index;
  int slot = r.slot;
  // atoi starts after the opening bracket and stops at the closing one, so "007]Ann" gives 7. If
  // no slot has that key, slot stays -1 and number_of returns an empty number.
  if (g_mode.cmd == Q_APP_PB_FIND_SHORTKEY) {
    // the slot whose short key is the row's bracketed number
    const int key = std::atoi(r.text + 1);
    slot = -1;
    for (int s = 0; s < Q_PBOOK_KEYS; ++s)
      if (r.entry->short_key[s] == key) slot = s;
  } else if (g_mode.cmd != Q_APP_PB_FIND_NUMBER && i < (int)g_buttons.size()) {
    // A name row stands for several numbers, so the one under the button's current icon is taken.
    slot = g_buttons[i]->cur_icon();
  }
  number_of(r.entry, slot, g_selected, sizeof g_selected);
  if (!g_show_win) return;
  if (auto* w = dynamic_cast<Zn_App_Window*>(g_show_win)) {
    std::snprintf(g_title, sizeof g_title, "%s (%03d/%03d)", g_mode.title, i + 1, (int)g_rows.size());
    w->title()->value(g_title);
    w->title()->redraw();
    if (Zn_Box_Base* line = w->subtitle_box()) {
      line->label(g_selected);
      line->redraw();
    }
  }
}

void row_event_cb(Fl_Widget*, int event, void* index) {
  if (event == FL_FOCUS) select_row((int)(intptr_t)index);
}

// Rows of the short-key and number lists get the single icon of their slot, the others one for
// each slot that holds a number. It relies on g_buttons and g_rows having the same order.
void set_button_attr() {
  for (size_t i = 0; i < g_buttons.size() && i < g_rows.size(); ++i) {
    Zn_Pbook_Button* b = g_buttons[i];
    const Row& r = g_rows[i];
    switch (g_mode.cmd) {
      case Q_APP_PB_FIND_SHORTKEY:
      case Q_APP_PB_FIND_NUMBER:
        b->icon_type(Q_PBOOK_ICON_SINGLE);
        b->set_icon(r.slot >= 0 && r.slot < Q_PBOOK_NUMS ? r.slot : 0, 1);
        break;
      case Q_APP_PB_FIND_NAME:
      case Q_APP_PB_FIND_GROUP:
      case Q_APP_PB_FIND_ALL_TIME:
      case Q_APP_PB_FIND_ALL_NAME:
        b->icon_type(Q_PBOOK_ICON_ROW);
        for (int s = 0; s < Q_PBOOK_NUMS; ++s)
          if (r.entry->num[s][0]) b->set_icon(s, 1);
        break;
      default: q_assert_text("command"); break;
    }
  }
}

void reopen_list() {
  Fl_Window* w = wm_add_app_force(q_app_pbook_show, nullptr);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_add_app_free_handle(w, q_app_pbook_show_free);
  wm_set_focus(w);
}

void list_delete_done(Fl_Widget*, void*) {
  // The short-key list can run empty while entries remain, so it is judged by the index and the
  // others by the entries.
  const bool empty = g_mode.cmd == Q_APP_PB_FIND_SHORTKEY ? q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_INDEX) == 0
                                                          : q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE) == 0;
  wm_restore_window();
  if (!empty) reopen_list();
}

// Deletes an entry with its short keys; true when every change was saved.
bool delete_entry(const tagQPbookDbBase* e) {
  tagQPbookDbBase copy = *e;
  bool ok = q_app_pbook_doc_delete(Q_APP_PBOOK_DB_BASE, &copy) == 0;
  for (int s = 0; s < Q_PBOOK_KEYS; ++s) {
    int key = copy.short_key[s];
    // The call stands before && ok, so the other keys are deleted even after a failure.
    if (key != Q_PBOOK_NO_KEY) ok = q_app_pbook_doc_delete(Q_APP_PBOOK_DB_INDEX, &key) == 0 && ok;
  }
  return ok;
}

// Choice 0 confirms the deletion. What goes depends on the list: a short-key row loses its key and
// the entry is saved again without it, a number row loses that one number, and any other row takes
// the entry and its keys with it.
void list_delete_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0 || g_cur_row >= (int)g_rows.size()) return;
  const Row& r = g_rows[g_cur_row];
  bool ok = false;
  if (g_mode.cmd == Q_APP_PB_FIND_SHORTKEY) {
    tagQPbookDbBase copy = *r.entry;
    int key = r.slot >= 0 && r.slot < Q_PBOOK_KEYS ? copy.short_key[r.slot] : Q_PBOOK_NO_KEY;
    ok = q_app_pbook_doc_delete(Q_APP_PBOOK_DB_INDEX, &key) == 0;
    if (r.slot >= 0 && r.slot < Q_PBOOK_KEYS) copy.short_key[r.slot] = Q_PBOOK_NO_KEY;
    ok = saveAddr_fromSpnum(&copy) >= 0 && ok;
  } else if (g_mode.cmd == Q_APP_PB_FIND_NUMBER) {
    ok = q_app_pbook_delete_phone_number(r.entry, &r.info) == 0;
  } else {
    ok = delete_entry(r.entry);
  }
  pbook_result(ok, kStrDeleted, list_delete_done);
}

// Opens the form on a copy of the entry, or empty for null. The copy is static because the entry
// may sit in a result list that is freed while the form opens.
void open_register(const tagQPbookDbBase* entry, int choice) {
  static tagQPbookDbBase copy;
  if (entry) copy = *entry;
  Fl_Window* w = wm_add_app_force(q_app_pbook_sub_register, entry ? &copy : nullptr);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_add_app_free_handle_with_arg(w, q_app_pbook_reg_free, (void*)(intptr_t)choice);
  wm_set_focus(w);
}

const tagQPbookDbBase* current_entry() {
  return g_cur_row >= 0 && g_cur_row < (int)g_rows.size() ? g_rows[g_cur_row].entry : nullptr;
}

void list_menu_cb(Fl_Widget*, void* choice) {
  // The cases follow the order of the items in list_key_cb: edit, delete, new entry.
  switch ((int)(intptr_t)choice) {
    case 0:
      if (const tagQPbookDbBase* e = current_entry()) open_register(e, 0);
      break;
    case 1:
      q_dialog_yes_no(pbook_str(kStrDelete), pbook_str(kStrDeleteAsk), nullptr, nullptr, 1, list_delete_cb, 0, 4, 0);
      break;
    case 2:
      if (q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE) >= Q_PBOOK_ENTRY_MAX) pbook_error_notice(kStrFull, nullptr);
      else open_register(nullptr, 2);
      break;
    default: break;
  }
}

void open_view() {
  Fl_Window* w = wm_add_app_with_arg(q_app_pbook_show_name, nullptr);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, q_app_pbook_show);
  wm_add_app_free_handle(w, q_app_pbook_show_name_free);
  wm_set_focus(w);
}

int list_key_cb(Fl_Widget*, void*) {
  if (pbook_key_state() != 0) return 0;
  switch (Fl::event_key()) {
    case Q_KEY_MENU: {
      static char* items[3];
      items[0] = pbook_str(kStrEdit);
      items[1] = pbook_str(kStrDelete);
      items[2] = pbook_str(kStrNewEntry);
      q_dialog_menu(3, items, list_menu_cb, 4, 0);
      return 1;
    }
    case Q_KEY_SEND:
      // Send counts as handled even when the row has no number, so 1 is returned either way.
      if (g_selected[0]) pbook_dial(g_selected);
      return 1;
    default: return 0;
  }
}

void row_cb(Fl_Widget*, void* index) {
  // The view takes its entry from g_cur_entry, so the row has to be selected first.
  select_row((int)(intptr_t)index);
  open_view();
}

typedef Zn_Pbook_Window<Zn_App_Window> ShowWindow;
void show_gone(Fl_Window* w) {
  // A newer list may already own g_show_win and g_buttons, in which case they are left alone.
  if (g_show_win != w) return;
  g_show_win = nullptr;
  g_buttons.clear();
}

// ---------------------------------------------------------------- the view
constexpr int kViewRows = 9, kViewText = 34, kViewShown = 32;
char g_view_text[kViewRows][kViewText];
char g_view_title[48];
char g_view_title_line[96];
int g_view_focus = 0;
tagQDlist* g_view_result = nullptr;
const tagQPbookDbBase* g_view_entry = nullptr;
Fl_Window* g_view_win = nullptr;

typedef Zn_Pbook_Window<Zn_App_Sub_List> ViewWindow;
void view_gone(Fl_Window* w) {
  if (g_view_win == w) g_view_win = nullptr;
}

void view_title(Zn_App_Sub_List* w) {
  Zn_Scroll* s = w->scroll();
  // Pages count from 0 and are shown from 1, as in "Ann (1/2)". Without a scroll, or with no pages
  // reported, the total is given as 1.
  const int page = s ? s->current_page() : 0, pages = s ? s->total_page() : 1;
  std::snprintf(g_view_title_line, sizeof g_view_title_line, "%s (%d/%d)", g_view_title, page + 1,
                pages > 0 ? pages : 1);
  w->title()->value(g_view_title_line);
  w->title()->redraw();
}

void view_scroll_cb(Fl_Widget*, void* w) { view_title(static_cast<Zn_App_Sub_List*>(w)); }

void view_row_event(Fl_Widget*, int event, void* index) {
  if (event == FL_FOCUS) g_view_focus = (int)(intptr_t)index;
}

// After a deletion from the view: the list again, or the search menu when
// nothing is left to list.
void view_delete_done(Fl_Widget*, void*) {
  const int m = (int)g_mode.cmd;
  // g_found is lowered by hand to tell whether the group still has entries: with 1 found, the
  // deletion leaves 0 and the group search opens instead of an empty list.
  if (m == Q_APP_PB_FIND_GROUP && g_found > 0) --g_found;
  Fl_Window* w = nullptr;
  QAppFactory back = q_app_pbook_sub_find;
  if (q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE) == 0 ||
      (m == Q_APP_PB_FIND_SHORTKEY && q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_INDEX) == 0)) {
    w = wm_add_app_force(q_app_pbook_sub_find, nullptr);
    // The search menu itself is opened here, so back must name the window before it rather than
    // the menu.
    back = app_addressbook_window;
  } else if (m == Q_APP_PB_FIND_GROUP && g_found == 0) {
    w = wm_add_app_force(q_app_pbook_find_grp, nullptr);
  } else {
    w = wm_add_app_force(q_app_pbook_show, nullptr);
    if (m == Q_APP_PB_FIND_GROUP) back = q_app_pbook_find_grp;
    if (w) wm_add_app_free_handle(w, q_app_pbook_show_free);
  }
  if (!w) return;
  wm_add_app_attr(w, 0, 1, back);
  wm_set_focus(w);
}

void view_delete_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) {
    pbook_info_notice(kStrCancelled, nullptr);
    return;
  }
  if (!g_view_entry) return;
  pbook_result(delete_entry(g_view_entry), kStrDeleted, view_delete_done);
}

// The view goes (and its copy of the entry with it), then the form opens on
// the entry the view showed.
void view_edit(void*) {
  if (!g_view_entry) return;
  static tagQPbookDbBase shown;
  shown = *g_view_entry;
  wm_restore_window();
  open_register(&shown, g_cur_entry);
}

void view_menu_cb(Fl_Widget*, void* choice) {
  // Edit is deferred because view_edit closes the view this menu belongs to; the delete question
  // leaves it open.
  if ((intptr_t)choice == 0) pbook_defer(view_edit, nullptr);
  else if ((intptr_t)choice == 1)
    q_dialog_yes_no(pbook_str(kStrDelete), pbook_str(kStrDeleteAsk), nullptr, nullptr, 1, view_delete_cb, 0, 4, 0);
}

int view_key_cb(Fl_Widget*, void*) {
  if (pbook_key_state() != 0) return 0;
  switch (Fl::event_key()) {
    case Q_KEY_MENU: {
      static char* items[2];
      items[0] = pbook_str(kStrEdit);
      items[1] = pbook_str(kStrDelete);
      q_dialog_menu(2, items, view_menu_cb, 4, 0);
      return 1;
    }
    case Q_KEY_SEND:
      // Only rows 0 to 4 can be dialled. The number comes from the entry, as the row text is cut
      // to 32 bytes while number has room for 40.
      if (g_view_focus < Q_PBOOK_NUMS && g_view_text[g_view_focus][0] && g_view_entry) {
        char number[kSelected];
        number_of(g_view_entry, g_view_focus, number, sizeof number);
        pbook_dial(number);
      }
      return 1;
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------- the list
Fl_Window* q_app_pbook_show(void* arg) {
  if (auto* a = static_cast<QAppPbShowArg*>(arg)) {
    g_mode.cmd = a->cmd;
    pbook_copy(g_mode.key, sizeof g_mode.key, a->key);
    pbook_copy(g_mode.title, sizeof g_mode.title, a->title);
  }
  // Rows come first: the row to focus, the window's content and the case of an empty list depend
  // on them.
  build_rows();
  g_cur_row = g_focus_row;
  g_selected[0] = 0;
  Fl_Group::current(nullptr);
  ShowWindow* w;
  // An empty list gets a window with a message and none of the list's callbacks; g_show_win is not
  // set for it.
  if (g_rows.empty()) {
    w = new ShowWindow(g_mode.title, pbook_str(kStrNone), 0);
    w->end();
    return w;
  }
  w = new ShowWindow(g_mode.title, nullptr, 1);
  w->title()->use_icon_time_label(1, 1);
  w->gone = show_gone;
  w->focus_row = g_focus_row;
  g_show_win = w;
  g_buttons.clear();
  Zn_Scroll* s = w->scroll();
  const int top = s ? s->y() : 43;
  for (size_t i = 0; i < g_rows.size(); ++i) {
    auto* b = new Zn_Pbook_Button(4, top + 10 + 39 * (int)i, 312, 27, g_rows[i].text);
    b->box(FL_FLAT_BOX);
    b->add_event_callback(row_event_cb, (void*)(intptr_t)i);
    b->callback(row_cb, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    g_buttons.push_back(b);
  }
  set_button_attr();
  if (s) s->end();
  w->add_window_callback(list_key_cb, nullptr);
  w->menu_ind_enable(1, 7);
  w->end();
  // Comes after the buttons have their icons, because a name row takes its number from the current
  // icon. It also fills in the title and the number line.
  select_row(g_focus_row);
  return w;
}

void q_app_pbook_show_free(void*) { free_result(); }

void pbook_show_edit() {
  if (const tagQPbookDbBase* e = current_entry()) open_register(e, g_cur_entry);
}

int q_app_pbook_show_rows() { return (int)g_rows.size(); }
int q_app_pbook_show_current() { return g_cur_row; }
const char* q_app_pbook_show_selected() { return g_selected; }
int q_app_pbook_show_found() { return g_found; }

// ---------------------------------------------------------------- the view
Fl_Window* q_app_pbook_show_name(void*) {
  // A result left from an earlier view is freed before the new one is read.
  if (g_view_result) q_app_pbook_doc_free_data(g_view_result);
  g_view_result = nullptr;
  g_view_entry = nullptr;
  std::memset(g_view_text, 0, sizeof g_view_text);
  g_view_title[0] = 0;
  int count = 0;
  g_view_result = q_app_pbook_doc_read((int)g_mode.cmd, Q_APP_PBOOK_DB_BASE, g_mode.key, &count);
  tagQDlist* n = g_view_result;
  // Counts to the position that select_row recorded; this is the same entry as long as the query
  // returns the same order.
  for (int i = 0; n && i < g_cur_entry; ++i) n = n->next;
  // The window is still built after the error, with empty rows and no entry, so edit, delete and
  // Send have nothing to act on.
  if (!n || !n->data) {
    vantel_error_dialog(450);
  } else {
    g_view_entry = static_cast<tagQPbookDbBase*>(n->data);
    const tagQPbookDbBase* e = g_view_entry;
    name_of(e, g_view_title, sizeof g_view_title);
    for (int s = 0; s < Q_PBOOK_NUMS; ++s) number_of(e, s, g_view_text[s], kViewShown + 1);
    char buf[sizeof e->email + 1] = {};
    std::memcpy(buf, e->email, sizeof e->email);
    pbook_copy(g_view_text[5], kViewShown + 1, buf);
    char grp[sizeof e->group_name + 1] = {};
    std::memcpy(grp, e->group_name, sizeof e->group_name);
    pbook_copy(g_view_text[6], kViewShown + 1, grp);
    char memo[sizeof e->memo + 1] = {};
    std::memcpy(memo, e->memo, sizeof e->memo);
    pbook_copy(g_view_text[7], kViewShown + 1, memo);
    QTm tm{};
    char when[50] = {};
    // If the conversion fails, when stays empty and so does the last row.
    if (q_os_localtime(&e->save_time, &tm) == 0) {
      struct tm t{};
      t.tm_sec = tm.tm_sec;
      t.tm_min = tm.tm_min;
      t.tm_hour = tm.tm_hour;
      t.tm_mday = tm.tm_mday;
      t.tm_mon = tm.tm_mon;
      t.tm_year = tm.tm_year;
      t.tm_wday = tm.tm_wday;
      t.tm_yday = tm.tm_yday;
      std::strftime(when, sizeof when, _q_strs_get(kStrTimeFormat), &t);
    }
    pbook_copy(g_view_text[8], kViewShown + 1, when);
  }
  Fl_Group::current(nullptr);
  auto* w = new ViewWindow(g_view_title, 1, kViewRows, 0);
  w->gone = view_gone;
  g_view_win = w;
  w->title()->use_icon_time_label(1, 0);
  for (int i = 0; i < kViewRows; ++i) {
    auto* b = dynamic_cast<Zn_Button*>(w->nth_item(i));
    if (!b) continue;
    b->label(g_view_text[i]);
    b->label_user_x(40);
    if (i < kViewRows - 1)
      b->add_pixmap(6, 1, 25, 23, new Zn_Pixmap(const_cast<char*>(q_app_pbook_icon_path(i).c_str())));
    b->add_event_callback(view_row_event, (void*)(intptr_t)i);
  }
  w->add_window_callback(view_key_cb, nullptr);
  w->menu_ind_enable(1, 7);
  if (w->scroll()) w->scroll()->callback(view_scroll_cb, w);
  w->end();
  // Would otherwise keep the row of the previous view, and Send would look at that one.
  g_view_focus = 0;
  view_title(w);
  return w;
}

// The entry pointer is cleared with its list, so an edit or a Send that comes later finds no entry
// and stops.
void q_app_pbook_show_name_free(void*) {
  if (g_view_result) q_app_pbook_doc_free_data(g_view_result);
  g_view_result = nullptr;
  g_view_entry = nullptr;
}

const char* q_app_pbook_view_row(int i) {
  return g_view_win && i >= 0 && i < kViewRows ? g_view_text[i] : nullptr;
}
