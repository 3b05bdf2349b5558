// The saved texts (see xol_app_message.h): the two-item menu, the list of
// the saved box with its menu, the view of one text and the one-field
// editor that adds or changes a text. Nothing here goes to the PBX.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-message/xol_app_sms_ind.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
constexpr int kStrMenu = 502, kStrNew = 540, kStrFind = 541, kStrView = 513, kStrFull = 37, kStrEmpty = 38,
              kStrNoText = 35, kStrDone = 30, kStrDelete = 2, kStrDeleteAsk = 33, kStrDeleteAllAsk = 40,
              kStrDeleted = 27;
// The rows are filled by fill_texts and numbered as list_action's cases; the view's menu shows the
// first four, so deleting everything can be chosen only from the list.
constexpr int kListMenu = 5;
constexpr int kNewId = 255;   // not in the box: the text is added with an ID of its own

char mesg_charge_title[2][64];
char mesg_sub_menu_text[kListMenu][64];
char* mesg_sub_menu[kListMenu];
char g_menu_title[64], g_list_title[64], g_editor_title[64];

tagQDlist* _app_mesgs_charge = nullptr;
// These pointers and the labels below point into the records of _app_mesgs_charge, so they are
// valid only until _q_mesg_charge_free_handle runs.
_QSmsKeep* mesg_charge_data[Q_SMS_BOX_MAX];
char* mesg_btns_label[Q_SMS_BOX_MAX];
int g_count = 0;
int _charge_cur = 0;

Zn_Text* _mesg_charge_text = nullptr;
Fl_Window* g_editor = nullptr;
// _edit marks an editor that holds an existing text, whose ID is in _edit_msg_no; _m_add marks one
// opened from the list's menu. Both tell the save how many windows to close, so every way out of
// the editor has to clear them.
int _edit = 0;
int _edit_msg_no = 0;
int _m_add = 0;

Fl_Window* g_view = nullptr;
char g_view_title[20];
char g_view_body[Q_SMS_MSG_MAX_LEN];
// Set to 1 while a deletion asked from the view is pending, so that a yes closes the view before
// the list is used.
int depth = 0;

// A power cut forgets the open list and windows.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             _q_mesg_charge_free_handle(nullptr);
                             g_editor = nullptr;
                             _mesg_charge_text = nullptr;
                             g_view = nullptr;
                             _edit = _m_add = depth = 0;
                           }),
                           true);

int keep_len() {
  int n = 0;
  q_app_sms_get_len(0, Q_SMS_DB_KEEP, nullptr, &n);
  return n;
}

// The strings are read again on each call, so a menu shows what the string database holds at that
// moment. The order of ids must match the cases of list_action.
void fill_texts() {
  pbook_copy(mesg_charge_title[0], sizeof mesg_charge_title[0], _q_strs_get(kStrNew));
  pbook_copy(mesg_charge_title[1], sizeof mesg_charge_title[1], _q_strs_get(kStrFind));
  const int ids[kListMenu] = {0, 1, 512, 2, 506};
  for (int i = 0; i < kListMenu; ++i) {
    pbook_copy(mesg_sub_menu_text[i], sizeof mesg_sub_menu_text[i], _q_strs_get(ids[i]));
    mesg_sub_menu[i] = mesg_sub_menu_text[i];
  }
}

// Gives null once the list is freed, because g_count is then 0; callers have to check before they
// use the record.
const _QSmsKeep* focused() {
  return _charge_cur >= 0 && _charge_cur < g_count ? mesg_charge_data[_charge_cur] : nullptr;
}

Fl_Window* _q_app_set_newmesg(void* text);

// The list opened anew, from its first row (a list built again when its
// view closes keeps its row).
void open_list() {
  _charge_cur = 0;
  q_app_mesg_open(_q_mesg_show_list, nullptr, _q_mesg_charge_free_handle);
}

