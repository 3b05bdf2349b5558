// The memo windows of the e-diary: the editor of a new or changed memo, the
// list of the memos and the view of one, with their menus, deletions and
// result pop-ups. The memos are the memo store's (kv-memo.dat); the windows
// show copies of its records and are rebuilt after every change.
#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-ediary/xol_app_ediary_ui.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-ediary/q_app_memo_db.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "target/boot.h"

namespace {
// Where the editor was opened from. It decides the title, whether a record keeps its id, and which
// window follows a save.
enum Kind { kNewFromMenu = 0, kChange = 1, kNewFromList = 2 };
// The values index the table in _q_app_memo_result, so the order here and the rows there must
// change together.
enum Result { kEmpty, kFull, kNone, kStored, kDeleted, kNotDeleted };
constexpr int kStrTimeFormat = 54;

char* g_title_new;
char* g_title_change;
char* g_title_list;
char* g_title_view[Q_MEMO_MAX];
char* g_list_menu[4];
char* g_view_menu[2];

// Position in _memo_data of the memo that the menus, the view and the editor act on. Focus and
// selection set it, and refresh_memo_data pulls it back into range.
int _memo_cur = 0;
tagQAppMemo _memo_data[Q_MEMO_MAX];
// Each entry points at the text inside _memo_data, so a refresh changes the texts behind these
// pointers as well.
char* _memo_data_btns[Q_MEMO_MAX];
int g_count = 0;
// 1 while a deletion was asked from the view window, which del_one_cb must then close before it
// rebuilds the list; 0 when asked from the list.
int depth = 0;
int g_kind = kNewFromMenu;
Zn_Text* g_editor = nullptr;
// Identifies the live editor. Deferred actions carry the window they were meant for and do nothing
// unless it is still this one.
Fl_Window* g_editor_window = nullptr;
char g_view_text[200];

// The comma expression registers the hook during static initialisation and then yields true. The
// hook forgets the window pointers and positions, so that nothing refers to widgets from before a
// reset.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_editor = nullptr;
                             g_editor_window = nullptr;
                             _memo_cur = 0;
                             depth = 0;
                           }),
                           true);

// Copies at most Q_MEMO_MAX records and corrects the current position. With three memos and
// _memo_cur at 2, deleting the last leaves a count of 2 and moves _memo_cur to 1; an empty store
// gives 0.
int refresh_memo_data() {
  int n = 0;
  tagQDlist* list = q_app_memo_read(&n);
  g_count = 0;
  for (tagQDlist* p = list; p && g_count < Q_MEMO_MAX; p = p->next) {
    _memo_data[g_count] = *static_cast<tagQAppMemo*>(p->data);
    _memo_data_btns[g_count] = _memo_data[g_count].text;
    ++g_count;
  }
  if (_memo_cur >= g_count) _memo_cur = g_count ? g_count - 1 : 0;
  return g_count;
}

void _q_app_memo_result(int code) {
  static const int kTexts[6][2] = {{7, 35}, {7, 37}, {7, 38}, {8, 30}, {8, 27}, {8, 28}};
  if (code < 0 || code > 5) return;
  ediary_result(kTexts[code][0], kTexts[code][1], nullptr);
}

Fl_Window* new_factory(void* kind) { return _q_app_memo_new((int)(intptr_t)kind); }

void open_editor(int kind) {
  // The factory returns null when a new memo is asked for and the store is full; it has shown its
  // own message by then, so nothing more is reported here.
  Fl_Window* w = wm_add_app_force(new_factory, reinterpret_cast<void*>((intptr_t)kind));
  if (w) ediary_open(w, nullptr);
}

void open_list() { ediary_open(wm_add_app_force(_q_app_memo_refer, nullptr), nullptr); }

// With no memo left there is no list to show, so the e-diary menu comes up with the main menu as
// its previous window. Otherwise the window on top is closed and a new list is built from the
// store.
void _q_app_memo_redraw_wondow() {
  if (refresh_memo_data() == 0) {
    Fl_Window* w = wm_add_app(app_ediary_window);
    if (w) ediary_open(w, app_mainmenu_window);
    return;
  }
  wm_restore_window();
  open_list();
}

