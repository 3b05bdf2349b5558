// The short-message events and indicators (see xol_app_sms_ind.h).
#include "app/xol-app-message/xol_app_sms_ind.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-bossmsg/xol_app_bossmsg.h"
#include "app/xol-app-idlepopup/xol_app_idle_popup.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "target/boot.h"

// Takes the short-message commands that arrive on "call-sms" and posts requests on "sms-call".
// _q_app_sms_cb checks and decodes a payload, changes the box it concerns, brings the unread count
// and icon up to date and has an open list built anew. Sending takes two steps: q_app_sms_send_ind
// clears _tx_flag and puts up a dialog, an incoming send command sets the flag and fills _tx_ptr,
// and the dialog's callback judges the outcome from both. The focus flags tell which list or view
// is open and so which one is closed or rebuilt.
int focus_rcv_store = 0, focus_rcv_store_view = 0, focus_re_trans = 0, focus_re_trans_view = 0, focus_keep = 0,
    focus_keep_view = 0;
int _sms_warning_on = 0;

namespace {
constexpr uint32_t C(char a, char b, char c, char d) { return Q_SIMPLEMSG_CMD(a, b, c, d); }
constexpr uint32_t kRecv = C('r', 'e', 'c', 'v'), kOpen = C('o', 'p', 'e', 'n'), kSend = C('s', 'e', 'n', 'd'),
                   kClr = C('c', 'l', 'r', 0), kCncl = C('c', 'n', 'c', 'l'), kKeep = C('k', 'e', 'e', 'p'),
                   kSded = C('s', 'd', 'e', 'd'), kCned = C('c', 'n', 'e', 'd'), kAll = C('a', 'l', 'l', 0);
// A send answer that carries this number counts as a failure in _q_app_mesg_cb_ex, although
// _tx_flag is set.
constexpr uint32_t kNoMessage = 0xFFFFFFFFu;
constexpr int kWarnStart = 5;   // received messages from which a new one is announced with the fill level
constexpr int kTextSize = 200;
constexpr int kSmsIcon = 9;

QSimpleMsgId g_id = Q_SIMPLEMSG_NO_ID;
QAppSmsScreens g_screens{};
// Stays 1 until the first icon update, which then takes the count from the received box instead of
// trusting the stored one.
int _msg_init = 1;
int g_count = 0;            // sms_count while the settings record is not there
_QSmsRx _rx_ptr{};
_QSmsRx _tx_ptr{};
// Set when the answer to a send arrives, and cleared by the next send, by a failed outcome or by
// the answer to the store question.
int _tx_flag = 0;
Zn_App_Dialog* warning_dialog = nullptr;
int g_mesg_init = 0;
char g_text[kTextSize];

void forget_state();
// a power cut forgets the module's state; the hub, which outlives it in this
// process, keeps the registration
const bool g_reset_hook = (sim::add_reset_hook([] { forget_state(); }), true);

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

// The record of a payload in the record's layout, its texts ended within their fields.
_QSmsRx rx_of(const void* payload) {
  _QSmsRx r{};
  q_app_sms_rx_decode(static_cast<const uint8_t*>(payload), &r);
  r.header.tel_number[Q_SMS_NUM_MAX_LEN - 1] = 0;
  r.msg.message[Q_SMS_MSG_MAX_LEN - 1] = 0;
  return r;
}

// app_cm_mutex guards the settings record's count here; without a mutex the access goes ahead
// unlocked.
void lock(_QApp* app) {
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
}
void unlock(_QApp* app) {
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
}

int read_count() {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return g_count;
  lock(app);
  int n = (int)app->phone_setup->sms_count;
  unlock(app);
  return n;
}

// A count never goes below zero: taking one off 0 gives -1, which is stored as 0. g_count is
// written as well, so it holds the last written value if the settings record is missing later.
void write_count(int n) {
  if (n < 0) n = 0;
  g_count = n;
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return;
  lock(app);
  app->phone_setup->sms_count = (uint32_t)n;
  unlock(app);
}

int unread_in_box() {
  int n = 0;
  for (tagQDlist* l = gList_sms_rx; l; l = l->next)
    if (static_cast<const _QSmsRx*>(l->data)->header.state != 0) ++n;
  return n;
}

int box_len(int where) {
  int n = 0;
  q_app_sms_get_len(0, where, nullptr, &n);
  return n;
}

bool in_call() { return q_app_get_handle()->current_window == Q_APP_STATE_CALL; }

void idle_popup() { q_app_idle_popup(); }
void add_sms_count() { add_Sms_Count(); }
void remove_sms_count() { remove_Sms_Count(); }

// Closes a view but not a list. The handlers call this first, then change the box, then call
// _q_app_sms_window_restore, so that the list is built from the new contents.
void close_view() {
  if (focus_rcv_store_view || focus_keep_view || focus_re_trans_view) wm_restore_window();
}

// Posts a record on "sms-call" in the record's layout.
int post_record(uint32_t command, const _QSmsRx* record) {
  if (!record) {
    q_assert_text("record");
    return -1;
  }
  // The result of the send is not looked at: 0 tells the caller that there was a record, not that
  // anyone received it.
  uint8_t m[Q_SMS_RX_SIZE];
  q_app_sms_rx_encode(record, m);
  q_simplemsg_send_with_name(0, "sms-call", command, m, Q_SMS_RX_SIZE);
  return 0;
}

// The old window is closed before the factory runs, so when there is no factory or it makes no
// window, whatever lay beneath stays in front.
void reopen(QAppFactory factory, void (*free_fn)(void*)) {
  wm_restore_window();
  if (!factory) return;
  Fl_Window* w = wm_add_app_force(factory, nullptr);
  if (!w) return;   // the box became empty
  wm_add_app_attr(w, 0, 1, nullptr);
  if (free_fn) wm_add_app_free_handle(w, free_fn);
  wm_set_focus(w);
}

void to_idle_when_list_open() {
  if (focus_rcv_store) q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
}

// ---- the reception warning ----

void warning_destructor_cb(Fl_Widget* w) {
  // Gives back the 1 set when this warning was made. It stands before the comparison because a
  // replaced warning has to give back its own as well.
  JwCmProtectDialogSet(0);
  // a warning that gave way to a newer one leaves the newer one's state
  if (w != warning_dialog) return;
  _sms_warning_on = 0;
  warning_dialog = nullptr;
}

int _q_app_msg_warning_cb(Fl_Widget*, void*) {
  // Without a key the event is left alone (0). With one, the warning goes first and the new
  // message is then announced as it would be without a warning.
  if (Fl::event_key() == 0) return 0;
  if (warning_dialog) warning_dialog->destroy();
  to_idle_when_list_open();
  if (in_call()) add_sms_count();
  else idle_popup();
  return 1;
}

// The write comes first so that the recount, which reads the box, includes the new message.
void store_and_recount(const _QSmsRx& r) {
  if (q_app_sms_write(Q_SMS_DB_RX, &r) != 0) q_assert_text("q_app_sms_write");
  _q_app_get_new_msg_cnt(nullptr);
}

void _q_app_msg_warning() {
  const int n = box_len(Q_SMS_DB_RX);
  if (n < kWarnStart) {
    store_and_recount(_rx_ptr);
    to_idle_when_list_open();
    if (in_call()) add_sms_count();
    else idle_popup();
    return;
  }
  // v is the room in percent that is left once this message is stored in a box of ten: 5 messages
  // give 40, 7 give 20, 9 give 0, and 10 give -10, which means full.
  const int v = (10 - n) * 10 - 10;
  const bool full = v < 0;
  // Texts 534 (v of 30 or more) and 533 (v from 0 to 20) serve as format strings and must take
  // exactly one int. A full box shows sender and body instead, since that message is not stored.
  if (v >= 30) std::snprintf(g_text, sizeof g_text, _q_strs_get(534), v);
  else if (!full) std::snprintf(g_text, sizeof g_text, _q_strs_get(533), v);
  else std::snprintf(g_text, sizeof g_text, "%s\n\nFrom : %s\n%s", _q_strs_get(532), _rx_ptr.header.tel_number,
                     _rx_ptr.msg.message);
  if (warning_dialog) warning_dialog->destroy();
  // During a call a message that still fits only raises the counter; one that does not fit gets
  // its dialog even then, unless is_boss_msg_on() holds.
  if (in_call() && !full) {
    add_sms_count();
  } else if (!is_boss_msg_on()) {
    // Raised before the dialog exists; its destructor callback lowers it, and the else branch does
    // so when no dialog was made.
    JwCmProtectDialogSet(1);
    Zn_App_Dialog* d = q_dialog_info(str(8), g_text, nullptr, 0, DIALOG_ICON_INFO, full ? 1 : 0, 0, 10, 3, 1);
    if (d) {
      if (!full) d->add_window_callback(_q_app_msg_warning_cb, nullptr);
      d->dialog_destructor_callback(warning_destructor_cb);
      warning_dialog = d;
      _sms_warning_on = 1;
      d->end();
      d->show();
    } else {
      JwCmProtectDialogSet(0);
    }
  }
  if (!full) store_and_recount(_rx_ptr);
}

// ---- clear and cancel ----

void clear_or_cancel(uint32_t command, void* payload) {
  close_view();
  // the call manager drops this request: nothing goes back to the PBX, so
  // the PBX's clear never comes back as an echo
  q_simplemsg_send_with_name(0, "sms-call", kClr, payload, Q_SMS_RX_SIZE);
  _QSmsRx r = rx_of(payload);
  // a cancel carries no slot of its own: the sender withdrew a message it
  // sent here, which is a received one (never a saved text)
  const int slot = command == kCncl ? 20 : r.msg.id;
  // The slot tells the box: below 10 a saved text, 10 to 19 a sent message, from 20 on a received
  // one. Slot 13 is thus deleted from the sent box, and a cancel always lands in the received one.
  if (slot < 10) {
    _QSmsKeep k = r.msg;
    q_app_sms_delete(Q_SMS_DB_KEEP, &k);
  } else if (slot < 20) {
    q_app_sms_delete(Q_SMS_DB_TX, &r);
  } else {
    // Must run before the delete, while the record's state can still be read. The recount below
    // returns early on an empty box, so when the last message was unread it is this step that
    // brings the count down to 0.
    for (tagQDlist* n = gList_sms_rx; n; n = n->next) {
      const _QSmsRx* s = static_cast<const _QSmsRx*>(n->data);
      if (s->header.sms_no == r.header.sms_no && s->header.state == 1) {
        _q_app_msg_icon_flsh(1);
        break;
      }
    }
    q_app_sms_delete(Q_SMS_DB_RX, &r);
    _q_app_get_new_msg_cnt(nullptr);
    remove_sms_count();
  }
  _q_app_sms_window_restore();
}

void canceled(const _QSmsRx& p) {
  tagQDlist* copy = q_app_sms_read(0, Q_SMS_DB_TX, nullptr);
  for (tagQDlist* n = copy; n; n = n->next) {
    _QSmsRx* s = static_cast<_QSmsRx*>(n->data);
    // Entries already in state 2 are passed over, so repeating a cancel does not rewrite the same
    // entry.
    if (s->header.state == 2 || s->header.sms_no != p.header.sms_no) continue;
    s->header.state = 2;
    // Set ahead of the write, like _sended_flag elsewhere; _q_mesg_store_cb clears both before it
    // stores a message.
    _canceled_flag = 1;
    q_app_sms_write(Q_SMS_DB_TX, s);
    break;
  }
  _q_app_mesg_doc_free_data(copy);
}

// ---- the send sequence ----

void _q_mesg_store_cb_ex(Fl_Widget*, void*) {
  if (!focus_re_trans) return;
  reopen(g_screens.sent_list, g_screens.sent_list_free);
}

void _q_mesg_store_cb(Fl_Widget*, void* answer) {
  _tx_flag = 0;
  // Any answer but 0 discards the message with a notice. On 0 it is stored only if the sent box
  // has room; otherwise text 535 is shown and nothing is kept.
  if ((intptr_t)answer != 0) {
    q_dialog_info(str(8), str(28), nullptr, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
    return;
  }
  if (box_len(Q_SMS_DB_TX) < Q_SMS_BOX_MAX) {
    _sended_flag = 0;
    _canceled_flag = 0;
    q_app_sms_write(Q_SMS_DB_TX, &_tx_ptr);   // kept with the text handed over
    q_dialog_info(str(8), str(30), _q_mesg_store_cb_ex, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  } else {
    q_dialog_info(str(8), str(535), nullptr, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
  }
}

void _q_app_mesg_cb_ex(Fl_Widget*, void*) {
  // Success needs both an answer that arrived while the dialog was up and a real message number.
  // _tx_flag then stays set until the store question is answered.
  if (_tx_flag && _tx_ptr.header.sms_no != kNoMessage) {
    wm_restore_window();
    q_dialog_yes_no(str(8), str(498), nullptr, nullptr, 1, _q_mesg_store_cb, 0, 4, 0);
    return;
  }
  _tx_flag = 0;
  q_dialog_info(str(7), str(531), nullptr, 2, DIALOG_ICON_ALERT, 0, 0, 10, 4, 0);
}

// A box's copies, newest first, each in the record's layout (what the call
// manager reads and frees); null for an empty box.
tagQDlist* upload_copy(int where) {
  tagQDlist* copy = q_app_sms_read(0, where, nullptr);
  tagQDlist* out = nullptr;
  for (tagQDlist* n = copy; n; n = n->next) {
    const bool keep = where == Q_SMS_DB_KEEP;
    uint8_t* m = static_cast<uint8_t*>(q_malloc(keep ? Q_SMS_KEEP_SIZE : Q_SMS_RX_SIZE));
    // When memory runs out the upload goes on with the records encoded so far.
    if (!m) break;
    if (keep) q_app_sms_keep_encode(static_cast<const _QSmsKeep*>(n->data), m);
    else q_app_sms_rx_encode(static_cast<const _QSmsRx*>(n->data), m);
    out = q_dlist_append(out, m);
  }
  _q_app_mesg_doc_free_data(copy);
  return out;
}

void free_upload(tagQDlist* list) {
  // The records are freed through the nodes, so this has to come before the nodes themselves are
  // freed.
  for (tagQDlist* n = list; n; n = n->next) q_free(n->data);
  q_dlist_free_all(list);
}
}  // namespace

// ---- the handler ----

int _q_app_sms_ind_register() {
  // Calling again is harmless while registered; after a failure g_id still says unregistered, so a
  // later call tries again.
  if (g_id != Q_SIMPLEMSG_NO_ID) return 0;
  g_id = q_simplemsg_register("call-sms", _q_app_sms_cb, 0);
  if (g_id == Q_SIMPLEMSG_NO_ID) {
    q_assert_text("id != Q_ERROR");
    return -1;
  }
  return 0;
}

int32_t _q_app_sms_cb(intptr_t, intptr_t, uint32_t command, void* payload, int32_t length) {
  if (!payload) {
    q_assert_text("data");
    return -1;
  }
  // The size is checked before anything is decoded, as the decoders are given no length. An all
  // request needs just one byte, the box number; a saved text has its own size and every other
  // command carries a full record.
  const int need = command == kAll ? 1 : command == kKeep ? Q_SMS_KEEP_SIZE : Q_SMS_RX_SIZE;
  if (length < need) {
    q_assert_text("length");
    return 0;
  }
  switch (command) {
    case kRecv:
      _rx_ptr = rx_of(payload);
      _q_app_msg_warning();
      break;
    case kOpen: {
      close_view();
      _QSmsRx r = rx_of(payload);
      // Marks the matching unread message as read, posts it back as opened and lowers the count.
      _q_app_get_new_msg_cnt(&r);
      _q_app_sms_window_restore();
      break;
    }
    case kSend:
      _tx_ptr = rx_of(payload);
      // The time comes from the telephone's clock at the moment of the answer, not from the
      // payload.
      _tx_ptr.header.time = q_os_time();
      _tx_flag = 1;
      break;
    case kClr:
    case kCncl:
      clear_or_cancel(command, payload);
      break;
    case kKeep: {
      close_view();
      _QSmsKeep k{};
      q_app_sms_keep_decode(static_cast<const uint8_t*>(payload), &k);
      k.message[Q_SMS_MSG_MAX_LEN - 1] = 0;
      q_app_sms_write(Q_SMS_DB_KEEP, &k);
      _q_app_sms_window_restore();
      break;
    }
    case kSded: {
      close_view();
      _QSmsRx r = rx_of(payload);
      _sended_flag = 1;
      q_app_sms_write(Q_SMS_DB_TX, &r);   // dropped when the sent box holds ten
      _q_app_sms_window_restore();
      break;
    }
    case kCned:
      canceled(rx_of(payload));
      break;
    case kAll:
      q_app_sms_all_ind(*static_cast<const uint8_t*>(payload));
      break;
    default:
      q_assert_text("0");
      break;
  }
  return 0;
}

// ---- requests ----

int q_app_sms_send_ind(const _QSmsRx* record) {
  if (!record) {
    q_assert_text("record");
    return -1;
  }
  // the answer of an earlier send is not this one's
  _tx_flag = 0;
  Zn_App_Dialog* d = q_dialog_info(str(8), str(496), _q_app_mesg_cb_ex, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 1);
  if (d) {
    // Keys are disabled so that the user cannot dismiss the dialog before the outcome is known.
    d->key_enabled(0);
    d->end();
    d->show();
  }
  post_record(kSend, record);
  // Zeroed first so that the shorter copy stays terminated; strnlen keeps the read within the
  // field if the body has no final zero.
  std::memset(_tx_message, 0, sizeof _tx_message);
  std::memcpy(_tx_message, record->msg.message, strnlen(record->msg.message, Q_SMS_MSG_MAX_LEN - 1));
  return 0;
}

int q_app_sms_open_ind(const _QSmsRx* record) { return post_record(kOpen, record); }
int q_app_sms_clr_ind(const _QSmsRx* record) { return post_record(kClr, record); }
int q_app_sms_cancel_ind(const _QSmsRx* record) { return post_record(kCncl, record); }

int q_app_sms_all_ind(int box) {
  QAppSmsBoxRequest lists{};
  // Box 0 asks for the saved texts, 10 for the sent and 20 for the received messages, the same
  // tens as the slots; any other value, such as 1, asks for all three. A list not asked for stays
  // null.
  const bool all = box != 0 && box != 10 && box != 20;
  if (all || box == 20) lists.received = upload_copy(Q_SMS_DB_RX);
  if (all || box == 10) lists.sent = upload_copy(Q_SMS_DB_TX);
  if (all || box == 0) lists.saved = upload_copy(Q_SMS_DB_KEEP);
  // the call manager takes the lists; with no receiver they are freed here
  if (q_simplemsg_send_with_name(0, "sms-call", kAll, &lists, 0) < 0) {
    free_upload(lists.received);
    free_upload(lists.sent);
    free_upload(lists.saved);
  }
  return 0;
}

// ---- the count and the icon ----

void _q_app_msg_icon_flsh(int mode) {
  int n = read_count();
  // Mode 0 adds one, 1 takes one off and 2 clears; any other mode asserts and writes the count
  // back unchanged.
  switch (mode) {
    case 0: ++n; break;
    case 1: --n; break;
    case 2: n = 0; break;
    default:
      q_assert_text("0");
      break;
  }
  write_count(n);
  _q_app_msg_set_top_icon();
}

// Without a record the unread messages are counted afresh; with one, the first unread message of
// that number is marked read. An empty box returns at once and leaves both count and icon as they
// were.
void _q_app_get_new_msg_cnt(const _QSmsRx* record) {
  tagQDlist* copy = q_app_sms_read(0, Q_SMS_DB_RX, nullptr);
  if (!copy) return;
  if (!record) {
    int n = 0;
    for (tagQDlist* l = copy; l; l = l->next)
      if (static_cast<const _QSmsRx*>(l->data)->header.state != 0) ++n;
    write_count(n);
  } else {
    int n = read_count();
    for (tagQDlist* l = copy; l; l = l->next) {
      _QSmsRx* s = static_cast<_QSmsRx*>(l->data);
      if (s->header.sms_no != record->header.sms_no || s->header.state == 0) continue;
      // Posted before the state is cleared, so the outgoing record still carries its unread state.
      post_record(kOpen, s);
      s->header.state = 0;
      q_app_sms_write(Q_SMS_DB_RX, s);
      --n;
      break;
    }
    write_count(n);
  }
  _q_app_msg_set_top_icon();
  _q_app_mesg_doc_free_data(copy);
}

void _q_app_msg_set_top_icon() {
  if (_msg_init) {
    write_count(unread_in_box());
    _msg_init = 0;
  }
  wm_icon_show(kSmsIcon, read_count() > 0 ? 1 : 0);
}

// Rebuilds at most one list, the received one before the sent one before the saved texts. With no
// flag set nothing is closed, which matters because reopen always closes the front window.
void _q_app_sms_window_restore() {
  if (focus_rcv_store || focus_rcv_store_view) reopen(g_screens.rcv_list, g_screens.rcv_list_free);
  else if (focus_re_trans || focus_re_trans_view) reopen(g_screens.sent_list, g_screens.sent_list_free);
  else if (focus_keep || focus_keep_view) reopen(g_screens.keep_list, g_screens.keep_list_free);
}

int q_app_mesg_init() {
  if (g_mesg_init) return 0;
  g_mesg_init = 1;
  return 0;
}

void q_app_sms_register_screens(const QAppSmsScreens* s) {
  if (!s) {
    g_screens = QAppSmsScreens{};
    return;
  }
  // Null members leave the earlier entry in place, so the windows can register in parts; only a
  // null s clears them all. The lambda is generic because factories and free functions differ in
  // type.
  auto take = [](auto& into, auto from) {
    if (from) into = from;
  };
  take(g_screens.rcv_list, s->rcv_list);
  take(g_screens.rcv_list_free, s->rcv_list_free);
  take(g_screens.sent_list, s->sent_list);
  take(g_screens.sent_list_free, s->sent_list_free);
  take(g_screens.keep_list, s->keep_list);
  take(g_screens.keep_list_free, s->keep_list_free);
}

int q_app_sms_count() { return read_count(); }
int q_app_sms_tx_pending() { return _tx_flag; }
const char* q_app_sms_warning_text() { return _sms_warning_on ? g_text : ""; }

namespace {
// The dialog pointer is dropped without destroying the dialog, and g_screens and g_id are left
// alone. Setting _msg_init makes the next icon update count the box again.
void forget_state() {
  _msg_init = 1;
  g_count = 0;
  _rx_ptr = _QSmsRx{};
  _tx_ptr = _QSmsRx{};
  _tx_flag = 0;
  warning_dialog = nullptr;
  _sms_warning_on = 0;
  g_mesg_init = 0;
  focus_rcv_store = focus_rcv_store_view = focus_re_trans = focus_re_trans_view = focus_keep = focus_keep_view = 0;
}
}  // namespace

// Unlike the reset hook this also gives up the registration, so _q_app_sms_ind_register registers
// anew afterwards.
void q_app_sms_ind_power_on_reset() {
  if (g_id != Q_SIMPLEMSG_NO_ID) q_simplemsg_unreigster(g_id, _q_app_sms_cb, 0);
  g_id = Q_SIMPLEMSG_NO_ID;
  forget_state();
}
