// The absence-message window (see xol_app_absmsg.h).
#include "app/xol-app-absmsg/xol_app_absmsg.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone-status.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app/xol-app-setup.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Shows the twenty messages as a scrolling list of radio rows and turns Enter, the menu and the
// pop-ups into changes of the name record or of the message in force. A focus callback keeps the
// zero-based row in _cur_index, and the select, edit and remove handlers take their row from there
// and not from their arguments. Message numbers are one-based: row 4 is message 5, and 0 means
// off. An edit or removal is written to the record first, then the labels are refreshed, then a
// pop-up is shown whose callback sends the request.
constexpr int kOwnFrom = 15;   // rows 15..19: the user's own messages on a KP PBX
constexpr Fl_Color kInForce = 10, kOwnColour = 3;
constexpr int kFont = 10, kPriority = 4;
enum {
  kStrEdit = 1, kStrRemove = 2, kStrInfo = 8, kStrYes = 11, kStrNo = 12, kStrSelect = 13, kStrOff = 14,
  kStrSaved = 23, kStrCleared = 25, kStrDeleted = 27, kStrChanged = 29, kStrRemoveAsk = 33, kStrOffAsk = 41,
  kStrTitle = 437,
};

int where_from = 0;
Zn_Check_Button* _abs_msg_btn[Q_APP_ABSMSG_COUNT];
// Backing text of the row labels. relabel rewrites it in place and then just redraws the button,
// so the buffers must live as long as the buttons.
char _abs_msg_btn_str[Q_APP_ABSMSG_COUNT][Q_APP_ABSMSG_NAME];
// Zero-based focused row, or -1 once the message was switched off. It survives the closing of the
// window, so a later opening with no message in force returns to the same row.
int _cur_index = 0;
char _etitle_str[50];
char g_dialog_title[50];
char g_edit_buf[Q_APP_ABSMSG_NAME];
Zn_Title_Label* g_title = nullptr;
Zn_Scroll* g_scroll = nullptr;
Fl_Window* g_window = nullptr;
Zn_App_Dialog_Input* g_edit = nullptr;
char* g_menu[4];

// Drops the pointers into a window that is gone. _cur_index stays, because the next opening may
// start from it.
void forget() {
  for (auto*& b : _abs_msg_btn) b = nullptr;
  g_title = nullptr;
  g_scroll = nullptr;
  g_window = nullptr;
}
const bool g_reset_hook = (sim::add_reset_hook([] {
                             forget();
                             g_edit = nullptr;
                             _cur_index = 0;
                           }),
                           true);

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }
bool is_kp() { return get_protocol_type() == Q_CM_PROTOCOL_KP; }

void _q_app_absmsg_change_title(Fl_Widget*, void*);

// Shown the first time, the list goes to the focused row (the message in
// force) and the title to its page.
class AbsMsgWindow : public Zn_App_Window {
 public:
  using Zn_App_Window::Zn_App_Window;
  void show() override {
    Zn_App_Window::show();
    // Placing happens once per window, so showing it again does not scroll away from where the
    // user left it.
    if (placed_ || !scroll()) return;
    placed_ = true;
    // after the window manager has given the window its focus
    Fl::add_timeout(0.0, place, this);
  }
  ~AbsMsgWindow() override {
    // A pending timeout would otherwise call place with a pointer to the destroyed window.
    Fl::remove_timeout(place, this);
    // If a newer window has already taken over the globals, the end of the old one must not clear
    // them.
    if (g_window == this) forget();
  }
  static void place(void* self) {
    auto* w = static_cast<AbsMsgWindow*>(self);
    if (w != g_window || !w->scroll()) return;
    if (w->focus_row >= 0 && w->focus_row < w->scroll()->children()) w->scroll()->scroll_to_index(w->focus_row);
    _q_app_absmsg_change_title(nullptr, nullptr);
  }
  int focus_row = 0;
  bool placed_ = false;
};

// Start of the 17-byte field of row i: row 15, the first own message, begins at byte 255. Callers
// hold the lock for as long as they use the pointer.
char* name_of(_QApp* app, int i) { return reinterpret_cast<char*>(app->program_msg + Q_APP_ABSMSG_NAME * i); }