// Runs deferred, so the editor may be gone or replaced by now; the comparison drops such a late
// call. An empty text is refused and the editor stays open.
void _q_app_memo_new_main(void* window) {
  if (window != g_editor_window || !g_editor) return;
  const char* text = g_editor->get_text();
  if (!text || !text[0]) {
    _q_app_memo_result(kEmpty);
    return;
  }
  tagQAppMemo m{};
  // A change keeps the id of the memo it edits, while a new memo carries Q_MEMO_NEW_ID.
  m.id = g_kind == kChange && _memo_cur < g_count ? _memo_data[_memo_cur].id : Q_MEMO_NEW_ID;
  std::snprintf(m.text, sizeof m.text, "%s", text);
  m.time = q_os_time();
  q_app_memo_write(&m);
  refresh_memo_data();
  // An editor opened from the menu has no list behind it, so one is opened in its place; the other
  // kinds just return to the window below.
  if (g_kind == kNewFromMenu) _q_app_memo_redraw_wondow();
  else wm_restore_window();
  _q_app_memo_result(kStored);
}

void leave(void* window) {
  // The second test matters once the editor is gone: a null argument would otherwise match the
  // null pointer and close some other window.
  if (window == g_editor_window && g_editor_window) wm_restore_window();
}

// Both actions can close the window that holds the field now running this callback, hence the
// deferral.
void _q_app_memo_new_cb(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_ENTER) ediary_defer(_q_app_memo_new_main, g_editor_window);
  else if (key == (int)Q_KEY_ESCAPE) ediary_defer(leave, g_editor_window);
}

void editor_gone(Fl_Window* w) {
  // An older editor may be destroyed after a newer one has taken over the pointers; only the
  // current one may clear them.
  if (w != g_editor_window) return;
  g_editor_window = nullptr;
  g_editor = nullptr;
}

// Choice 0 confirms. The record is deleted first, then the view is closed if the question came
// from there, and last the list is rebuilt, so that the result pop-up comes up over the final
// window.
void del_one_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) {
    _q_app_memo_result(kNotDeleted);
    return;
  }
  if (_memo_cur < g_count) q_app_memo_delete(&_memo_data[_memo_cur]);
  if (depth) {
    wm_restore_window();
    depth = 0;
  }
  _q_app_memo_redraw_wondow();
  _q_app_memo_result(kDeleted);
}

void del_all_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) {
    _q_app_memo_result(kNotDeleted);
    return;
  }
  q_app_memo_delete_all();
  refresh_memo_data();
  _q_app_memo_result(kDeleted);
  // The list has nothing left to show, so it is closed and not rebuilt.
  wm_restore_window();
}

void ask(int text, void (*cb)(Fl_Widget*, void*)) {
  q_dialog_yes_no(ediary_str(2), ediary_str(text), nullptr, nullptr, 1, cb, 0, 4, 0);
}

void _q_app_memo_menu_key_cb(Fl_Widget*, void* choice) {
  switch ((int)(intptr_t)choice) {
    case 0:
      // The count is read afresh from the store, so a full store is reported before any editor is
      // built.
      if (refresh_memo_data() >= Q_MEMO_MAX) _q_app_memo_result(kFull);
      else open_editor(kNewFromList);
      break;
    case 1: open_editor(kChange); break;
    case 2: depth = 0; ask(33, del_one_cb); break;
    case 3: ask(34, del_all_cb); break;
    default: break;
  }
}

// Keeps _memo_cur on the focused row, because the list's menu takes its memo from there and not
// from an argument.
void _q_memo_focus_in_cb(Fl_Widget*, int event, void* position) {
  if (event == FL_FOCUS) _memo_cur = (int)(intptr_t)position;
}

void _q_app_memo_view(Fl_Widget*, void* position) {
  _memo_cur = (int)(intptr_t)position;
  ediary_open(wm_add_app_force(_q_app_memo_view_window, nullptr), nullptr);
}

int _q_app_memo_key_cb(Fl_Widget*, void*) {
  if (Fl::event_key() != (int)Q_KEY_MENU) return 0;
  q_dialog_menu(4, g_list_menu, _q_app_memo_menu_key_cb, 4, 0);
  return 1;
}

void _q_app_memo_view_menu_key_cb(Fl_Widget*, void* choice) {
  switch ((int)(intptr_t)choice) {
    case 0:
      // The view is closed before the editor opens, so leaving the editor leads back to the list
      // and not to a view of the old text.
      wm_restore_window();
      open_editor(kChange);
      break;
    case 1:
      ask(33, del_one_cb);
      depth = 1;
      break;
    default: break;
  }
}

