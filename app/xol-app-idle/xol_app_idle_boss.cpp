// The executive and secretary idle screens. An executive sees the status
// messages (eight fixed texts of the PBX and two of the entry's own) with
// the one in force marked, and picks another; a secretary first sees the
// executives she serves with their status and opens the message list of one
// of them. Row r of the selection is the r-th executive present, and the
// message list, its edits and its "boss-call" messages all name that
// executive's entry. The call manager's exec_secr record is read and
// written under app_cm_mutex; the hub messages go out after unlocking.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"

namespace {
// The message list has ten rows: 0 to 7 are the PBX's fixed texts, and 8 and 9 are the two texts
// of the executive's own entry.
constexpr int kRows = 10;
constexpr int kFixed = 8;
constexpr int kText = 17;   // 16 bytes and the terminator
constexpr int kName = 12;   // 11 bytes and the terminator
constexpr Fl_Color kInForce = 49, kFixedColour = 60, kOwnColour = 3;
enum { kStrMenuSend = 13, kStrMenuEdit = 1, kStrChanged = 29, kStrInfo = 8, kStrEditTitle = 442, kStrTitle = 566 };

// Entry in the exec_secr record of the executive whose messages are listed, sent and edited. It is
// an index into the record, not a row of the selection.
int _secr_index = 0;
// Has two meanings: with the message list it is the row of the message in force, with the
// selection it is the number of executives listed.
int _boss_count = 0;
// 0 after the message list's texts were filled, 1 after the selection's. The menu key tests it.
int _window_type = 0;
// The message row that last took the focus; the menu sends or edits this row.
int _cur_index = 0;
// Number of executives listed, kept apart because _boss_count is also used for the message in
// force.
int _sel_rows = 0;
char _boss_title_str[50];
// Shared by both windows: the message list keeps its ten texts here and the selection the status
// of each executive. Each init function therefore refills it for its own window.
char _boss_msg_btn_str[kRows][kText];
char _boss_sel_btn_str[Q_CM_EXEC_PARTNERS][kName];
Zn_Check_Button* _boss_msg_btn[kRows];
Fl_Window* bossMsgWindow = nullptr;
Fl_Window* _boss_sel_window = nullptr;
Fl_Widget* _boss_sel_child[Q_CM_EXEC_PARTNERS][3];
Zn_Scroll* _boss_scroll = nullptr;
int _boss_status_msg_window_show = 0;
int _boss_status_sel_window_show = 0;
char _msg_edit_buf[kText];
Zn_App_Dialog_Input* _edit_dialog = nullptr;
char* _menu_items[2];

const bool g_reset_hook = (sim::add_reset_hook([] {
                             bossMsgWindow = _boss_sel_window = nullptr;
                             _boss_scroll = nullptr;
                             _edit_dialog = nullptr;
                             _boss_status_msg_window_show = _boss_status_sel_window_show = 0;
                             _secr_index = _boss_count = _cur_index = _window_type = _sel_rows = 0;
                           }),
                           true);

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

// A text of the record copied into a row's field, at most `room` - 1 bytes;
// a source that does not end within its field is reported.
void copy_field(char* to, const char* from, size_t field, size_t room, const char* what) {
  // A source without a terminator is reported but still copied, cut to fit. The smaller of the two
  // sizes bounds the copy, so neither the field is overread nor the row overrun.
  if (strnlen(from, field) == field) q_assert_text(what);
  std::memset(to, 0, room);
  q_app_idle_more_copy(to, from, field < room ? field : room);
}

// Holds app_cm_mutex for the length of a scope, so early returns release it too. With no mutex it
// does nothing. Keep hub messages and the building of windows outside such a scope.
struct Locked {
  QMutex m;
  explicit Locked(_QApp* app) : m(app->app_cm_mutex) {
    if (m) q_vxworks_mutex_lock(m);
  }
  ~Locked() {
    if (m) q_vxworks_mutex_unlock(m);
  }
};

// The entry of the r-th executive present; the number present when fewer.
int entry_of_row(const QCmExecSecr* es, int r) {
  // Entries without a telephone number are absent and take no row. With entries 0 and 2 present,
  // row 0 is entry 0 and row 1 is entry 2. The caller holds the lock.
  int seen = 0;
  for (int e = 0; e < Q_CM_EXEC_PARTNERS; ++e) {
    if (!es->partner_tel[e][0]) continue;
    if (seen == r) return e;
    ++seen;
  }
  return seen;
}

// Number of the message in force for entry e, limited to 0..9 because it indexes the rows and
// texts. A larger value is reported and taken as 0. The caller holds the lock.
int msg_number(const QCmExecSecr* es, int e) {
  int m = es->state[e];
  if (m > 9) {
    q_assert_text("msg_no < 10");
    m = 0;
  }
  return m;
}

// Loads the ten texts and the row in force for _secr_index. It serves the first build as well as
// later refreshes, and without a record it changes nothing but the title.
int _q_app_idle_boss_msg_init(_QApp* app) {
  std::snprintf(_boss_title_str, sizeof _boss_title_str, "%s", _q_strs_get(kStrTitle));
  if (!app->exec_secr) {
    q_assert_text("exec_secr");
    return 0;
  }
  Locked lock(app);
  const QCmExecSecr* es = app->exec_secr;
  int e = _secr_index >= 0 && _secr_index < Q_CM_EXEC_PARTNERS ? _secr_index : 0;
  for (int i = 0; i < kFixed; ++i)
    copy_field(_boss_msg_btn_str[i], es->fixed_msg[i], kText, kText,
               "q_sized_strlen((qchar *)exec_secr->fixed[i], Q_APP_EXEC_SECR_FIXED_DATA_MAX+1) != Q_ERROR");
  // Each entry owns two neighbouring texts in status_text: entry 3 has 6 and 7, which fill rows 8
  // and 9.
  for (int k = 0; k < 2; ++k)
    copy_field(_boss_msg_btn_str[kFixed + k], es->status_text[2 * e + k], kText, kText,
               "q_sized_strlen((qchar *)exec_secr->data[i], Q_APP_EXEC_SECR_FIXED_DATA_MAX+1) != Q_ERROR");
  // Taken under the same lock as the texts, so the mark and the texts belong to one state of the
  // record.
  _boss_count = msg_number(es, e);
  _window_type = 0;
  return 0;
}

// Fills one name and one status for each executive present. The rows are packed: r advances just
// for entries that have a number, in the same order entry_of_row uses, so a row can be turned back
// into its entry.
int _q_app_idle_boss_sel_init(_QApp* app) {
  std::snprintf(_boss_title_str, sizeof _boss_title_str, "%s", _q_strs_get(kStrTitle));
  if (!app->exec_secr) {
    q_assert_text("exec_secr");
    return 0;
  }
  Locked lock(app);
  const QCmExecSecr* es = app->exec_secr;
  int r = 0;
  for (int e = 0; e < Q_CM_EXEC_PARTNERS; ++e) {
    if (!es->partner_tel[e][0]) continue;
    // An executive without a name is listed by telephone number, whose field is read as 9 bytes
    // instead of the name's 12.
    const char* name = es->partner_name[e][0] ? es->partner_name[e] : es->partner_tel[e];
    copy_field(_boss_sel_btn_str[r], name, es->partner_name[e][0] ? kName : 9, kName, "name");
    int m = msg_number(es, e);
    // Numbers 8 and 9 select the entry's own texts: entry 1 with message 9 reads status_text[2 + 9
    // - 8], which is index 3.
    const char* status = m < kFixed ? es->fixed_msg[m] : es->status_text[2 * e + m - kFixed];
    copy_field(_boss_msg_btn_str[r], status, kText, kText, "status");
    ++r;
  }
  _boss_count = r;
  _sel_rows = r;
  _window_type = 1;
  return 0;
}

Fl_Color row_colour(int row) { return row < kFixed ? kFixedColour : kOwnColour; }

// Colours the row in force, scrolls to it and makes it the current row. It does nothing when that
// row has no button, as after the window was deleted.
void mark_in_force() {
  if (_boss_count < 0 || _boss_count >= kRows || !_boss_msg_btn[_boss_count]) return;
  _boss_msg_btn[_boss_count]->color(kInForce);
  if (_boss_scroll) {
    _boss_scroll->redraw();
    _boss_scroll->scroll_to_index(_boss_count);
  }
  _cur_index = _boss_count;
}

// Brings an existing message list up to date. The old row gets its normal colour back first,
// because the init call overwrites _boss_count and the row to unmark would be lost.
void refill_msg(_QApp* app) {
  if (_boss_count >= 0 && _boss_count < kRows && _boss_msg_btn[_boss_count])
    _boss_msg_btn[_boss_count]->color(row_colour(_boss_count));
  _q_app_idle_boss_msg_init(app);
  mark_in_force();
}

// Runs when the menu or the edit dialog is destroyed and lifts the protection set when it was
// opened. The dialog pointer is cleared just for the edit dialog, since the menu shares this
// callback.
void _q_app_bossmsg_cb(Fl_Widget* w) {
  if (w == _edit_dialog) _edit_dialog = nullptr;
  JwCmProtectDialogSet(0);
}

// Asks for the message in `row` to be put in force for the current executive. The mark does not
// move here; it follows when the record is read again.
void _q_app_idle_boss_msg_btn_cb(Fl_Widget*, void* arg) {
  int row = (int)(intptr_t)arg;
  q_simplemsg_send_with_name(0, "boss-call", Q_SIMPLEMSG_CMD('m', 's', 'g', 0),
                             reinterpret_cast<void*>((intptr_t)_secr_index), row);
}

void _q_app_focus_in_cb(Fl_Widget*, int event, void* arg) {
  if (event == FL_FOCUS) _cur_index = (int)(intptr_t)arg;
}

// ENTER stores the edited text in the record and reports it; another key that gets here closes the
// dialog and leaves the record as it was.
void _q_app_idle_boss_msg_edit(Fl_Widget* field, void* dialog) {
  auto* d = static_cast<Zn_App_Dialog_Input*>(dialog);
  if (Fl::event_key() == (int)Q_KEY_ENTER) {
    _QApp* app = q_app_get_handle();
    int k = _cur_index - kFixed;
    if (app->exec_secr && k >= 0 && k < 2) {
      // The lock ends with this block, before the "boss-call" message goes out. The text is also
      // taken from the field before the dialog that holds it is destroyed.
      Locked lock(app);
      char* to = app->exec_secr->status_text[2 * _secr_index + k];
      copy_field(to, static_cast<Zn_Text*>(field)->get_text(), kText, kText, "text");
    }
    q_simplemsg_send_with_name(0, "boss-call", Q_SIMPLEMSG_CMD('d', 'a', 't', 'a'),
                               reinterpret_cast<void*>((intptr_t)_secr_index), -1);
    if (d) d->destroy();
    q_dialog_info(str(kStrInfo), str(kStrChanged), nullptr, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
    // The buttons show copies of the record's texts, so the list is refilled to show the edited
    // one.
    if (bossMsgWindow) refill_msg(app);
    return;
  }
  if (d) d->destroy();
}

// Opens the editor for one of the two own texts; on a fixed row k is negative and nothing happens.
// For entry 2, row 9 gives k = 1 and status_text[5].
void _q_app_idle_boss_msg_edit_win() {
  _QApp* app = q_app_get_handle();
  int k = _cur_index - kFixed;
  if (k < 0 || k > 1 || !app->exec_secr) return;
  {
    // The text is copied out under the lock, so the mutex is free while the user types.
    Locked lock(app);
    copy_field(_msg_edit_buf, app->exec_secr->status_text[2 * _secr_index + k], kText, kText, "text");
  }
  JwCmProtectDialogSet(1);
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, str(kStrEditTitle), nullptr);
  _edit_dialog = d;
  d->dialog_destructor_callback(_q_app_bossmsg_cb);
  Zn_Text* t = d->textbox1();
  // 16 bytes at most, which leaves room for the terminator in the 17-byte field of the record.
  t->set_maxbytes(kText - 1);
  t->set_text(_msg_edit_buf);
  d->add_textbox1_callback(_q_app_idle_boss_msg_edit, d);
  d->mode_window_enable(1);
  d->end();
  d->show_dialog();
  t->take_focus();
}

// The choice numbers follow the order of _menu_items: 0 sends the current row and 1 edits it.
void _q_app_idle_boss_status_menu_cb(Fl_Widget*, void* choice) {
  int item = (int)(intptr_t)choice;
  if (item == 0) _q_app_idle_boss_msg_btn_cb(nullptr, reinterpret_cast<void*>((intptr_t)_cur_index));
  else if (item == 1) _q_app_idle_boss_msg_edit_win();
}

// Key handler of both windows. It returns 1 for keys it consumes and 0 for those left to others.
int _q_app_idle_boss_status_window_cb(Fl_Widget*, void* argument) {
  _QApp* app = argument ? static_cast<_QApp*>(argument) : q_app_get_handle();
  if (ZnFl::event_key_status() != 0) return 0;
  int key = Fl::event_key();
  switch (key) {
    case Q_KEY_MENU: {
      // The menu belongs to the message list and opens just while that window is in front, so not
      // over a dialog or from the selection.
      if (_window_type != 0 || !bossMsgWindow || Fl::first_window() != bossMsgWindow) return 0;
      JwCmProtectDialogSet(1);
      _menu_items[0] = str(kStrMenuSend);
      _menu_items[1] = str(kStrMenuEdit);
      // A fixed text cannot be edited, so rows 0 to 7 pass one item, the send entry, and rows 8
      // and 9 pass both.
      Zn_App_Dialog* d = q_dialog_menu(_cur_index < kFixed ? 1 : 2, _menu_items, _q_app_idle_boss_status_menu_cb, 4, 0);
      if (d) d->dialog_destructor_callback(_q_app_bossmsg_cb);
      else JwCmProtectDialogSet(0);
      return 1;
    }
    case Q_KEY_SEND:
      // The shortcut is tried when the lock test lets the key through; the key is consumed either
      // way.
      if (!q_app_idle_more_locked(key, 0)) _boss_event_handle_sub_routine(key, 0);
      return 1;
    case Q_KEY_ESCAPE:
    case Q_KEY_CALL_END:
    case Q_KEY_AOM:
      // Leaving goes to the hotel window when the phone setup selects an idle screen other than 0,
      // and otherwise to the default idle window. idle_win is set before the change of state.
      app->idle_win = app->phone_setup && app->phone_setup->idle_screen ? app->hotel_win : app->default_idle_win;
      q_app_change_window(app, Q_APP_STATE_IDLE);
      return 1;
    default:
      return 0;
  }
}

// Keeps the flag by which app_boss_refresh_state knows that this list is on show; sel_show_hide
// does the same for the selection.
void msg_show_hide(Fl_Widget* w, void*) {
  int event = zn_event_type(w);
  if (event == FL_SHOW) _boss_status_msg_window_show = 1;
  else if (event == FL_HIDE) _boss_status_msg_window_show = 0;
}
void sel_show_hide(Fl_Widget* w, void*) {
  int event = zn_event_type(w);
  if (event == FL_SHOW) _boss_status_sel_window_show = 1;
  else if (event == FL_HIDE) _boss_status_sel_window_show = 0;
}

// The list and its buttons are deleted along with the window, so their pointers are cleared too;
// refill_msg and mark_in_force test them before use.
void forget_msg_window(void*) {
  bossMsgWindow = nullptr;
  _boss_scroll = nullptr;
  _boss_status_msg_window_show = 0;
  for (auto*& b : _boss_msg_btn) b = nullptr;
}

void forget_sel_window(void*) {
  _boss_sel_window = nullptr;
  _boss_status_sel_window_show = 0;
}

// The two windows forget themselves when the window manager deletes them
// (the selection window's free function runs after the message window it
// opened has been built, so it must not forget that one).
class BossMsgWindow : public QIdleKeyWindow<Zn_App_Window> {
 public:
  using QIdleKeyWindow<Zn_App_Window>::QIdleKeyWindow;
  ~BossMsgWindow() override {
    // The comparison lets an old window be deleted after a newer one has taken its place without
    // clearing the newer one's pointers.
    if (bossMsgWindow == this) forget_msg_window(nullptr);
  }
};
class BossSelWindow : public QIdleKeyWindow<Zn_App_Window> {
 public:
  using QIdleKeyWindow<Zn_App_Window>::QIdleKeyWindow;
  ~BossSelWindow() override {
    if (_boss_sel_window == this) forget_sel_window(nullptr);
  }
  // Shown with no list to hand the focus on, the window would leave every
  // row without it and the secretary could pick no executive: the first
  // row takes it.
  int handle(int event) override {
    int r = QIdleKeyWindow<Zn_App_Window>::handle(event);
    // A focus already inside the window is left alone. Otherwise the children are tried in order
    // until one accepts it; the status boxes have visible focus cleared and are passed over.
    if (event == FL_SHOW && !(Fl::focus() && contains(Fl::focus())))
      for (int i = 0; i < children(); ++i)
        if (child(i)->visible_focus() && child(i)->take_focus()) break;
    return r;
  }
};

Fl_Window* _app_boss_status_msg_window(_QApp* app) {
  if (_boss_count > 9) _boss_count = 0;
  // There is one message list at a time: an existing window is refilled for the present
  // _secr_index and returned instead of building a second one.
  if (bossMsgWindow) {
    _boss_status_msg_window_show = 1;
    refill_msg(app);
    return bossMsgWindow;
  }
  // Comes before the widgets, which need the title, the row texts and the row in force.
  _q_app_idle_boss_msg_init(app);
  Fl_Group::current(nullptr);
  auto* w = new BossMsgWindow(_boss_title_str, 1);
  w->title()->use_icon_time_label(1, 1);
  w->title()->type(0);
  _boss_scroll = w->scroll();
  for (int i = 0; i < kRows; ++i) {
    auto* b = new Zn_Check_Button(4, 49 + 39 * i, 293, 31, _boss_msg_btn_str[i]);
    b->type(102);
    b->callback(_q_app_idle_boss_msg_btn_cb, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_RELEASE);
    b->align((Fl_Align)20);
    b->add_event_callback(_q_app_focus_in_cb, (void*)(intptr_t)i);
    if (i >= kFixed) {
      b->box((Fl_Boxtype)2);
      b->color(kOwnColour);
    }
    // Has to follow the colouring of the own rows, so that the mark wins when message 8 or 9 is in
    // force.
    if (i == _boss_count) b->color(kInForce);
    _boss_msg_btn[i] = b;
  }
  _boss_scroll->end();
  w->end();
  w->add_window_callback(_q_app_idle_boss_status_window_cb, app);
  w->menu_ind_enable(1, 7);
  _boss_scroll->default_focus_child(_boss_count);
  // The menu needs a valid current row even before any focus event has arrived.
  _cur_index = _boss_count;
  w->callback(msg_show_hide, nullptr);
  w->Zn_WidgetExt::when(ZN_WHEN_SHOW | ZN_WHEN_HIDE);
  bossMsgWindow = w;
  return w;
}

Fl_Window* msg_window_factory(void*) { return _app_boss_status_msg_window(q_app_get_handle()); }

// Opens the message list of the executive in row r. The row is turned into its entry at the press,
// under the lock, which is released before the window is built because filling the list takes the
// lock itself.
void _q_app_idle_boss_sel_btn_cb(Fl_Widget*, void* arg) {
  _QApp* app = q_app_get_handle();
  int r = (int)(intptr_t)arg;
  int e;
  {
    Locked lock(app);
    e = app->exec_secr ? entry_of_row(app->exec_secr, r) : Q_CM_EXEC_PARTNERS;
  }
  if (e >= Q_CM_EXEC_PARTNERS) {
    q_assert_text("0");
    return;
  }
  // Set before the window is created, since the factory fills the list from this index.
  _secr_index = e;
  Fl_Window* w = wm_add_app_with_arg(msg_window_factory, app);
  if (w) {
    wm_add_app_attr(w, 0, 1, nullptr);
    wm_set_focus(w);
  }
}

Fl_Window* _app_boss_status_sel_window(_QApp* app) {
  _q_app_idle_boss_sel_init(app);
  if (_boss_count > 9) _boss_count = 0;
  Fl_Group::current(nullptr);
  auto* w = new BossSelWindow(_boss_title_str, 0);
  w->title()->use_icon_time_label(1, 1);
  // Each executive gets a button with the name, a box with the status and a dividing line, 39
  // pixels below the row before: row 2 has its button at y = 49 + 78 = 127.
  for (int r = 0; r < _sel_rows; ++r) {
    auto* b = new Zn_Button(9, 49 + 39 * r, 131, 31, _boss_sel_btn_str[r]);
    b->callback(_q_app_idle_boss_sel_btn_cb, (void*)(intptr_t)r);
    b->Zn_WidgetExt::when(FL_WHEN_RELEASE);
    b->align((Fl_Align)20);
    b->box(FL_FLAT_BOX);
    b->labelcolor(0);
    auto* s = new Zn_Box_Base(150, 53 + 39 * r, 171, 31, _boss_msg_btn_str[r]);
    s->align((Fl_Align)20);
    s->box(FL_FLAT_BOX);
    s->color(kFixedColour);
    s->labelcolor(0);
    // The status is for reading; without visible focus the keys move between the name buttons.
    s->clear_visible_focus();
    auto* line = new Zn_Box_Base(9, 81 + 39 * r, 302, 1);
    line->box(FL_FLAT_BOX);
    line->color(64);
    _boss_sel_child[r][0] = b;
    _boss_sel_child[r][1] = s;
    _boss_sel_child[r][2] = line;
  }
  w->end();
  w->callback(sel_show_hide, nullptr);
  w->Zn_WidgetExt::when(ZN_WHEN_SHOW | ZN_WHEN_HIDE);
  w->add_window_callback(_q_app_idle_boss_status_window_cb, app);
  _boss_sel_window = w;
  return w;
}
}  // namespace