// The labels are copies of the names, taken under the lock.
void copy_names(_QApp* app) {
  QAppCmLocked lock(app);
  for (int i = 0; i < Q_APP_ABSMSG_COUNT; ++i) {
    std::memset(_abs_msg_btn_str[i], 0, Q_APP_ABSMSG_NAME);
    // At most 16 bytes are taken, so the last byte keeps the zero from the memset even when the
    // field holds no NUL.
    std::memcpy(_abs_msg_btn_str[i], name_of(app, i), strnlen(name_of(app, i), Q_APP_ABSMSG_NAME - 1));
  }
}

// copy_names takes the lock, so the callers end their own locked block before coming here. With
// the window closed the button pointer is null and nothing is redrawn.
void relabel(int i) {
  _QApp* app = q_app_get_handle();
  copy_names(app);
  if (i >= 0 && i < Q_APP_ABSMSG_COUNT && _abs_msg_btn[i]) _abs_msg_btn[i]->redraw();
}

const char* numbered_title(int number) {
  std::snprintf(g_dialog_title, sizeof g_dialog_title, "%s %d", _q_strs_get(kStrTitle), number);
  return g_dialog_title;
}

// Used as the scroll's callback and called directly when the window is built and first placed.
// With prog_msg 3 it colours row 2 and writes [3]; with 0 or a number above 20 it writes the off
// text and colours no row. The scroll counts pages from 0, hence the added one.
void _q_app_absmsg_change_title(Fl_Widget*, void*) {
  _QApp* app = q_app_get_handle();
  uint32_t in_force;
  {
    QAppCmLocked lock(app);
    in_force = app->phone_setup->prog_msg;
  }
  char state[20];
  if (in_force == 0 || in_force > (uint32_t)Q_APP_ABSMSG_COUNT) {
    std::snprintf(state, sizeof state, "%s", _q_strs_get(kStrOff));
  } else {
    std::snprintf(state, sizeof state, "%d", (int)in_force);
    if (Zn_Check_Button* b = _abs_msg_btn[in_force - 1]) b->color(kInForce);
    if (g_scroll) g_scroll->default_focus_child((int)in_force - 1);
  }
  const int page = g_scroll ? g_scroll->current_page() + 1 : 1;
  const int pages = g_scroll ? g_scroll->total_page() : 1;
  std::snprintf(_etitle_str, sizeof _etitle_str, "%s [%s] (%d/%d)", _q_strs_get(kStrTitle), state, page, pages);
  if (g_title) {
    g_title->value(_etitle_str);
    g_title->redraw();
  }
}

// Back to the window it came from, its focus on the absence-message item.
void leave() {
  wm_restore_window();
  if (where_from == 0) set_setupmenuitem_focus(is_kp() ? 1 : 0);
  else status_win_set_focus_index(2);
}

// The number the pop-up now up chose (0: off), sent when it goes.
int g_selected = 0;

// Closing callback of both the chosen and the switched-off pop-up. It reads g_selected because
// _cur_index is -1 after switching off.
void _q_app_absmsg_sel_destory(Fl_Widget*, void*) {
  q_app_cm_req_program_msg_select(q_app_get_handle(), (uint8_t)g_selected);
  leave();
}

void program_msg_sent(Fl_Widget*, void*) { q_app_cm_req_program_msg(q_app_get_handle()); }

void protect_lowered(Fl_Widget*) { JwCmProtectDialogSet(0); }

