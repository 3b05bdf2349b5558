// The message menu with its counts, the received and sent lists and one
// view per message (see xol_app_message.h).
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-idlepopup/xol_app_idle_popup.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-myphone-status.h"
#include "app/xol-app-message/xol_app_sms_ind.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
constexpr int kStrMenu = 481, kStrWrite = 536, kStrRx = 484, kStrTx = 490, kStrKeep = 502, kStrRxView = 485,
              kStrTxView = 491, kStrNew = 530, kStrEmpty = 38, kStrTimeFormat = 54, kStrFrom = 526, kStrTo = 529,
              kStrDelete = 2, kStrDeleteAsk = 33, kStrDeleteAllAsk = 40, kStrDeleted = 27, kStrCancel = 10,
              kStrCancelAsk = 49, kStrCancelled = 28;
constexpr int kItems = 4, kItemText = 50, kRowText = 100, kViewText = 120, kMenuRows = 4;

char* mesg_items[kItems];   // item 0 is string 536 itself; 1..3 allocated once
char g_menu_title[64];

char g_view_text[kViewText];
Fl_Window* g_view = nullptr;
// The message the open view shows: the list's copies go with the list when
// the view takes its place.
_QSmsRx g_view_msg{};

// One list: the received or the sent box.
struct MesgList {
  // The box this list shows, one of the Q_SMS_DB values; it is set once, when g_rx and g_tx are
  // defined.
  int where;
  // Owns the records; array points into them, so both are released together by free_list.
  tagQDlist* copy = nullptr;
  _QSmsRx* array[Q_SMS_BOX_MAX] = {};
  int num = 0;
  // The row texts live here rather than in the copy, so the buttons' labels stay readable after
  // free_list.
  char rows[Q_SMS_BOX_MAX][kRowText] = {};
  int cur = 0;
  char menu_text[kMenuRows][64] = {};
  char* menu[kMenuRows] = {};
  // 1 when an action was started from the open view rather than from the list; close_view_first
  // then closes the view before the action goes on.
  int depth = 0;
  char title[64] = {};
  Fl_Window* window = nullptr;
};
MesgList g_rx{Q_SMS_DB_RX};
MesgList g_tx{Q_SMS_DB_TX};
// Where leaving the received list leads: 2 goes to the idle screen, any other value back to the
// window below. A non-null argument of _q_app_mesg_sub_store sets it.
int rev_from_where = 1;


int box_len(int where) {
  int n = 0;
  q_app_sms_get_len(0, where, nullptr, &n);
  return n;
}

int unread() { return q_app_sms_count(); }

// The row cursor and the row texts are kept on purpose: a list built again starts from the same
// row. A second call finds no copy and does no harm.
void free_list(MesgList& l) {
  if (l.copy) _q_app_mesg_doc_free_data(l.copy);
  l.copy = nullptr;
  for (auto& p : l.array) p = nullptr;
  l.num = 0;
}

// A power cut forgets the open lists (their copies are freed: the windows
// that showed them are gone with the task).
const bool g_reset_hook = (sim::add_reset_hook([] {
                             free_list(g_rx);
                             free_list(g_tx);
                             g_rx.window = g_tx.window = g_view = nullptr;
                             rev_from_where = 1;
                           }),
                           true);

// Takes a newest-first copy of the list's box; false when it is empty.
bool take_copy(MesgList& l) {
  free_list(l);
  l.copy = q_app_sms_read(0, l.where, nullptr);
  if (!l.copy) return false;
  for (tagQDlist* n = l.copy; n && l.num < Q_SMS_BOX_MAX; n = n->next) {
    auto* r = static_cast<_QSmsRx*>(n->data);
    // The number and the text are ended by force, because both are used as C strings from here on.
    r->header.tel_number[Q_SMS_NUM_MAX_LEN - 1] = 0;
    r->msg.message[Q_SMS_MSG_MAX_LEN - 1] = 0;
    l.array[l.num++] = r;
  }
  // After a deletion the cursor may lie past the end: with cur 4 and four messages left it becomes
  // 3.
  if (l.cur >= l.num) l.cur = l.num - 1;
  if (l.cur < 0) l.cur = 0;
  return true;
}

