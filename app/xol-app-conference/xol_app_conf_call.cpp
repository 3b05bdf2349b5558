// The conference call window (see xol_app_conference.h): four member rows
// with their numbers and state icons, filled by the call manager's start
// and status reports, and a menu to mute, to add or drop the focused row's
// member and, on a KP PBX while this telephone controls the conference, to
// hand the control to a connected member.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/xol-app-conference/xol_app_conference.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-conference/q_app_confer_ind.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Keeps a copy of the conference as last reported and turns the user's choices into "conf-call"
// messages. A report enters through q_app_conf_call_start or q_app_conf_change_status, is copied
// into g_group by take_group, drawn by show_rows, and the window is then brought to the front. In
// the other direction, open_menu and the member action decide from g_focus and the status in
// g_group what can be done. Adding or dropping a member changes nothing in g_group: the rows
// follow with the next report. _q_app_conf_call_init installs the two report functions each time
// the window is built.
constexpr int kStrTitle = 149, kStrMute = 152, kStrUnmute = 153, kStrTransfer = 129, kStrDrop = 131, kStrAdd = 495,
              kStrNoNumber = 43, kStrTwice = 44, kStrOwn = 137, kStrNoMember = 48, kStrTransferTo = 143;
constexpr int kRows = Q_CONF_MEMBER_MAX;

Fl_Window* g_window = nullptr;
// The last reported state. The fields on the screen can differ from it, since the user may type a
// number that has not been added yet.
_QConfGroup g_group{};
char g_rows[kRows][Q_CONF_NUMBER_SIZE];
Zn_Text* g_field[kRows] = {};
Zn_Box_Base* g_icon[kRows] = {};
// Index of the row that last took the focus, counted from 0; the messages to the call manager
// count rows from 1.
int g_focus = 0;
int is_conf_master = 0;
int is_conf_mute = 0;
char g_title[64];
int g_init = 0;
char g_menu_text[3][64];
char* g_menu[3];
int g_menu_rows = 0;

// the transfer dialog
Zn_App_Dialog_Msg* g_transfer = nullptr;
Zn_Choice* g_choice = nullptr;
char g_candidates[kRows][Q_CONF_NUMBER_SIZE];
char* g_candidate_text[kRows];
int g_candidate_count = 0;
char g_transfer_title[64];

// The window of an earlier power-on in this process (the tests' restarts):
// its task is gone, so the next build deletes it.
Fl_Window* earlier_window = nullptr;

// The comma expression exists to register the hook during static initialization. The old window is
// only set aside here and its widget pointers dropped. The test on g_window keeps a window already
// set aside from being forgotten when two resets come with no build between them. Clearing g_init
// makes the next build empty the rows and register the language callback again.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             if (g_window) earlier_window = g_window;
                             g_window = nullptr;
                             for (auto& f : g_field) f = nullptr;
                             for (auto& i : g_icon) i = nullptr;
                             g_transfer = nullptr;
                             g_choice = nullptr;
                             g_group = _QConfGroup{};
                             is_conf_master = is_conf_mute = 0;
                             g_focus = 0;
                             g_init = 0;
                           }),
                           true);

bool connected(uint8_t state) { return state == 1; }
// States 1 and 3 can be dropped, 2 and 4 can be added. The sets do not overlap, and a state
// outside 1 to 4 belongs to neither, so such a row has no action.
bool droppable(uint8_t state) { return state == 1 || state == 3; }
bool addable(uint8_t state) { return state == 2 || state == 4; }

std::string icon_path(bool on) {
  return "/configs/images/korvane/app/conference/" + std::to_string(ZnFl::GuiColorScheme() ? 1 : 0) +
         (on ? "/11_conference_icon_o.bmp" : "/11_conference_icon_x.bmp");
}

void title_lang_cb(QLangInfo*, void*) {
  // The window was built on g_title, so rewriting the buffer and redrawing is enough to change the
  // language of the title.
  pbook_copy(g_title, sizeof g_title, _q_strs_get(kStrTitle));
  if (g_window) g_window->redraw();
}

void _q_app_conf_call_init() {
  pbook_copy(g_title, sizeof g_title, _q_strs_get(kStrTitle));
  // the mailbox's side may have been forgotten since: registered at every build
  QAppConfWindow w{q_app_conf_call_start, q_app_conf_change_status};
  q_app_confer_set_window(&w);
  // What follows must happen once per power-on: a second run would register the callback twice and
  // wipe numbers that g_rows keeps for a rebuilt window.
  if (g_init) return;
  g_init = 1;
  q_strs_add_chg_callback(title_lang_cb, nullptr);
  for (auto& r : g_rows) r[0] = 0;
}

