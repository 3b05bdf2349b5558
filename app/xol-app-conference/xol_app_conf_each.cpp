// The conference group call window (see xol_app_conference.h): a stored
// group's four numbers with tick boxes; the send key calls the ticked ones.
// Nothing here changes the store.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cstring>

#include "app/xol-app-conference/xol_app_conference.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {
// Lets the user tick members of a stored group and start a call to them. q_app_conf_each_window
// loads the group into the fields and tick boxes, which then hold the working state; edits stay on
// the screen. The enter and escape keys in a field are noted at once and handled later by
// field_done, while the send key checks the ticked rows and hands them to q_app_conf_post_set.
constexpr int kStrTitle = 6, kStrCalling = 149, kStrMember1 = 132, kStrHint = 140, kStrAllEmpty = 42,
              kStrNoneTicked = 43, kStrOwn = 137, kStrTwice = 44;
constexpr int kRows = Q_CONF_MEMBER_MAX;

Fl_Window* g_window = nullptr;
Zn_Text* g_field[kRows] = {};
Zn_Check_Button* g_tick[kRows] = {};
char g_title[64], g_labels[kRows][64], g_hint[128];
// The key and row are kept because field_done runs later, when FLTK's current event may be another
// one.
int g_key = 0, g_row = 0;

void window_gone(Fl_Window* w) {
  // Ignores an older window, because a new one may already have filled these arrays.
  if (w != g_window) return;
  g_window = nullptr;
  for (auto& f : g_field) f = nullptr;
  for (auto& t : g_tick) t = nullptr;
}

const char* text_of(int i) { return g_field[i] ? g_field[i]->get_text() : ""; }
bool ticked(int i) { return g_tick[i] && g_tick[i]->value(); }

// The false result lets the checks show a notice and leave in one statement.
bool refuse(int id) {
  pbook_error_notice(id, nullptr, DIALOG_ICON_ALERT);
  return false;
}

bool _q_app_conf_main_sel_btn_cb() {
  bool any = false, ticked_number = false;
  for (int i = 0; i < kRows; ++i) {
    // The two flags tell an empty screen from numbers that are present but not ticked, since each
    // has its own message.
    if (text_of(i)[0]) any = true;
    if (ticked(i) && text_of(i)[0]) ticked_number = true;
  }
  if (!any) return refuse(kStrAllEmpty);
  if (!ticked_number) return refuse(kStrNoneTicked);
  char own[32];
  // An empty own number is passed over; it would otherwise match a ticked row with no text.
  if (q_app_own_number(own, sizeof own) && own[0])
    for (int i = 0; i < kRows; ++i)
      if (ticked(i) && std::strcmp(text_of(i), own) == 0) return refuse(kStrOwn);
  char n[kRows][Q_CONF_NUMBER_SIZE];
  const char* ptr[kRows];
  for (int i = 0; i < kRows; ++i) {
    // An unticked row becomes an empty string but keeps its place, so four pointers are passed
    // whatever was ticked.
    pbook_copy(n[i], sizeof n[i], ticked(i) ? text_of(i) : "");
    ptr[i] = n[i];
  }
  // Working on the copies lets an unticked double pass. With 201 in rows 1 and 2 and only row 1
  // ticked, the second copy is empty and the call goes ahead; with both ticked it is refused.
  for (int i = 0; i < kRows; ++i)
    for (int j = i + 1; j < kRows; ++j)
      if (n[i][0] && std::strcmp(n[i], n[j]) == 0) return refuse(kStrTwice);
  if (auto* w = dynamic_cast<Zn_App_Window*>(g_window)) {
    // Reached only after every check has passed, so a refused call keeps the group title.
    pbook_copy(g_title, sizeof g_title, _q_strs_get(kStrCalling));
    if (w->title()) w->title()->redraw();
  }
  q_app_conf_post_set(ptr);
  return true;
}

void field_done(void*) {
  // The window may have closed between the key press and this deferred call.
  if (!g_window) return;
  const int i = g_row;
  if (g_key == (int)Q_KEY_ESCAPE) {
    wm_restore_window();
    return;
  }
  if (g_key != (int)Q_KEY_ENTER) return;
  // An empty row cannot be ticked or cleared with the enter key.
  if (!text_of(i)[0]) {
    refuse(kStrAllEmpty);
    return;
  }
  if (!g_tick[i]) return;
  if (ticked(i)) {
    g_tick[i]->value(0);
  } else {
    // Ticking moves on to the next row so that repeated enter keys run down the list. Clearing a
    // tick stays where it is, as does ticking the last row.
    g_tick[i]->value(1);
    if (i + 1 < kRows && g_field[i + 1]) g_field[i + 1]->take_focus();
  }
}

void _q_app_conf_main_text_cb(Fl_Widget*, void* row) {
  g_key = Fl::event_key();
  g_row = (int)(intptr_t)row;
  // Deferred because escape closes the window, and with it the field whose callback is still
  // running.
  if (g_key == (int)Q_KEY_ENTER || g_key == (int)Q_KEY_ESCAPE) pbook_defer(field_done, nullptr);
}

int _q_app_conf_each_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_SEND: _q_app_conf_main_sel_btn_cb(); return 1;
    case Q_KEY_VOL_UP:
    case Q_KEY_VOL_DOWN: return 1;
    case Q_KEY_CALL_END: q_app_conf_to_idle(); return 1;
    default: return 0;
  }
}
}  // namespace

Fl_Window* q_app_conf_each_window(void* arg) {
  // The group's index travels as the value of the pointer itself, so a null pointer means group 0.
  const int index = (int)(intptr_t)arg;
  const QConfGroupData* g = QConfGroupDb::GetInstance()->GetAt(index);
  // An index without a group builds nothing and leaves the window state as it was.
  if (!g) return nullptr;
  pbook_copy(g_title, sizeof g_title, _q_strs_get(kStrTitle));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Window>(g_title, 0);
  w->gone = window_gone;
  g_window = w;
  if (w->title()) w->title()->use_icon_time_label(5, 1);
  for (int i = 0; i < kRows; ++i) {
    const int y = 49 + 32 * i;
    pbook_copy(g_labels[i], sizeof g_labels[i], _q_strs_get(kStrMember1 + i));
    auto* l = new Zn_Box_Base(9, y, 110, 28, g_labels[i]);
    l->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    auto* tick = new Zn_Check_Button(80, y, 37, 28);
    tick->style(2);
    tick->align((Fl_Align)(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE));
    tick->clear_visible_focus();
    // Rows with a stored number start ticked, so the send key alone calls the whole group.
    tick->value(g->GetNumber(i)[0] ? 1 : 0);
    g_tick[i] = tick;
    auto* t = q_app_conf_number_field(112, y, 188, 28);
    t->set_style(ZN_TEXT_STYLE_SCROLL);
    t->callback(_q_app_conf_main_text_cb, (void*)(intptr_t)i);
    if (g->GetNumber(i)[0]) t->set_text(g->GetNumber(i));
    g_field[i] = t;
  }
  pbook_copy(g_hint, sizeof g_hint, _q_strs_get(kStrHint));
  q_app_conf_line_and_hint(194, g_hint);
  w->add_window_callback(_q_app_conf_each_key_cb, nullptr);
  w->end();
  return w;
}

// Gives null when the window is closed or the row is out of range.
Zn_Text* q_app_conf_each_field(int i) { return g_window && i >= 0 && i < kRows ? g_field[i] : nullptr; }
Zn_Check_Button* q_app_conf_each_tick(int i) { return g_window && i >= 0 && i < kRows ? g_tick[i] : nullptr; }