int q_app_boss_secr_index() { return _secr_index; }
Fl_Window* q_app_boss_msg_window() { return bossMsgWindow; }

int _boss_event_handle_sub_routine(int key, int state) {
  // SEND is the one key treated as a shortcut here; any other returns 0.
  if (key != (int)Q_KEY_SEND) return 0;
  return q_app_idle_more_shortcut(key, state, -1);
}

// Chooses the first screen from the record. Mode 1 opens the message list of entry 0. Mode 2 opens
// the selection, or goes straight to the message list when there is a single partner. Another
// mode, or no record, is reported and gives null.
Fl_Window* app_boss_status_window(void*) {
  _QApp* app = q_app_get_handle();
  if (!app->exec_secr) {
    q_assert_text("exec_secr");
    return nullptr;
  }
  uint32_t mode, count;
  {
    // Both values are read in one locked scope that ends before a window is built, as the builders
    // lock again.
    Locked lock(app);
    mode = app->exec_secr->mode;
    count = app->exec_secr->partner_count;
  }
  if (mode == 1 || (mode == 2 && count == 1)) {
    if (mode == 2) {
      Locked lock(app);
      // The single partner need not be in entry 0, so the first entry with a telephone number is
      // looked up.
      int e = entry_of_row(app->exec_secr, 0);
      _secr_index = e < Q_CM_EXEC_PARTNERS ? e : 0;
    } else {
      _secr_index = 0;
    }
    return _app_boss_status_msg_window(app);
  }
  if (mode == 2) return _app_boss_status_sel_window(app);
  q_assert_text("0");
  return nullptr;
}

// The window the idle switch built is being deleted: each window forgets
// itself in its destructor, so nothing is left to do here.
void app_boss_status_window_freehandle(void*) {}

// Rereads the record for the window on show. The message list is looked at first; with neither
// window showing nothing is done, as both are filled again when they are next opened.
void app_boss_refresh_state() {
  _QApp* app = q_app_get_handle();
  if (_boss_status_msg_window_show && bossMsgWindow) {
    refill_msg(app);
  } else if (_boss_status_sel_window_show) {
    if (!_boss_sel_window) {
      q_assert_text("_boss_sel_window");
      return;
    }
    _q_app_idle_boss_sel_init(app);
    _boss_sel_window->redraw();
  }
}