void show_rows() {
  for (int i = 0; i < kRows; ++i) {
    // The copy is made even when the window is closed, so a later build can fill its fields from
    // g_rows.
    pbook_copy(g_rows[i], sizeof g_rows[i], g_group.member[i].number);
    if (g_field[i]) {
      g_field[i]->clear_text();
      g_field[i]->set_font(10);
      if (g_rows[i][0]) g_field[i]->set_text(g_rows[i]);
    }
    if (g_icon[i]) {
      (new Zn_Pixmap(const_cast<char*>(icon_path(connected(g_group.member[i].status)).c_str())))->label(g_icon[i]);
      g_icon[i]->redraw();
    }
  }
}

void take_group(const _QConfGroup* group) {
  // A report without a group leaves the previous one in place; the caller goes on and still brings
  // the window to the front.
  if (!group) {
    q_assert_text("group");
    return;
  }
  for (int i = 0; i < kRows; ++i) {
    // Only number and status are taken over; the group's name is not used by this window.
    pbook_copy(g_group.member[i].number, sizeof g_group.member[i].number, group->member[i].number);
    g_group.member[i].status = group->member[i].status;
  }
  show_rows();
}

void to_front() {
  _QApp* app = q_app_get_handle();
  // Without a window the application's current window stays unchanged too.
  if (!g_window) return;
  wm_set_focus(g_window);
  // The member fields can refuse the focus, as they do when this telephone is not the master; the
  // window itself then takes it, so that key presses still arrive here.
  if (g_field[g_focus] && g_field[g_focus]->visible_focus()) g_field[g_focus]->take_focus();
  else Fl::focus(g_window);
  g_window->redraw();
  q_app_set_current_window(app, Q_APP_STATE_CONFERENCE);
}

void focus_cb(Fl_Widget*, int event, void* row) {
  // Losing the focus is ignored on purpose: while the menu or a dialog has it, g_focus still names
  // the row the action is meant for.
  if (event == FL_FOCUS) g_focus = (int)(intptr_t)row;
}

// ---- the member action ----

void _q_app_conf_call_btn_cb() {
  const int r = g_focus;
  if (r < 0 || r >= kRows) return;
  const uint8_t state = g_group.member[r].status;
  // The state decides between the two actions. Dropping needs only the row number, so focus on the
  // first row sends 1.
  if (droppable(state)) {
    int row = r + 1;
    q_simplemsg_send_with_name(0, "conf-call", Q_SIMPLEMSG_CMD('d', 'e', 'l', 0), &row, (int32_t)sizeof row);
    return;
  }
  if (!addable(state)) return;
  char number[Q_CONF_NUMBER_SIZE];
  // The number comes from the field, not from g_group, because the user has just typed it.
  pbook_copy(number, sizeof number, g_field[r] ? g_field[r]->get_text() : "");
  if (!number[0]) {
    pbook_error_notice(kStrNoNumber, nullptr, DIALOG_ICON_INFO);
    return;
  }
  for (int i = 0; i < kRows; ++i) {
    // Rows that could be added themselves are not in the call, so the same number there is no
    // clash. Number is not empty at this point, so empty fields cannot match.
    if (i == r || addable(g_group.member[i].status) || !g_field[i]) continue;
    if (std::strcmp(g_field[i]->get_text(), number) == 0) {
      pbook_error_notice(kStrTwice, nullptr, DIALOG_ICON_INFO);
      return;
    }
  }
  char own[32];
  // If the telephone's own number cannot be had, this check is passed over and the add goes ahead.
  if (q_app_own_number(own, sizeof own) && std::strcmp(own, number) == 0) {
    pbook_error_notice(kStrOwn, nullptr, DIALOG_ICON_ALERT);
    return;
  }
  // Byte 4 holds the row counted from 1 and the digits start at byte 5; the zeroed array ends
  // them. Number 205 in the third row gives m[4] = 3 and '2', '0', '5' in bytes 5 to 7. The size
  // must match what the "conf-call" handler demands for "add", or the message is refused.
  uint8_t m[28] = {};
  m[4] = (uint8_t)(r + 1);
  std::memcpy(m + 5, number, std::strlen(number));
  q_simplemsg_send_with_name(0, "conf-call", Q_SIMPLEMSG_CMD('a', 'd', 'd', 0), m, sizeof m);
}