void _q_mesg_new(Fl_Widget*, void* text) {
  // Only a new text needs a free place: an edited one goes back under its own ID, so it is let
  // through even when the box is full.
  if (!text && keep_len() >= Q_SMS_BOX_MAX) {
    pbook_error_notice(kStrFull, nullptr, DIALOG_ICON_ALERT);
    return;
  }
  Fl_Window* w = q_app_mesg_open(_q_app_set_newmesg, text, nullptr);
  if (w && _mesg_charge_text) _mesg_charge_text->take_focus();
}

void _q_mesg_find(Fl_Widget*, void*) {
  if (keep_len() <= 0) {
    pbook_error_notice(kStrEmpty, nullptr, DIALOG_ICON_ALERT);
    return;
  }
  open_list();
}

// ---- the editor ----

void editor_gone(Fl_Window* w) {
  // A window that closes after another editor has taken over must not wipe the newer one's
  // pointers, hence the comparison.
  if (w != g_editor) return;
  g_editor = nullptr;
  _mesg_charge_text = nullptr;
}

void _q_mesg_new_ex(void*) {
  if (!_mesg_charge_text) return;
  _QSmsKeep k{};
  k.id = (uint8_t)(_edit ? _edit_msg_no : kNewId);
  // The text is copied out before any window closes, because closing the editor sets
  // _mesg_charge_text to null. An empty text leaves the editor open and both flags as they are.
  pbook_copy(k.message, sizeof k.message, _mesg_charge_text->get_text());
  if (!k.message[0]) {
    pbook_error_notice(kStrNoText, nullptr, DIALOG_ICON_ALERT);
    return;
  }
  q_app_sms_write(Q_SMS_DB_KEEP, &k);
  // The first restore closes the editor. If it was opened from the list, a second one closes that
  // list too, so that open_list does not stack a new list on the old one; from the two-item menu
  // one restore is enough.
  wm_restore_window();
  if (_edit || _m_add) {
    wm_restore_window();
    open_list();
  }
  pbook_info_notice(kStrDone, nullptr);
  _m_add = 0;
  _edit = 0;
}

void editor_back(void*) {
  _m_add = 0;
  _edit = 0;
  wm_restore_window();
}

void _q_mesg_new_cb(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  // Saving and leaving both close the window that owns this text field, so they are deferred until
  // the field's callback has returned.
  if (key == (int)Q_KEY_ENTER) pbook_defer(_q_mesg_new_ex, nullptr);
  else if (key == (int)Q_KEY_ESCAPE) pbook_defer(editor_back, nullptr);
}

Fl_Window* _q_app_set_newmesg(void* text) {
  pbook_copy(g_editor_title, sizeof g_editor_title, _q_strs_get(kStrNew));
  // FLTK adds a new widget to the current group; clearing it keeps the window from becoming a
  // child of whatever group was left open.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Window>(g_editor_title, 0);
  w->gone = editor_gone;
  if (w->title()) w->title()->use_icon_time_label(3, 1);
  auto* t = new Zn_Text(0, 44, 320, 154);
  t->set_style(ZN_TEXT_STYLE_LINES);
  t->set_maxbytes(Q_SMS_MSG_MAX_LEN - 1);
  t->color(7);
  t->set_mode_window_enable(1);
  t->callback(_q_mesg_new_cb, w);
  t->resize_modebox(0, w->h() - 32, w->w(), 30);
  w->end();
  _mesg_charge_text = t;
  g_editor = w;
  if (text) {
    char s[Q_SMS_MSG_MAX_LEN];
    pbook_copy(s, sizeof s, static_cast<const char*>(text));
    t->set_text(s);
    // Set here, where the old text is loaded, so that the save reuses _edit_msg_no instead of
    // asking for a new ID.
    _edit = 1;
  }
  return w;
}

// ---- deletion ----

void del_one_ex(Fl_Widget*, void*) {
  // Runs after the notice: the list still showing the deleted text is closed, and a new one opens
  // only if texts remain. Otherwise the user is back on the window below.
  wm_restore_window();
  if (keep_len() > 0) open_list();
}