void _q_app_absmsg_btn_cb(Fl_Widget*, void*) {
  // The row comes from the focus, so the menu can call this with null arguments. The range check
  // turns away the -1 that stands for no row.
  const int number = _cur_index + 1;
  if (number < 1 || number > Q_APP_ABSMSG_COUNT) return;
  g_selected = number;
  q_dialog_info(const_cast<char*>(numbered_title(number)), str(kStrSaved), _q_app_absmsg_sel_destory, 2,
                DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

void _q_app_absmsg_clear(Fl_Widget*, void* answer) {
  // Answer 0 is Yes; with another answer nothing changes.
  if ((intptr_t)answer != 0) return;
  _cur_index = -1;
  g_selected = 0;
  q_dialog_info(str(kStrTitle), str(kStrCleared), _q_app_absmsg_sel_destory, 1, DIALOG_ICON_INFO, 0, 0, kFont,
                kPriority, 0);
}

void _q_app_absmsg_remove(Fl_Widget*, void* answer) {
  if ((intptr_t)answer != 0) return;
  _QApp* app = q_app_get_handle();
  const int i = _cur_index;
  if (i < 0 || i >= Q_APP_ABSMSG_COUNT) return;
  {
    QAppCmLocked lock(app);
    // One zero byte empties the name, since every reader here stops at the first NUL.
    name_of(app, i)[0] = 0;
  }
  relabel(i);
  q_dialog_info(const_cast<char*>(numbered_title(i + 1)), str(kStrDeleted), program_msg_sent, 1, DIALOG_ICON_INFO, 0,
                0, kFont, kPriority, 0);
}

void edit_gone(Fl_Widget* w) {
  // When an older dialog goes, the pointer to a newer one must stay.
  if (w == g_edit) g_edit = nullptr;
}

struct EditEntry {
  int enter;
  char text[Q_APP_ABSMSG_NAME];
};
// Carries the closing key and the typed text from the input callback to edit_done, which destroys
// the dialog before it stores the text.
EditEntry g_entry;

void edit_done(void* dialog) {
  // The dialog may have been closed or replaced before the timeout fires; the pointer is compared,
  // not followed, so a stale one does no harm.
  if (dialog != g_edit || !g_edit) return;
  g_edit->destroy();
  if (!g_entry.enter) return;
  _QApp* app = q_app_get_handle();
  const int i = _cur_index;
  if (i < 0 || i >= Q_APP_ABSMSG_COUNT) return;
  {
    QAppCmLocked lock(app);
    std::memset(name_of(app, i), 0, Q_APP_ABSMSG_NAME);
    std::memcpy(name_of(app, i), g_entry.text, strnlen(g_entry.text, Q_APP_ABSMSG_NAME - 1));
  }
  relabel(i);
  q_dialog_info(const_cast<char*>(numbered_title(i + 1)), str(kStrChanged), program_msg_sent, 1, DIALOG_ICON_INFO, 0,
                0, kFont, kPriority, 0);
}

// Runs inside the input's own callback, where destroying the dialog would delete the widget still
// in use. The zero timeout puts that off until the callback has returned. A key other than Enter
// closes the dialog without saving.
void _q_app_absmsg_edit(Fl_Widget* w, void* dialog) {
  g_entry.enter = Fl::event_key() == (int)Q_KEY_ENTER;
  std::memset(g_entry.text, 0, sizeof g_entry.text);
  std::strncpy(g_entry.text, static_cast<Zn_Text*>(w)->get_text(), Q_APP_ABSMSG_NAME - 1);
  Fl::add_timeout(0.0, edit_done, dialog);
}

void _q_app_absmsg_edit_win() {
  _QApp* app = q_app_get_handle();
  const int i = _cur_index;
  if (i < 0 || i >= Q_APP_ABSMSG_COUNT) return;
  {
    QAppCmLocked lock(app);
    std::memset(g_edit_buf, 0, sizeof g_edit_buf);
    std::memcpy(g_edit_buf, name_of(app, i), strnlen(name_of(app, i), Q_APP_ABSMSG_NAME - 1));
  }
  if (g_edit) g_edit->destroy();
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, str(kStrTitle), nullptr);
  Zn_Text* t = d->textbox1();
  // The field's 17th byte is kept for the NUL.
  t->set_maxbytes(Q_APP_ABSMSG_NAME - 1);
  t->set_text(g_edit_buf);
  d->add_textbox1_callback(_q_app_absmsg_edit, d);
  d->mode_window_enable(1);
  d->dialog_destructor_callback(edit_gone);
  d->end();
  g_edit = d;
  d->show();
  t->take_focus();
}

// A question raises the call manager's protect-dialog counter while it is up.
void ask(char* title, int text, void (*cb)(Fl_Widget*, void*)) {
  Zn_App_Dialog* d = q_dialog_yes_no(title, str(text), str(kStrYes), str(kStrNo), 0, cb, 0, kPriority, 0);
  // Without a dialog no destructor callback would lower the counter again, so it is left alone.
  if (!d) return;
  JwCmProtectDialogSet(1);
  d->dialog_destructor_callback(protect_lowered);
}

void _q_app_absmsg_menu_cb(Fl_Widget*, void* item) {
  switch ((int)(intptr_t)item) {
    case 0: _q_app_absmsg_btn_cb(nullptr, nullptr); break;
    case 1: ask(str(kStrTitle), kStrOffAsk, _q_app_absmsg_clear); break;
    case 2: _q_app_absmsg_edit_win(); break;
    case 3: ask(const_cast<char*>(numbered_title(_cur_index + 1)), kStrRemoveAsk, _q_app_absmsg_remove); break;
    default: break;
  }
}

int _q_app_absmsg_window_cb(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0) return 0;
  switch (Fl::event_key()) {
    case Q_KEY_MENU: {
      g_menu[0] = str(kStrSelect);
      g_menu[1] = str(kStrOff);
      g_menu[2] = str(kStrEdit);
      g_menu[3] = str(kStrRemove);
      // Edit and Remove are the last two entries, so a count of 2 hides them. With a KP PBX row 14
      // gives 2 and row 15 gives 4. The menu callback depends on this order of entries.
      const int n = is_kp() && _cur_index >= kOwnFrom ? 4 : 2;
      q_dialog_menu(n, g_menu, _q_app_absmsg_menu_cb, kPriority, 0);
      return 1;
    }
    case Q_KEY_ESCAPE: leave(); return 1;
    default: return 0;
  }
}

