// The conference group entry windows (see xol_app_conference.h): the
// registration window (name and four numbers; a new group or a stored one
// edited) and the new group window (four numbers first, the name in a
// dialog). Both can call the numbers on the screen at once.
#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cstring>

#include "app/xol-app-conference/xol_app_conference.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-message/xol_app_message.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {
// Collects a group's name and numbers, checks them, and stores the group, calls it, or does both.
// Both windows use the same field array and title buffer, which make_window resets, so one of them
// is current at a time. The registration window stores through save_group. The new group window
// asks for the name after the numbers: new_key_done opens the dialog, name_done checks again and
// asks whether to call, and grp_name_save_cb stores the group and acts on the answer. Keys in the
// fields are noted in g_key and handled through pbook_defer.
constexpr int kStrRegTitle = 125, kStrNewTitle = 136, kStrName = 128, kStrMember1 = 132, kStrRegHint = 139,
              kStrNewHint = 141, kStrNoName = 150, kStrNameUsed = 114, kStrAllEmpty = 42, kStrTwice = 44,
              kStrOwn = 137, kStrFull = 37, kStrDone = 30, kStrCallNow = 138;
constexpr int kMembers = Q_CONF_MEMBER_MAX;

Fl_Window* g_window = nullptr;
Zn_Text* g_field[1 + kMembers] = {};   // 0 the name (registration window), 1..4 the numbers
int g_index = -1;                      // the group edited, -1 a new one
char g_title[64], g_hint[128], g_labels[1 + kMembers][64];
int g_key = 0;

// The new group window's name dialog and the group it is about to store.
Zn_App_Dialog_Input* g_name_dialog = nullptr;
// Holds the name after its dialog is gone, because the confirmation that follows still needs it.
char g_name[Q_CONF_NAME_SIZE];

void window_gone(Fl_Window* w) {
  if (w != g_window) return;
  g_window = nullptr;
  for (auto& f : g_field) f = nullptr;
  // The dialog belongs to the window and closes with it; name_gone clears the pointer.
  if (g_name_dialog) g_name_dialog->destroy();
}

QConfGroupDb* db() { return QConfGroupDb::GetInstance(); }

// The four numbers on the screen.
struct Numbers {
  char n[kMembers][Q_CONF_NUMBER_SIZE];
  const char* ptr[kMembers];
};
Numbers numbers() {
  Numbers out{};
  for (int i = 0; i < kMembers; ++i) {
    pbook_copy(out.n[i], sizeof out.n[i], g_field[1 + i] ? g_field[1 + i]->get_text() : "");
    out.ptr[i] = out.n[i];
  }
  return out;
}

bool refuse(int id) {
  pbook_error_notice(id, nullptr, DIALOG_ICON_ALERT);
  return false;
}

// Except is the index of the group being edited, so that it may keep its own name; -1 excludes
// none and every stored name counts. Names are compared exactly, with upper and lower case
// distinct.
bool name_ok(const char* name, int except) {
  if (!name[0]) return refuse(kStrNoName);
  for (int i = 0; i < db()->GetCount(); ++i) {
    if (i == except) continue;
    const QConfGroupData* g = db()->GetAt(i);
    if (g && std::strcmp(g->GetName(), name) == 0) return refuse(kStrNameUsed);
  }
  return true;
}

bool all_empty(const Numbers& n) {
  for (const auto& s : n.n)
    if (s[0]) return false;
  return true;
}

bool twice(const Numbers& n) {
  for (int i = 0; i < kMembers; ++i)
    for (int j = i + 1; j < kMembers; ++j)
      if (n.n[i][0] && std::strcmp(n.n[i], n.n[j]) == 0) return true;
  return false;
}

bool own(const Numbers& n) {
  char mine[32];
  // a telephone without a number of its own refuses nothing (an empty
  // field would otherwise match it)
  if (!q_app_own_number(mine, sizeof mine) || !mine[0]) return false;
  for (const auto& s : n.n)
    if (std::strcmp(s, mine) == 0) return true;
  return false;
}