// ---- the transfer ----

void transfer_gone(Fl_Widget* w) {
  // The comparison keeps the end of an older dialog from clearing the pointers of a newer one.
  if (w != g_transfer) return;
  g_transfer = nullptr;
  g_choice = nullptr;
}

void transfer_end(void*) {
  if (g_transfer) g_transfer->destroy();
}

void transfer_chosen(Fl_Widget*, void*) {
  // Items were added in the order of g_candidates, so the item's index is also the candidate's
  // index.
  const int i = g_choice ? g_choice->get_item_focus() : -1;
  if (i >= 0 && i < g_candidate_count) {
    const char* number = g_candidates[i];
    if (std::strlen(number) >= 9) q_assert_text("len < 9");
    q_simplemsg_send_with_name(0, "conf-call", Q_SIMPLEMSG_CMD('t', 'r', 'a', 'n'), const_cast<char*>(number),
                               (int32_t)std::strlen(number) + 1);
  }
  // The dialog is closed through pbook_defer because this runs inside a callback of the choice it
  // contains; destroying it here would delete the widget still in use.
  pbook_defer(transfer_end, nullptr);
}

int transfer_key_cb(Fl_Widget*, void*) {
  if (Fl::event_key() != (int)Q_KEY_ESCAPE) return 0;
  pbook_defer(transfer_end, nullptr);
  return 1;
}

void _q_app_conf_call_master_cb() {
  g_candidate_count = 0;
  for (int i = 0; i < kRows; ++i) {
    if (!connected(g_group.member[i].status)) continue;
    const size_t n = std::strlen(g_group.member[i].number);
    if (n < 1 || n > 9) continue;
    // Connected members are packed together, so the index differs from the row: with only rows 1
    // and 3 suitable, they become candidates 0 and 1.
    pbook_copy(g_candidates[g_candidate_count], sizeof g_candidates[0], g_group.member[i].number);
    g_candidate_text[g_candidate_count] = g_candidates[g_candidate_count];
    ++g_candidate_count;
  }
  if (!g_candidate_count) {
    pbook_error_notice(kStrNoMember, nullptr, DIALOG_ICON_ALERT);
    return;
  }
  // An earlier dialog goes first; transfer_gone clears both pointers as it ends, and they are set
  // again once the new one is complete.
  if (g_transfer) g_transfer->destroy();
  pbook_copy(g_transfer_title, sizeof g_transfer_title, _q_strs_get(kStrTransferTo));
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_PLAIN, g_transfer_title, nullptr);
  auto* c = new Zn_Choice(55, 79, 186, 31);
  c->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
  for (int i = 0; i < g_candidate_count; ++i) c->add(g_candidate_text[i], nullptr, nullptr, nullptr, (void*)(intptr_t)i);
  c->callback(transfer_chosen, nullptr);
  c->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
  d->add_window_callback(transfer_key_cb, nullptr);
  d->dialog_destructor_callback(transfer_gone);
  d->end();
  g_transfer = d;
  g_choice = c;
  d->show();
  c->take_focus();
}

// ---- the menu ----

enum Row { kMute, kTransfer, kMember };
// Says what each menu position does. It is needed because position 1 is the member action with
// protocol type 0 but the transfer otherwise.
Row g_rows_of_menu[3];

void menu_cb(Fl_Widget*, void* item) {
  const int i = (int)(intptr_t)item;
  if (i < 0 || i >= g_menu_rows) return;
  switch (g_rows_of_menu[i]) {
    case kMute:
      // The new value is stored before it is sent, and open_menu reads it the next time to choose
      // between the mute and unmute text.
      is_conf_mute = !is_conf_mute;
      q_app_cm_req_conf_mute(q_app_get_handle(), is_conf_mute);
      break;
    case kTransfer: _q_app_conf_call_master_cb(); break;
    case kMember: _q_app_conf_call_btn_cb(); break;
  }
}

void add_row(Row what, int text_id) {
  // There is no bound test here: the arrays hold three rows, which is the most open_menu adds.
  g_rows_of_menu[g_menu_rows] = what;
  pbook_copy(g_menu_text[g_menu_rows], sizeof g_menu_text[0], text_id ? _q_strs_get(text_id) : "");
  g_menu[g_menu_rows] = g_menu_text[g_menu_rows];
  ++g_menu_rows;
}