void del_one_cb(Fl_Widget*, void* choice) {
  // Choice 0 is the confirming answer; any other leaves the box and the windows untouched.
  if ((intptr_t)choice != 0) return;
  // Closing the view brings back the list and its records, which focused() below depends on.
  if (depth) {
    wm_restore_window();
    depth = 0;
  }
  const _QSmsKeep* k = focused();
  if (!k) {
    q_assert_text("focused text");
    return;
  }
  _QSmsKeep copy = *k;
  q_app_sms_delete(Q_SMS_DB_KEEP, &copy);
  pbook_info_notice(kStrDeleted, del_one_ex);
}

void del_all_ex(Fl_Widget*, void*) { wm_restore_window(); }

void del_all_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  q_app_sms_delete_all(Q_SMS_DB_KEEP);
  pbook_info_notice(kStrDeleted, del_all_ex);
}

void _q_mesg_delete(Fl_Widget*, void* one) {
  if (keep_len() <= 0) {
    pbook_error_notice(kStrEmpty, nullptr, DIALOG_ICON_ALERT);
    return;
  }
  if (one) q_app_mesg_confirm(kStrDelete, kStrDeleteAsk, del_one_cb);
  else q_app_mesg_confirm(kStrDelete, kStrDeleteAllAsk, del_all_cb);
}

// ---- the list and the view ----

void _q_mesg_send() {
  const _QSmsKeep* k = focused();
  if (!k) return;
  // The text is copied first because opening the compose window may release the list that k points
  // into.
  char text[Q_SMS_MSG_MAX_LEN];
  pbook_copy(text, sizeof text, k->message);
  q_app_mesg_compose(nullptr, text);
}

void edit_focused() {
  const _QSmsKeep* k = focused();
  if (!k) return;
  _edit_msg_no = k->id;
  // Static, because the pointer is handed on as the factory's argument and must stay valid after
  // this function returns.
  static char text[Q_SMS_MSG_MAX_LEN];
  pbook_copy(text, sizeof text, k->message);
  _q_mesg_new(nullptr, text);
}

void list_action(int item) {
  switch (item) {
    case 0:
      _m_add = 1;
      _q_mesg_new(nullptr, nullptr);
      break;
    case 1: edit_focused(); break;
    case 2: _q_mesg_send(); break;
    case 3: _q_mesg_delete(nullptr, (void*)1); break;
    case 4: _q_mesg_delete(nullptr, nullptr); break;
    default: q_assert_text("0"); break;
  }
}

void _q_mesg_sub_button_cb(Fl_Widget*, void* item) {
  if ((intptr_t)item < 0) return;
  list_action((int)(intptr_t)item);
}

void _q_mesg_view_sub_button_cb(Fl_Widget*, void* item) {
  const int i = (int)(intptr_t)item;
  if (i < 0) return;
  // Deletion leaves the view open under the question, so a refusal returns to it. The other
  // entries close the view first, which rebuilds the list that list_action reads the focused text
  // from.
  if (i == 3) {
    depth = 1;
    list_action(3);
    return;
  }
  if (i > 3) {
    q_assert_text("0");
    return;
  }
  wm_restore_window();
  list_action(i);
}

int _q_mesg_key_in_cb(Fl_Widget*, void*) {
  if (Fl::event_key() != (int)Q_KEY_MENU) return 0;
  fill_texts();
  q_dialog_menu(kListMenu, mesg_sub_menu, _q_mesg_sub_button_cb, 4, 0);
  return 1;
}

int _q_mesg_view_key_in_cb(Fl_Widget*, void*) {
  if (Fl::event_key() != (int)Q_KEY_MENU) return 0;
  fill_texts();
  q_dialog_menu(4, mesg_sub_menu, _q_mesg_view_sub_button_cb, 4, 0);
  return 1;
}

void _q_mesg_focus_in_cb(Fl_Widget*, int event, void* index) {
  if (event == FL_FOCUS) _charge_cur = (int)(intptr_t)index;
}

void view_gone(Fl_Window* w) {
  if (w != g_view) return;
  g_view = nullptr;
  focus_keep_view = 0;
  depth = 0;
}