const _QSmsRx* focused(const MesgList& l) { return l.cur >= 0 && l.cur < l.num ? l.array[l.cur] : nullptr; }

// The message an action of the list or its view is about, copied (empty
// when there is none).
_QSmsRx current(const MesgList& l) {
  // While a view is open its own copy counts, since the list's records may already be gone and
  // focused() would then find nothing.
  if (g_view) return g_view_msg;
  const _QSmsRx* r = focused(l);
  return r ? *r : _QSmsRx{};
}

void set_menu(MesgList& l, const int (&ids)[kMenuRows]) {
  for (int i = 0; i < kMenuRows; ++i) {
    pbook_copy(l.menu_text[i], sizeof l.menu_text[i], _q_strs_get(ids[i]));
    l.menu[i] = l.menu_text[i];
  }
}

// Scheme 0 with "mesg" and "00_message_open" gives a path ending in mesg/0/00_message_open.bmp;
// every non-zero scheme uses directory 1.
std::string image_path(const char* dir, const char* name) {
  return std::string("/configs/images/korvane/app/") + dir + "/" + std::to_string(ZnFl::GuiColorScheme() ? 1 : 0) +
         "/" + name + ".bmp";
}

// The sender's name from the phonebook, or the number itself.
void rx_row(const _QSmsRx* r, char* out, size_t size) {
  char name[Q_SMS_NUM_MAX_LEN + 20];
  // The number is the fallback and stays when it is empty, when the phonebook has no match or when
  // the match carries no data. With several matches the first one gives the name.
  pbook_copy(name, sizeof name, r->header.tel_number);
  if (r->header.tel_number[0]) {
    int count = 0;
    tagQDlist* found = q_app_pbook_doc_read(Q_APP_PB_FIND_NUMBER, Q_APP_PBOOK_DB_BASE, r->header.tel_number, &count);
    if (found && found->data) {
      const auto* e = static_cast<const tagQPbookDbBase*>(found->data);
      // One byte longer than the field and zeroed, because a name that fills the whole field has
      // no terminator of its own.
      char n[sizeof e->name + 1] = {};
      std::memcpy(n, e->name, sizeof e->name);
      pbook_copy(name, sizeof name, n);
    }
    if (found) q_app_pbook_doc_free_data(found);
  }
  char row[kRowText * 2];
  // Number 1001 without a phonebook entry and the text Hello give "[1001] Hello". The line is
  // built in a buffer of double size and then cut to the row's size.
  std::snprintf(row, sizeof row, "[%s] %s", name, r->msg.message);
  pbook_copy(out, size, row);
}

// Needs the array from take_copy and must run before make_list, which uses the rows as labels.
void q_app_msg_sub_rx_get_name() {
  for (int i = 0; i < g_rx.num; ++i) rx_row(g_rx.array[i], g_rx.rows[i], sizeof g_rx.rows[i]);
}

void focus_in_cb(Fl_Widget*, int event, void* arg) {
  if (event != FL_FOCUS) return;
  // The argument packs the list and the row: bit 0x100 means the sent list and the low eight bits
  // are the row, so 0x103 is row 3 of the sent list. Rows must therefore stay below 256.
  const intptr_t v = (intptr_t)arg;
  MesgList& l = (v & 0x100) ? g_tx : g_rx;
  l.cur = (int)(v & 0xFF);
}

void list_gone(Fl_Window* w) {
  if (w == g_rx.window) g_rx.window = nullptr;
  if (w == g_tx.window) g_tx.window = nullptr;
}