void _q_app_focus_in_cb(Fl_Widget*, int event, void* index) {
  if (event == FL_FOCUS) _cur_index = (int)(intptr_t)index;
}
}  // namespace

Fl_Window* app_absmsg_window(void* from) {
  _QApp* app = q_app_get_handle();
  if (!app->program_msg) q_assert_text("app->program_msg");
  if (!app->phone_setup) q_assert_text("app->phone_setup");
  if (!app->program_msg || !app->phone_setup) return nullptr;
  where_from = (int)(intptr_t)from;
  copy_names(app);
  uint32_t in_force;
  {
    QAppCmLocked lock(app);
    in_force = app->phone_setup->prog_msg;
  }
  // The message in force wins over the remembered row: prog_msg 5 gives row 4. Otherwise the old
  // row is kept, and the -1 left by switching off becomes 0.
  if (in_force >= 1 && in_force <= (uint32_t)Q_APP_ABSMSG_COUNT) _cur_index = (int)in_force - 1;
  else if (_cur_index < 0) _cur_index = 0;
  // FLTK adds a new widget to the current group; clearing it keeps the window from becoming a
  // child of a group still open.
  Fl_Group::current(nullptr);
  auto* w = new AbsMsgWindow(_etitle_str, 1);
  w->title()->use_icon_time_label(8, 0);
  g_title = w->title();
  g_scroll = w->scroll();
  const bool kp = is_kp();
  for (int i = 0; i < Q_APP_ABSMSG_COUNT; ++i) {
    auto* b = new Zn_Check_Button(4, 49 + 39 * i, 293, 31, _abs_msg_btn_str[i]);
    b->type(ZN_RADIO_BUTTON);
    b->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    b->callback(_q_app_absmsg_btn_cb, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    b->add_event_callback(_q_app_focus_in_cb, (void*)(intptr_t)i);
    if (kp && i >= kOwnFrom) {
      b->box((Fl_Boxtype)2);
      // Set before the title update further down, which paints the row in force over this colour.
      b->color(kOwnColour);
    }
    _abs_msg_btn[i] = b;
  }
  g_scroll->end();
  w->end();
  w->add_window_callback(_q_app_absmsg_window_cb, nullptr);
  w->menu_ind_enable(1, 7);
  g_window = w;
  _q_app_absmsg_change_title(nullptr, nullptr);
  g_scroll->callback(_q_app_absmsg_change_title, nullptr);
  // With no message in force the title update picks no default row, so it is set here for that
  // case.
  g_scroll->default_focus_child(_cur_index);
  w->focus_row = _cur_index;
  return w;
}

Fl_Widget* q_app_absmsg_button(int i) { return g_window && i >= 0 && i < Q_APP_ABSMSG_COUNT ? _abs_msg_btn[i] : nullptr; }
const char* q_app_absmsg_title() { return _etitle_str; }
int q_app_absmsg_focused() { return _cur_index; }