void open_menu() {
  g_menu_rows = 0;
  add_row(kMute, is_conf_mute ? kStrUnmute : kStrMute);
  const uint8_t state = g_focus >= 0 && g_focus < kRows ? g_group.member[g_focus].status : 0;
  // a member in state 0 has no action: its row is left blank
  const int member_text = droppable(state) ? kStrDrop : addable(state) ? kStrAdd : 0;
  // Protocol type 0 gives mute and member action. Any other type gives mute, transfer and member
  // action to the master, and mute alone to everyone else.
  if (get_protocol_type() == 0) {
    add_row(kMember, member_text);
  } else if (is_conf_master) {
    add_row(kTransfer, kStrTransfer);
    add_row(kMember, member_text);
  }
  q_dialog_menu(g_menu_rows, g_menu, menu_cb, 4, 0);
}

int _q_app_conf_call_key_cb(Fl_Widget*, void*) {
  // The volume, escape and call-end keys are answered with 1 and do nothing, so escape does not
  // leave the conference window.
  switch (Fl::event_key()) {
    case Q_KEY_VOL_UP:
    case Q_KEY_VOL_DOWN:
    case Q_KEY_ESCAPE:
    case Q_KEY_CALL_END: return 1;
    case Q_KEY_MENU: open_menu(); return 1;
    default: return 0;
  }
}

void field_cb(Fl_Widget*, void*) {}

void window_gone(Fl_Window* w) {
  // A window that has already been replaced must not clear the pointers of the current one.
  if (w != g_window) return;
  g_window = nullptr;
  for (auto& f : g_field) f = nullptr;
  for (auto& i : g_icon) i = nullptr;
}
}  // namespace

Fl_Window* q_app_conf_call_window(void*) {
  if (earlier_window) {
    Fl_Window* w = earlier_window;
    earlier_window = nullptr;
    delete w;
  }
  // Must come before the window is created, since it fills the title and, on its first run, clears
  // the rows that the fields are loaded from.
  _q_app_conf_call_init();
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<QIdleKeyWindow<Zn_App_Window>>(g_title, 0);
  w->gone = window_gone;
  w->box(FL_FLAT_BOX);
  if (w->title()) w->title()->use_icon_time_label(5, 1);
  for (int i = 0; i < kRows; ++i) {
    // Rows stand 32 apart, at 49, 81, 113 and 145.
    const int y = 49 + 32 * i;
    g_icon[i] = new Zn_Box_Base(9, y, 25, 23);
    (new Zn_Pixmap(const_cast<char*>(icon_path(false).c_str())))->label(g_icon[i]);
    auto* t = q_app_conf_number_field(45, y, 200, 28);
    t->set_style(ZN_TEXT_STYLE_SCROLL);
    t->callback(field_cb, (void*)(intptr_t)i);
    // Each field carries its row index as callback data, which is how focus_cb learns the row.
    t->add_event_callback(focus_cb, (void*)(intptr_t)i);
    if (g_rows[i][0]) t->set_text(g_rows[i]);
    g_field[i] = t;
  }
  w->add_window_callback(_q_app_conf_call_key_cb, nullptr);
  w->end();
  g_window = w;
  return w;
}

// A start report leaves is_conf_master as it was; the first status report settles it.
void q_app_conf_call_start(int, _QConfGroup* group) {
  take_group(group);
  to_front();
}

void q_app_conf_change_status(int flag, _QConfGroup* group) {
  take_group(group);
  // Flag 0 means this telephone is the master. The fields must be made focusable, or not, before
  // to_front, which asks for exactly that to decide where the focus goes.
  is_conf_master = flag == 0 ? 1 : 0;
  for (Zn_Text* f : g_field) {
    if (!f) continue;
    if (is_conf_master) f->set_visible_focus();
    else f->clear_visible_focus();
  }
  if (auto* w = dynamic_cast<Zn_App_Window*>(g_window)) w->menu_ind_enable(1, 7);
  to_front();
}

Fl_Window* q_app_conf_call_win() { return g_window; }
Zn_Text* q_app_conf_call_field(int row) { return row >= 0 && row < kRows ? g_field[row] : nullptr; }
int q_app_conf_is_master() { return is_conf_master; }
int q_app_conf_is_mute() { return is_conf_mute; }