void view_gone(Fl_Window* w) {
  // Only the current view may clear the shared state; an older window closing late is ignored. One
  // view is tracked for both lists, so both depth marks are dropped.
  if (w != g_view) return;
  g_view = nullptr;
  g_view_text[0] = 0;
  g_rx.depth = g_tx.depth = 0;
  focus_rcv_store_view = 0;
  focus_re_trans_view = 0;
}

// Callers take their copy with current() before this call, because closing the view clears g_view.
// Afterwards the list is back, and focused() works on its records again.
void close_view_first(MesgList& l) {
  if (!l.depth) return;
  l.depth = 0;
  wm_restore_window();
}

// The null argument makes the list keep its row and rev_from_where, unlike an opening from the
// menu.
void reopen_rx() { q_app_mesg_open(_q_app_mesg_sub_store, nullptr, q_app_mesg_sub_store_free_handle); }
void reopen_tx() { q_app_mesg_open(q_app_mesg_sub_tx, nullptr, q_app_mesg_sub_tx_free_handle); }

void to_idle_or_back() {
  if (rev_from_where == 2) q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
  else wm_restore_window();
}

// ---- received: deletion ----

void rx_del_one_ex(Fl_Widget*, void*) {
  if (box_len(Q_SMS_DB_RX) <= 0) {
    to_idle_or_back();
    return;
  }
  wm_restore_window();
  reopen_rx();
}

void rx_del_one_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  // Copied while the view is still open; the restore that follows may free or rebuild the records.
  const _QSmsRx copy = current(g_rx);
  close_view_first(g_rx);
  if (!focused(g_rx)) {
    q_assert_text("focused message");
    return;
  }
  q_app_sms_clr_ind(&copy);
  q_app_sms_delete(Q_SMS_DB_RX, &copy);
  // Only a message not yet opened, with a non-zero state, touches the icon. One deleted from its
  // view has state 0 already, since opening it updated the icon.
  if (copy.header.state != 0) _q_app_msg_icon_flsh(1);
  pbook_info_notice(kStrDeleted, rx_del_one_ex);
}

void rx_del_all_ex(Fl_Widget*, void*) { to_idle_or_back(); }

void rx_del_all_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  // The loop needs the records and their contents, so it runs before the box is emptied and before
  // the list is closed.
  for (int i = 0; i < g_rx.num; ++i) q_app_sms_clr_ind(g_rx.array[i]);
  q_app_sms_delete_all(Q_SMS_DB_RX);
  pbook_info_notice(kStrDeleted, rx_del_all_ex);
  _q_app_msg_icon_flsh(2);
}

void compose_from(const _QSmsRx* r, bool with_text) {
  if (!r) return;
  // Local copies keep the number and text valid while the compose window opens. Without with_text
  // a null text is passed and only the number is filled in.
  char number[Q_SMS_NUM_MAX_LEN], text[Q_SMS_MSG_MAX_LEN];
  pbook_copy(number, sizeof number, r->header.tel_number);
  pbook_copy(text, sizeof text, r->msg.message);
  q_app_mesg_compose(number, with_text ? text : nullptr);
}

void rx_menu_action(int item) {
  const _QSmsRx r = current(g_rx);
  switch (item) {
    case 0: compose_from(&r, false); break;
    case 1: compose_from(&r, true); break;
    case 2:
      q_app_mesg_confirm(kStrDelete, kStrDeleteAsk, rx_del_one_cb);
      break;
    case 3:
      q_app_mesg_confirm(kStrDelete, kStrDeleteAllAsk, rx_del_all_cb);
      break;
    default: q_assert_text("0"); break;
  }
}

void rx_menu_cb(Fl_Widget*, void* item) {
  if ((intptr_t)item >= 0) rx_menu_action((int)(intptr_t)item);
}