int _q_app_memo_view_key_cb(Fl_Widget*, void*) {
  if (Fl::event_key() != (int)Q_KEY_MENU) return 0;
  q_dialog_menu(2, g_view_menu, _q_app_memo_view_menu_key_cb, 4, 0);
  return 1;
}
}  // namespace

int _q_app_memo_init() {
  g_title_new = ediary_str(236);
  g_title_change = ediary_str(238);
  g_title_list = ediary_str(237);
  // The view titles are consecutive strings from 239 on, one for each possible position; raising
  // Q_MEMO_MAX needs as many strings there.
  for (int i = 0; i < Q_MEMO_MAX; ++i) g_title_view[i] = ediary_str(239 + i);
  const int list_ids[4] = {0, 1, 2, 235};
  for (int i = 0; i < 4; ++i) g_list_menu[i] = ediary_str(list_ids[i]);
  g_view_menu[0] = ediary_str(1);
  g_view_menu[1] = ediary_str(2);
  return 0;
}

void q_app_memo_open() {
  _q_app_memo_init();
  if (refresh_memo_data() == 0) open_editor(kNewFromMenu);
  else open_list();
}

Fl_Window* _q_app_memo_new(int kind) {
  _q_app_memo_init();
  refresh_memo_data();
  // A change is allowed with a full store because it takes no further record.
  if (g_count >= Q_MEMO_MAX && kind != kChange) {
    _q_app_memo_result(kFull);
    return nullptr;
  }
  g_kind = kind;
  // FLTK adds new widgets to the current group; clearing it keeps this window from becoming a
  // child of one still under construction.
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(kind == kChange ? g_title_change : g_title_new, 0);
  w->gone = editor_gone;
  g_editor_window = w;
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  g_editor = new Zn_Text(0, 44, 320, 133);
  g_editor->color(60);
  g_editor->set_style(ZN_TEXT_STYLE_LINES);
  g_editor->set_maxbytes(Q_MEMO_TEXT_MAX);
  g_editor->callback(_q_app_memo_new_cb, nullptr);
  if (kind == kChange && _memo_cur < g_count) g_editor->set_text(_memo_data[_memo_cur].text);
  w->end();
  w->first_focus = g_editor;
  return w;
}

Fl_Window* _q_app_memo_refer(void*) {
  _q_app_memo_init();
  if (refresh_memo_data() == 0) return nullptr;
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(g_title_list, 1, g_count, 0);
  w->set_label(_memo_data_btns, g_count);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  void* args[Q_MEMO_MAX];
  for (int i = 0; i < g_count; ++i) args[i] = reinterpret_cast<void*>((intptr_t)i);
  w->set_common_callback(_q_app_memo_view, g_count, args);
  w->set_common_event_callback(_q_memo_focus_in_cb, g_count, args);
  w->menu_ind_enable(1, 7);
  // The menu key hook goes on the scroll area when the list has one, otherwise on the window
  // itself.
  if (w->scroll()) w->scroll()->add_window_callback(_q_app_memo_key_cb, nullptr);
  else w->add_window_callback(_q_app_memo_key_cb, nullptr);
  w->focus_row = _memo_cur;
  w->end();
  return w;
}

Fl_Window* _q_app_memo_view_window(void*) {
  if (_memo_cur >= g_count) return nullptr;
  const tagQAppMemo& m = _memo_data[_memo_cur];
  const char* when = _q_app_get_time_log(ediary_str(kStrTimeFormat), m.time);
  // The text is kept at file level because an FLTK label refers to its string and does not copy
  // it; the box needs it for as long as it is shown.
  std::snprintf(g_view_text, sizeof g_view_text, "%s\n%s", when, m.text);
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(g_title_view[_memo_cur], 0);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  auto* box = new Zn_Box_Base(9, 55, 320, 133, g_view_text);
  box->align((Fl_Align)(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
  w->menu_ind_enable(1, 7);
  w->add_window_callback(_q_app_memo_view_key_cb, nullptr);
  w->end();
  return w;
}

Zn_Text* q_app_memo_editor_field() { return g_editor; }