// The telephone's own number is not part of this check; callers that need it use own separately.
bool numbers_ok(const Numbers& n) {
  if (all_empty(n)) return refuse(kStrAllEmpty);
  if (twice(n)) return refuse(kStrTwice);
  return true;
}

_QConfGroup group_of(const char* name, const Numbers& n) {
  // Starts zeroed, so fields not copied here, such as each member's status, are stored as 0.
  _QConfGroup g{};
  pbook_copy(g.name, sizeof g.name, name);
  for (int i = 0; i < kMembers; ++i) pbook_copy(g.member[i].number, sizeof g.member[i].number, n.n[i]);
  return g;
}

void back_cb(Fl_Widget*, void*) { wm_restore_window(); }

Zn_Box_Base* label(int x, int y, int w, int h, char* text) {
  auto* l = new Zn_Box_Base(x, y, w, h, text);
  l->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  return l;
}

Zn_Text* number_field(int x, int y, int w, int h) { return q_app_conf_number_field(x, y, w, h); }

void line_and_hint(int line_y, int hint_id) {
  pbook_copy(g_hint, sizeof g_hint, _q_strs_get(hint_id));
  q_app_conf_line_and_hint(line_y, g_hint);
}

Zn_Pbook_Window<Zn_App_Window>* make_window(int title_id) {
  pbook_copy(g_title, sizeof g_title, _q_strs_get(title_id));
  Fl_Group::current(nullptr);
  // The constructor makes the window the current group, so widgets created from here until its
  // end() call become its children.
  auto* w = new Zn_Pbook_Window<Zn_App_Window>(g_title, 0);
  w->gone = window_gone;
  if (w->title()) w->title()->use_icon_time_label(5, 0);
  // Clears the whole array, since the new group window has no name field and slot 0 would
  // otherwise keep a pointer from the other window.
  for (auto& f : g_field) f = nullptr;
  g_window = w;
  return w;
}

// ---- the registration window ----

bool save_group(int index) {
  // The field is copied first, then checked, then stored, so a refusal leaves the store untouched.
  // The name is tested before the numbers, and the first problem found is the only one shown.
  char name[Q_CONF_NAME_SIZE];
  pbook_copy(name, sizeof name, g_field[0] ? g_field[0]->get_text() : "");
  const Numbers n = numbers();
  if (!name_ok(name, index) || !numbers_ok(n)) return false;
  if (own(n)) return refuse(kStrOwn);
  const _QConfGroup g = group_of(name, n);
  // Index -1 adds a group; 0 or more overwrites the one at that place.
  if (index >= 0) db()->Update(index, &g);
  else db()->Add(&g);
  return true;
}

void reg_key_done(void*) {
  // The window may have gone between the key press and this call.
  if (!g_window) return;
  if (g_key == (int)Q_KEY_ESCAPE) {
    wm_restore_window();
  } else if (g_key == (int)Q_KEY_ENTER) {
    // The window goes back only through back_cb of the notice; after a refusal it stays open with
    // its fields as typed.
    if (save_group(g_index)) pbook_info_notice(kStrDone, back_cb);
  }
}

void reg_field_cb(Fl_Widget*, void*) {
  g_key = Fl::event_key();
  // The work may close the window that owns this field, so it is put off until the callback has
  // returned.
  if (g_key == (int)Q_KEY_ESCAPE || g_key == (int)Q_KEY_ENTER) pbook_defer(reg_key_done, nullptr);
}

int reg_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_SEND:
      // The send key stores the group before it calls, and a group that is refused is not called
      // either.
      if (save_group(g_index)) {
        // a new group saved: the next send changes that group
        if (g_index < 0) g_index = db()->GetCount() - 1;
        q_app_conf_post_set(numbers().ptr);
      }
      return 1;
    case Q_KEY_VOL_UP:
    case Q_KEY_VOL_DOWN: return 1;
    case Q_KEY_CALL_END: q_app_conf_to_idle(); return 1;
    default: return 0;
  }
}