void rx_view_menu_cb(Fl_Widget*, void* item) {
  const int i = (int)(intptr_t)item;
  if (i < 0) return;
  // Deletion keeps the view under the question and sets depth, so the view closes only after a
  // yes. Reply and forward close it at once.
  if (i == 2) {
    g_rx.depth = 1;
    rx_menu_action(2);
    return;
  }
  // the compose window takes the view's place
  const _QSmsRx copy = current(g_rx);
  // The copy above has to come first: this closes the view, after which current() would look at
  // the list instead.
  wm_restore_window();
  compose_from(&copy, i == 1);
}

void dial_focused(const MesgList& l) {
  // A message without a number, or no message at all, leaves the number empty and nothing is
  // dialled.
  const _QSmsRx r = current(l);
  if (r.header.tel_number[0]) q_app_mesg_dial(r.header.tel_number);
}

int rx_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_SEND: dial_focused(g_rx); return 1;
    case Q_KEY_MENU: q_dialog_menu(kMenuRows, g_rx.menu, rx_menu_cb, 4, 0); return 1;
    // Handled here because a list with rev_from_where 2 must go to the idle screen instead of one
    // window back. The plain way back is deferred, as it closes the window whose key is being
    // handled.
    case Q_KEY_ESCAPE:
      if (rev_from_where == 2) {
        q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
        return 1;
      }
      pbook_defer([](void*) { wm_restore_window(); }, nullptr);
      return 1;
    default: return 0;
  }
}

int rx_view_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    // Three rows only: deleting everything is offered in the list, not for a single message.
    case Q_KEY_MENU: q_dialog_menu(3, g_rx.menu, rx_view_menu_cb, 4, 0); return 1;
    case Q_KEY_SEND: dial_focused(g_rx); return 1;
    default: return 0;
  }
}

void view_body(const _QSmsRx* r, int to_from) {
  char when[50];
  pbook_copy(when, sizeof when, _q_app_get_time_log(_q_strs_get(kStrTimeFormat), r->header.time));
  const size_t n = std::strlen(r->msg.message);
  // Longer texts get fewer blank lines so that the time and number still have room: 10 bytes leave
  // a blank line before and after the time, 20 bytes only one before it, 40 bytes none. The length
  // is in bytes, not characters.
  const char* format = n < 16 ? "%s\n\n%s\n\n%s %s" : n < 32 ? "%s\n\n%s\n%s %s" : "%s\n%s\n%s %s";
  char body[kViewText * 2];
  std::snprintf(body, sizeof body, format, r->msg.message, when, _q_strs_get(to_from), r->header.tel_number);
  // The static buffer takes at most kViewText bytes, so a long message can lose the end of this
  // text, where the number stands.
  pbook_copy(g_view_text, sizeof g_view_text, body);
}

Fl_Window* make_view(char* title, int icon_clock, int (*key_cb)(Fl_Widget*, void*)) {
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<QIdleKeyWindow<Zn_App_Window>>(title, 0);
  w->gone = view_gone;
  // Set as soon as the window exists, because current(), view_gone and q_app_mesg_view_text all
  // tell from it whether a view is open.
  g_view = w;
  if (w->title()) w->title()->use_icon_time_label(2, (char)icon_clock);
  auto* b = new Zn_Box_Base(9, 55, 320, 133, g_view_text);
  b->align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
  w->add_window_callback(key_cb, nullptr);
  w->menu_ind_enable(1, 7);
  w->end();
  return w;
}

char g_rx_view_title[64], g_tx_view_title[64];

Fl_Window* _q_app_mesg_rx_view_window(void* arg) {
  const int index = (int)(intptr_t)arg;
  // Moves the list's cursor to the opened message, so the list returns to that row when the view
  // closes.
  g_rx.cur = index;
  _QSmsRx* r = index >= 0 && index < g_rx.num ? g_rx.array[index] : nullptr;
  if (!r) {
    q_assert_text("message");
    return nullptr;
  }
  focus_rcv_store_view = 1;
  // First opening of a message: it is reported while its state is still the unread one, then
  // marked read and written back, and last the icon is updated. A later opening skips all of this.
  if (r->header.state != 0) {
    q_app_sms_open_ind(r);
    // the row keeps the envelope it was drawn with until the list is built anew
    r->header.state = 0;
    q_app_sms_write(Q_SMS_DB_RX, r);
    _q_app_msg_icon_flsh(1);
  }
  // Taken after the state change, so actions from the view see the message as read.
  g_view_msg = *r;
  view_body(r, kStrFrom);
  pbook_copy(g_rx_view_title, sizeof g_rx_view_title, _q_strs_get(kStrRxView));
  return make_view(g_rx_view_title, 1, rx_view_key_cb);
}