Fl_Window* _q_app_msg_view_window(void*) {
  const _QSmsKeep* k = focused();
  if (!k) {
    q_assert_text("focused text");
    return nullptr;
  }
  focus_keep_view = 1;
  std::snprintf(g_view_title, sizeof g_view_title, "%s %d", _q_strs_get(kStrView), _charge_cur + 1);
  // The view shows its own copy, since the list's records may be freed while it is open.
  pbook_copy(g_view_body, sizeof g_view_body, k->message);
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<QIdleKeyWindow<Zn_App_Window>>(g_view_title, 0);
  w->gone = view_gone;
  g_view = w;
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  auto* b = new Zn_Box_Base(9, 55, 320, 133, g_view_body);
  b->align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
  w->add_window_callback(_q_mesg_view_key_in_cb, nullptr);
  w->menu_ind_enable(1, 7);
  w->end();
  return w;
}

void _q_mesg_show_info(Fl_Widget*, void* index) {
  _charge_cur = (int)(intptr_t)index;
  q_app_mesg_open(_q_app_msg_view_window, nullptr, [](void*) { focus_keep_view = 0; });
}
}  // namespace

Fl_Window* q_app_mesg_charge(void*) {
  fill_texts();
  pbook_copy(g_menu_title, sizeof g_menu_title, _q_strs_get(kStrMenu));
  return q_app_mesg_two_items(g_menu_title, mesg_charge_title[0], mesg_charge_title[1], _q_mesg_new, _q_mesg_find);
}

Fl_Window* _q_mesg_show_list(void*) {
  // Frees the previous copy first, so a rebuild neither leaks it nor leaves old pointers in the
  // arrays. An empty box gives a null window.
  _q_mesg_charge_free_handle(nullptr);
  _app_mesgs_charge = q_app_sms_read(0, Q_SMS_DB_KEEP, nullptr);
  if (!_app_mesgs_charge) {
    q_assert_text("saved texts");
    return nullptr;
  }
  g_count = 0;
  for (tagQDlist* n = _app_mesgs_charge; n && g_count < Q_SMS_BOX_MAX; n = n->next) {
    auto* k = static_cast<_QSmsKeep*>(n->data);
    // Forces an end on the stored text, as it is used directly as a row label and as a string.
    k->message[Q_SMS_MSG_MAX_LEN - 1] = 0;
    mesg_charge_data[g_count] = k;
    mesg_btns_label[g_count] = k->message;
    ++g_count;
  }
  // Keeps the row inside the new list: with the cursor on row 2 of three texts and one deleted,
  // g_count is 2 and the cursor becomes 1. The second test turns -1 into 0.
  if (_charge_cur >= g_count) _charge_cur = g_count - 1;
  if (_charge_cur < 0) _charge_cur = 0;
  focus_keep = 1;
  fill_texts();
  pbook_copy(g_list_title, sizeof g_list_title, _q_strs_get(kStrFind));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(g_list_title, 1, g_count, 0);
  w->set_label(mesg_btns_label, g_count);
  if (w->title()) w->title()->use_icon_time_label(3, 1);
  w->set_common_callback(_q_mesg_show_info, g_count, nullptr);
  for (int i = 0; i < g_count; ++i)
    if (auto* b = dynamic_cast<Zn_WidgetExt*>(w->nth_item(i))) b->add_event_callback(_q_mesg_focus_in_cb, (void*)(intptr_t)i);
  if (w->scroll()) w->scroll()->add_window_callback(_q_mesg_key_in_cb, nullptr);
  w->menu_ind_enable(1, 7);
  w->focus_row = _charge_cur;
  w->end();
  return w;
}

// Used as the list window's free handler, before each rebuild and at a reset; a repeated call does
// nothing more. _charge_cur is left alone so that a rebuilt list can return to its row.
void _q_mesg_charge_free_handle(void*) {
  if (_app_mesgs_charge) _q_app_mesg_doc_free_data(_app_mesgs_charge);
  _app_mesgs_charge = nullptr;
  for (auto& p : mesg_charge_data) p = nullptr;
  for (auto& p : mesg_btns_label) p = nullptr;
  g_count = 0;
  focus_keep = 0;
}

const char* q_app_mesg_keep_view_text() { return g_view ? g_view_body : ""; }