// ---- the new group window ----

bool process_conference() {
  const Numbers n = numbers();
  if (all_empty(n)) return refuse(kStrAllEmpty);
  if (own(n)) return refuse(kStrOwn);
  if (twice(n)) return refuse(kStrTwice);
  q_app_conf_post_set(n.ptr);
  return true;
}

void grp_name_save_cb(Fl_Widget*, void* choice) {
  const Numbers n = numbers();
  const _QConfGroup g = group_of(g_name, n);
  // The group is stored before the answer is looked at; choice 0 then calls it as well, any other
  // choice shows the notice and returns.
  db()->Add(&g);
  if ((intptr_t)choice == 0) process_conference();
  else pbook_info_notice(kStrDone, back_cb);
}

void name_gone(Fl_Widget* w) {
  // A dialog that has already been replaced must not clear the pointer to its successor.
  if (w == g_name_dialog) g_name_dialog = nullptr;
}

void name_done(void* dialog) {
  // The argument is only compared, not used: if the dialog was destroyed or replaced in the
  // meantime, this call is out of date and does nothing.
  if (dialog != g_name_dialog || !g_name_dialog) return;
  // The dialog closes for escape as well as enter, and before any notice or question is opened.
  g_name_dialog->destroy();
  if (g_key != (int)Q_KEY_ENTER || !g_window) return;
  const Numbers n = numbers();
  // Checked again because time has passed since new_key_done; the name is tested here for the
  // first time, with -1 as the group is not stored yet.
  if (!name_ok(g_name, -1) || !numbers_ok(n)) return;
  if (own(n)) {
    refuse(kStrOwn);
    return;
  }
  q_app_mesg_confirm(8, kStrCallNow, grp_name_save_cb);
}

void name_cb(Fl_Widget* w, void*) {
  g_key = Fl::event_key();
  if (g_key != (int)Q_KEY_ENTER && g_key != (int)Q_KEY_ESCAPE) return;
  // The text has to be copied now, because name_done destroys the dialog and its field before
  // using the name.
  pbook_copy(g_name, sizeof g_name, static_cast<Zn_Text*>(w)->get_text());
  pbook_defer(name_done, g_name_dialog);
}

void new_key_done(void*) {
  if (!g_window) return;
  if (g_key == (int)Q_KEY_ESCAPE) {
    wm_restore_window();
    return;
  }
  if (g_key != (int)Q_KEY_ENTER) return;
  // A full store and bad numbers are reported before the name is asked for, so the user does not
  // type one for nothing.
  if (db()->GetCount() >= Q_CONF_GROUP_MAX) {
    refuse(kStrFull);
    return;
  }
  if (!numbers_ok(numbers())) return;
  if (g_name_dialog) g_name_dialog->destroy();
  // One byte less than the array leaves room for the NUL.
  g_name_dialog = q_app_pbook_popup_input(pbook_str(kStrName), nullptr, name_cb, -1, Q_CONF_NAME_SIZE - 1, nullptr);
  // Without this callback the pointer would outlive the dialog, and the next destroy would use a
  // dead object.
  if (g_name_dialog) g_name_dialog->dialog_destructor_callback(name_gone);
}

void new_field_cb(Fl_Widget*, void*) {
  g_key = Fl::event_key();
  if (g_key == (int)Q_KEY_ESCAPE || g_key == (int)Q_KEY_ENTER) pbook_defer(new_key_done, nullptr);
}

int new_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_SEND: process_conference(); return 1;
    case Q_KEY_VOL_UP:
    case Q_KEY_VOL_DOWN: return 1;
    case Q_KEY_CALL_END: q_app_conf_to_idle(); return 1;
    default: return 0;
  }
}
}  // namespace