void rx_button_cb(Fl_Widget*, void* index) {
  q_app_mesg_open(_q_app_mesg_rx_view_window, index, [](void*) { focus_rcv_store_view = 0; });
}

// ---- sent ----

void tx_del_one_ex(Fl_Widget*, void*) {
  // Closes the list that still shows the old box and opens a new one only if messages remain, at
  // the same row where possible.
  wm_restore_window();
  if (box_len(Q_SMS_DB_TX) > 0) reopen_tx();
}

void tx_cancel_ex(Fl_Widget*, void*) {
  wm_restore_window();
  if (box_len(Q_SMS_DB_TX) > 0) reopen_tx();
}

void tx_cancel_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  const _QSmsRx r = current(g_tx);
  close_view_first(g_tx);
  // A cancel goes out only for a message with a number whose state is not 2, the state the list
  // draws with the "_x" picture.
  if (r.header.tel_number[0] && r.header.state != 2) q_app_sms_cancel_ind(&r);
  pbook_info_notice(kStrCancelled, tx_cancel_ex);
}

void tx_del_one_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  const _QSmsRx copy = current(g_tx);
  close_view_first(g_tx);
  if (!focused(g_tx)) {
    q_assert_text("focused message");
    return;
  }
  q_app_sms_clr_ind(&copy);
  q_app_sms_delete(Q_SMS_DB_TX, &copy);
  pbook_info_notice(kStrDeleted, tx_del_one_ex);
}

void tx_del_all_ex(Fl_Widget*, void*) { wm_restore_window(); }

void tx_del_all_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  // Each message is reported while its record still exists, before the box is emptied.
  for (int i = 0; i < g_tx.num; ++i) q_app_sms_clr_ind(g_tx.array[i]);
  q_app_sms_delete_all(Q_SMS_DB_TX);
  pbook_info_notice(kStrDeleted, tx_del_all_ex);
}

// Serves both the list and the view: the view's key handler sets depth to 1 before showing the
// menu, and close_view_first then closes the view. From the list depth is 0 and nothing is closed.
void tx_menu_cb(Fl_Widget*, void* item) {
  const int i = (int)(intptr_t)item;
  if (i < 0) return;
  switch (i) {
    case 0: {
      const _QSmsRx copy = current(g_tx);
      close_view_first(g_tx);
      compose_from(&copy, true);
      break;
    }
    case 1:
      q_app_mesg_confirm(kStrCancel, kStrCancelAsk, tx_cancel_cb);
      break;
    case 2:
      q_app_mesg_confirm(kStrDelete, kStrDeleteAsk, tx_del_one_cb);
      break;
    case 3:
      // This row appears only in the list's menu, so there is no view to close.
      g_tx.depth = 0;
      q_app_mesg_confirm(kStrDelete, kStrDeleteAllAsk, tx_del_all_cb);
      break;
    default: q_assert_text("0"); break;
  }
}

int tx_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_SEND: dial_focused(g_tx); return 1;
    case Q_KEY_MENU: q_dialog_menu(kMenuRows, g_tx.menu, tx_menu_cb, 4, 0); return 1;
    default: return 0;
  }
}

int tx_view_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_MENU:
      // Set when the menu opens, because tx_menu_cb is shared with the list and could not tell
      // otherwise where the choice came from.
      g_tx.depth = 1;
      q_dialog_menu(3, g_tx.menu, tx_menu_cb, 4, 0);
      return 1;
    case Q_KEY_SEND: dial_focused(g_tx); return 1;
    default: return 0;
  }
}

Fl_Window* _q_app_mesg_tx_view_window(void* arg) {
  const int index = (int)(intptr_t)arg;
  g_tx.cur = index;
  const _QSmsRx* r = index >= 0 && index < g_tx.num ? g_tx.array[index] : nullptr;
  if (!r) {
    q_assert_text("message");
    return nullptr;
  }
  focus_re_trans_view = 1;
  g_view_msg = *r;
  view_body(r, kStrTo);
  pbook_copy(g_tx_view_title, sizeof g_tx_view_title, _q_strs_get(kStrTxView));
  return make_view(g_tx_view_title, 0, tx_view_key_cb);
}

void tx_button_cb(Fl_Widget*, void* index) {
  q_app_mesg_open(_q_app_mesg_tx_view_window, index, [](void*) { focus_re_trans_view = 0; });
}

// Builds a list window of the rows made so far.
Fl_Window* make_list(MesgList& l, int title_id, bool sent) {
  pbook_copy(l.title, sizeof l.title, _q_strs_get(title_id));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_List>(l.title, 1, l.num, 0);
  w->gone = list_gone;
  // Lets the row readers and list_gone recognise the open list; list_gone clears it when this
  // window closes.
  l.window = w;
  for (int i = 0; i < l.num; ++i) {
    auto* b = dynamic_cast<Zn_Button*>(w->nth_item(i));
    // An item that is not a Zn_Button is left as the window made it.
    if (!b) continue;
    b->label(l.rows[i]);
    // The picture starts at 4 and is 25 wide, ending at 29, so the text begins just past it.
    b->label_user_x(30);
    b->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    const _QSmsRx* r = l.array[i];
    if (sent)
      b->add_pixmap(4, 3, 25, 23,
                    new Zn_Pixmap(const_cast<char*>(
                        image_path("conference", r->header.state == 2 ? "11_conference_icon_x" : "11_conference_icon_o")
                            .c_str())));
    else
      b->add_pixmap(4, 1, 25, 25,
                    new Zn_Pixmap(const_cast<char*>(
                        image_path("mesg", r->header.state == 0 ? "00_message_open" : "00_message_close").c_str())));
    // Row 3 of the sent list is passed as 0x103 and of the received list as 3, as focus_in_cb
    // takes it apart.
    b->add_event_callback(focus_in_cb, (void*)(intptr_t)(i | (sent ? 0x100 : 0)));
    b->callback(sent ? tx_button_cb : rx_button_cb, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
  }
  if (w->title()) w->title()->use_icon_time_label(3, 1);
  w->add_window_callback(sent ? tx_key_cb : rx_key_cb, nullptr);
  w->menu_ind_enable(1, 7);
  w->focus_row = l.cur;
  w->end();
  return w;
}

// ---- the menu ----

void q_app_mesg_main_init() {
  // The three buffers are allocated at the first call and refilled later, so the pointers in
  // mesg_items stay the same. Item 0 is skipped because it points into the string database and
  // must not be written to.
  for (int i = 1; i < kItems; ++i)
    if (!mesg_items[i]) mesg_items[i] = new char[kItemText]();
  mesg_items[0] = const_cast<char*>(_q_strs_get(kStrWrite));
  const int n = unread();
  char line[kItemText * 2];
  // Unread messages take precedence: three of them give "> 03" after the title, while none gives
  // the size of the whole box, such as "(12)".
  if (n > 0) std::snprintf(line, sizeof line, "%s > %02d", _q_strs_get(kStrRx), n);
  else std::snprintf(line, sizeof line, "%s (%02d)", _q_strs_get(kStrRx), box_len(Q_SMS_DB_RX));
  pbook_copy(mesg_items[1], kItemText, line);
  std::snprintf(line, sizeof line, "%s (%02d)", _q_strs_get(kStrTx), box_len(Q_SMS_DB_TX));
  pbook_copy(mesg_items[2], kItemText, line);
  std::snprintf(line, sizeof line, "%s (%02d)", _q_strs_get(kStrKeep), box_len(Q_SMS_DB_KEEP));
  pbook_copy(mesg_items[3], kItemText, line);
}

char g_new_text[80];

void _q_app_mesg_main_callback(Fl_Widget*, void* data) {
  const int item = (int)(intptr_t)data;
  Fl_Window* w = nullptr;
  switch (item) {
    case 0: w = q_app_mesg_open(q_app_mesg_send, nullptr, nullptr); break;
    case 1: {
      // Counted before the list opens, so the pop-up tells what was new at the moment of the
      // choice.
      const int n = unread();
      // The argument 1 opens the list from its first row and makes leaving it return to this menu.
      w = q_app_mesg_open(_q_app_mesg_sub_store, (void*)1, q_app_mesg_sub_store_free_handle);
      if (w && n > 0) {
        // The string from the database is itself the format and receives the number of unread
        // messages.
        std::snprintf(g_new_text, sizeof g_new_text, _q_strs_get(kStrNew), n);
        q_dialog_info(pbook_str(8), g_new_text, nullptr, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
      }
      break;
    }
    case 2: w = q_app_mesg_open(q_app_mesg_sub_tx, (void*)1, q_app_mesg_sub_tx_free_handle); break;
    case 3: w = q_app_mesg_open(q_app_mesg_charge, nullptr, nullptr); break;
    default: q_assert_text("item < 4"); return;
  }
  // The list factories return null for an empty box, and q_app_mesg_open passes that on; this is
  // where the user is told.
  if (!w) pbook_error_notice(kStrEmpty, nullptr, DIALOG_ICON_ALERT);
}

int _q_app_message_window_cb(Fl_Widget*, void*) {
  // Opened by a shortcut, the menu goes straight to the idle screen on Escape; in other cases 0
  // leaves the key to the normal handling.
  if (Fl::event_key() == (int)Q_KEY_ESCAPE && q_app_get_handle()->current_window == Q_APP_STATE_SHORT) {
    q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
    return 1;
  }
  return 0;
}
}  // namespace

Fl_Window* app_message_window(void*) {
  q_app_mesg_init();
  // The counts are put into the item texts before the window is built from them, so they are as of
  // this opening.
  q_app_mesg_main_init();
  pbook_copy(g_menu_title, sizeof g_menu_title, _q_strs_get(kStrMenu));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(g_menu_title, 1, kItems, 0);
  w->set_label(mesg_items, kItems);
  if (w->title()) w->title()->use_icon_time_label(3, 1);
  w->set_common_callback(_q_app_mesg_main_callback, kItems, nullptr);
  if (w->scroll()) w->scroll()->add_window_callback(_q_app_message_window_cb, nullptr);
  w->end();
  return w;
}

Fl_Window* _q_app_mesg_sub_store(void* from) {
  if (from) {
    rev_from_where = (int)(intptr_t)from;
    g_rx.cur = 0;   // opened anew; a list built again keeps its row
  }
  if (!take_copy(g_rx)) {
    q_assert_text("received messages");
    return nullptr;
  }
  focus_rcv_store = 1;
  // The order matters: the copy is taken first, the row texts are made from it, and make_list then
  // uses both.
  q_app_msg_sub_rx_get_name();
  // The strings stand in the order of the cases in rx_menu_action; a change here needs the same
  // change there.
  set_menu(g_rx, {509, 505, 2, 506});
  return make_list(g_rx, kStrRx, false);
}

void q_app_mesg_sub_store_free_handle(void*) {
  free_list(g_rx);
  focus_rcv_store = 0;
}

Fl_Window* q_app_mesg_sub_tx(void* anew) {
  if (anew) g_tx.cur = 0;
  if (!take_copy(g_tx)) {
    q_assert_text("sent messages");
    return nullptr;
  }
  focus_re_trans = 1;
  // Sent rows show the message text alone, cut to the row's size; no name is looked up.
  for (int i = 0; i < g_tx.num; ++i) pbook_copy(g_tx.rows[i], sizeof g_tx.rows[i], g_tx.array[i]->msg.message);
  // The order follows the cases of tx_menu_cb, and the view shows only the first three.
  set_menu(g_tx, {505, 10, 2, 506});
  return make_list(g_tx, kStrTx, true);
}

void q_app_mesg_sub_tx_free_handle(void*) {
  free_list(g_tx);
  focus_re_trans = 0;
}

const char* q_app_mesg_main_text(int item) { return item >= 0 && item < kItems ? mesg_items[item] : nullptr; }
// Both readers give null when the list window is closed or the row is outside the copy, even
// though old row texts may still be in the buffer.
const char* q_app_mesg_rx_row(int i) { return g_rx.window && i >= 0 && i < g_rx.num ? g_rx.rows[i] : nullptr; }
const char* q_app_mesg_tx_row(int i) { return g_tx.window && i >= 0 && i < g_tx.num ? g_tx.rows[i] : nullptr; }
const char* q_app_mesg_view_text() { return g_view ? g_view_text : ""; }

Fl_Window* q_app_mesg_open(QAppFactory factory, void* arg, void (*free_fn)(void*)) {
  Fl_Window* w = wm_add_app_force(factory, arg);
  // When the factory gives no window the free function is not registered, so a factory must leave
  // nothing to release when it returns null.
  if (!w) return nullptr;
  wm_add_app_attr(w, 0, 1, nullptr);
  if (free_fn) wm_add_app_free_handle(w, free_fn);
  wm_set_focus(w);
  return w;
}

namespace {
// Runs when the dialog is destroyed, so the protection ends whichever way the question was closed.
void confirm_gone(Fl_Widget*) { JwCmProtectDialogSet(0); }
}  // namespace

Zn_App_Dialog* q_app_mesg_confirm(int title_id, int text_id, void (*cb)(Fl_Widget*, void*)) {
  Zn_App_Dialog* d = q_dialog_yes_no(pbook_str(title_id), pbook_str(text_id), nullptr, nullptr, 1, cb, 0, 4, 0);
  if (!d) return nullptr;
  // Set only once the dialog exists; otherwise nothing would ever take it back.
  JwCmProtectDialogSet(1);
  d->dialog_destructor_callback(confirm_gone);
  return d;
}

void q_app_mesg_dial(const char* number) { q_app_pbook_dial(0, number, 0xFF); }

int q_app_message_windows_init() {
  q_app_mainmenu_register_app(Q_APP_MENU_MESSAGE, app_message_window);
  // Zeroed first, as are the two structures below, so that screens not named here are passed as
  // null. All three get the same received list and its matching free function, which must stay
  // paired.
  QAppSmsScreens s{};
  s.rcv_list = _q_app_mesg_sub_store;
  s.rcv_list_free = q_app_mesg_sub_store_free_handle;
  s.sent_list = q_app_mesg_sub_tx;
  s.sent_list_free = q_app_mesg_sub_tx_free_handle;
  s.keep_list = _q_mesg_show_list;
  s.keep_list_free = _q_mesg_charge_free_handle;
  q_app_sms_register_screens(&s);
  QAppIdlePopupLists l{};
  l.mesg_sub_store = _q_app_mesg_sub_store;
  l.mesg_sub_store_free = q_app_mesg_sub_store_free_handle;
  q_app_idle_popup_register_lists(&l);
  QAppStatusScreens st{};
  st.mesg_sub_store = _q_app_mesg_sub_store;
  st.mesg_sub_store_free = q_app_mesg_sub_store_free_handle;
  q_app_myphone_status_register_screens(&st);
  return 0;
}