Fl_Window* q_app_conf_register_window(void* arg) {
  // The index is the pointer's own value: -1 for a new group, 0 for the first stored one.
  g_index = (int)(intptr_t)arg;
  if (g_index >= db()->GetCount()) {
    q_assert_text("index < db->GetCount()");
    // An index past the end opens an empty form for a new group instead of failing.
    g_index = -1;
  }
  auto* w = make_window(kStrRegTitle);
  // The member labels rely on four consecutive text numbers, 132 to 135.
  const int ids[1 + kMembers] = {kStrName, kStrMember1, kStrMember1 + 1, kStrMember1 + 2, kStrMember1 + 3};
  for (int i = 0; i <= kMembers; ++i) {
    pbook_copy(g_labels[i], sizeof g_labels[i], _q_strs_get(ids[i]));
    label(9, 45 + 30 * i, 110, 27, g_labels[i]);
  }
  auto* name = new Zn_Text(111, 47, 210, 27);
  name->set_maxbytes(Q_CONF_NAME_SIZE - 1);
  name->set_mode_window_enable(1);
  name->set_font(10);
  name->color(60);
  name->callback(reg_field_cb, nullptr);
  g_field[0] = name;
  for (int i = 0; i < kMembers; ++i) {
    // The labels count the name as row 0, so the first number's label is at 75 beside its field at
    // 74. The last field ends at 191, just above the line at 195.
    g_field[1 + i] = number_field(101, 74 + 30 * i, 210, 27);
    g_field[1 + i]->callback(reg_field_cb, nullptr);
  }
  line_and_hint(195, kStrRegHint);
  w->add_window_callback(reg_key_cb, nullptr);
  w->end();
  // The form is filled after the window is complete; if the group cannot be found, the fields just
  // stay empty.
  if (g_index >= 0) {
    const QConfGroupData* g = db()->GetAt(g_index);
    if (g) {
      if (g->GetName()[0]) name->set_text(g->GetName());
      for (int i = 0; i < kMembers; ++i)
        if (g->GetNumber(i)[0]) g_field[1 + i]->set_text(g->GetNumber(i));
    }
  }
  return w;
}

Fl_Window* q_app_conf_new_window(void*) {
  auto* w = make_window(kStrNewTitle);
  // The numbers take slots 1 to 4 as in the other window, so numbers() reads both alike; slot 0
  // stays null.
  for (int i = 0; i < kMembers; ++i) {
    pbook_copy(g_labels[1 + i], sizeof g_labels[1 + i], _q_strs_get(kStrMember1 + i));
    label(9, 49 + 32 * i, 110, 28, g_labels[1 + i]);
    g_field[1 + i] = number_field(101, 49 + 32 * i, 210, 28);
    g_field[1 + i]->set_style(ZN_TEXT_STYLE_SCROLL);
    g_field[1 + i]->callback(new_field_cb, nullptr);
  }
  line_and_hint(194, kStrNewHint);
  w->add_window_callback(new_key_cb, nullptr);
  w->end();
  return w;
}

// Call it between a window's creation and its end(), because the field joins the current group.
// The byte limit leaves room for the NUL in the fixed number arrays that its text is copied to.
Zn_Text* q_app_conf_number_field(int x, int y, int w, int h) {
  auto* t = new Zn_Text(x, y, w, h);
  t->set_maxbytes(Q_CONF_NUMBER_SIZE - 1);
  t->set_mode(ZN_MODE_NUMBER);
  t->set_mode_window_enable(0);
  t->telephone_input(1);
  t->set_font(10);
  t->color(60);
  return t;
}

// The caller keeps the hint text alive as long as the window; the callers here pass file-level
// buffers. Only the line's height varies, the hint stays at 207.
void q_app_conf_line_and_hint(int line_y, char* hint_text) {
  auto* line = new Zn_Box_Base(0, line_y, 320, 1);
  line->box(FL_FLAT_BOX);
  line->color(0);
  auto* hint = new Zn_Box_Base(5, 207, 310, 18, hint_text);
  hint->align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
}

// Slot 0 is the name, so for the new group window it gives null.
Zn_Text* q_app_conf_entry_field(int i) { return g_window && i >= 0 && i <= kMembers ? g_field[i] : nullptr; }
