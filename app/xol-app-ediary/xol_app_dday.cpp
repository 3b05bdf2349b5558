// The e-diary's D-day windows (class 1 of the alarm store, slots 2..11): the
// D-day menu, the list, the view with the days, hours and minutes to go or
// gone, the entry window, the date calculation dialog, the ring pop-up and
// the result pop-ups. The arithmetic and the store changes are the D-day
// engine's.
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-ediary/xol_app_ediary_ui.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "gui/gui-widget/varesco/src/zn_time_text.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// The D-days occupy kDdays consecutive slots from kFirst; kName leaves room for the terminator
// after the longest label.
constexpr int kDdays = 10, kFirst = ZN_ALARM_DDAY_FIRST, kName = Q_DDAY_LABEL_MAX + 1;
// The order is that of the rows of kTexts in _q_app_dday_result, so a new code needs its row at
// the same place.
enum Result { kBadDate, kEmpty, kFull, kNone, kStored, kDeleted, kNotDeleted, kChanged };

char g_menu_items[3][40];
char* g_alarm_choices[3];
char* g_directions[2];
char* g_list_menu[5];
char* g_view_menu[2];

// Number of stored D-days as shown in the titles and the menu. It is a copy, so it is counted
// again after each add, change or delete.
int _dday_inc = 0;
char _dday_data[kDdays][kName];
// Slot number of each list row. Rows are dense while slots may have gaps: with only slots 2 and 5
// in use, rows 0 and 1 map to 2 and 5.
int _dday_index[kDdays];
int g_listed = 0;
// The selected row, not a slot; it goes through _dday_index before it reaches the store, and is
// valid only while below g_listed.
int _dday_num = 0;
// Decides what confirming the entry window does: 0 adds a new record, 1 changes the selected one.
// It is set before the window is opened.
int _flag_adjust = 0;
// The message shown after a successful confirm, kStored or kChanged; it is set together with
// _flag_adjust.
int _flag_input = kStored;
// Where a single delete was asked for, 1 the list and 2 the view. del_one_cb uses it to decide
// which windows to close.
int del_src = 0;
int g_counted = 0;
int g_registered = 0;

// the entry window's kept values
char g_in_date[16];
// With g_in_date and g_in_alarm this carries the starting values from open_input to input_factory,
// which receives no argument of its own.
char g_in_name[kName];
int g_in_alarm = 0;
Fl_Window* g_entry = nullptr;
Zn_Text_Time* g_date_f = nullptr;
Zn_Text_Time* g_time_f = nullptr;
Zn_Text* g_name_f = nullptr;
Zn_Choice* g_alarm_f = nullptr;

Zn_App_Dialog_Msg* g_calc = nullptr;
Zn_Text_Time* g_calc_date = nullptr;
Zn_Text* g_calc_days = nullptr;
Zn_Choice* g_calc_dir = nullptr;
// While set, the next digit typed in the days field replaces the number there instead of extending
// it.
int g_first_digit = 1;

char g_list_title[40];
char g_view_title[40];
char g_view_text[100];

// Forgets the windows and fields, and lets the counting and the alarm registration happen again
// after a reset.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_entry = nullptr;
                             g_date_f = g_time_f = nullptr;
                             g_name_f = nullptr;
                             g_alarm_f = nullptr;
                             g_calc = nullptr;
                             g_counted = 0;
                             g_registered = 0;
                           }),
                           true);

int _q_app_dday_total_count() {
  int n = 0;
  for (int s = kFirst; s < kFirst + kDdays; ++s)
    if (znAlarmIsEmptyIndex(s) != 1) ++n;
  return n;
}

// Rebuilds the rows from the store in slot order, packing the used slots together. A record that
// cannot be read ends the list with the rows collected so far.
void fill_list() {
  g_listed = 0;
  for (int s = kFirst; s < kFirst + kDdays; ++s) {
    if (znAlarmIsEmptyIndex(s) == 1) continue;
    tagALARMINFO r{};
    if (znAlarmGet_Entry(s, ZN_ALARM_CLASS_DDAY, &r) != 0) {
      q_assert_text("_q_app_dday_get_info");
      break;
    }
    std::snprintf(_dday_data[g_listed], kName, "%s", r.label);
    _dday_index[g_listed++] = s;
  }
  // Keeps the selection on an existing row: if row 2 of three was deleted, g_listed is 2 and the
  // selection moves to row 1. An empty list gives 0.
  if (_dday_num >= g_listed) _dday_num = g_listed ? g_listed - 1 : 0;
}

// Date and time as the twelve characters of the fields, in the language's
// order of the date.
void date_text(const tagALARMTIME& t, char* out, size_t size) {
  char d[12];
  ediary_date_digits(t.year, t.month, t.day, d, sizeof d);
  // The time follows the date's digits as two digits each, so 9:05 is written "0905". The readers
  // in this module expect it at offset 8.
  std::snprintf(out, size, "%s%02d%02d", d, t.hour, t.minute);
}

// Passed with the stored and changed messages only; it takes the user out of the entry window.
void result_back(Fl_Widget*, void*) { wm_restore_window(); }

void open_input(const char* date, const char* name, int alarm, int from_menu);

Fl_Window* input_factory(void*);

void new_entry() {
  char d[16];
  date_text(ediary_now(), d, sizeof d);
  open_input(d, "", 0, 1);
}

void calcul_key_destroy(void*) {
  if (g_calc) g_calc->destroy();
}

// Turns the dialog's date, day count and direction into a target date and opens the entry window
// with it. On an empty count or a date the engine refuses, only a message appears and the dialog
// stays open for correction.
void _q_app_dday_calcul_confirm(void*) {
  if (!g_calc || !g_calc_days || !g_calc_date) return;
  const char* days = g_calc_days->get_text() ? g_calc_days->get_text() : "";
  if (!days[0]) {
    _q_app_dday_result(kEmpty);
    return;
  }
  const char* dt = g_calc_date->get_time();
  tagALARMTIME base{};
  ediary_date_parse(dt, &base.year, &base.month, &base.day);
  char hm[5] = {};
  // Characters 8 to 11 are the time: "0905" splits into "09" and "05", giving 9 and 5. If the text
  // is shorter, the zeroed buffer makes both 0.
  if (std::strlen(dt) >= 12) std::memcpy(hm, dt + 8, 4);
  char hh[3] = {hm[0], hm[1], 0}, mm[3] = {hm[2], hm[3], 0};
  base.hour = std::atoi(hh);
  base.minute = std::atoi(mm);
  tagALARMTIME out{};
  // The position in g_directions, whose order therefore has to agree with what the engine takes as
  // its direction argument.
  const int forward = g_calc_dir ? g_calc_dir->get_item_focus() : 0;
  if (q_app_lib_dday_date_cal(std::atoi(days), forward, base, &out) != 0) {
    _q_app_dday_result(kBadDate);
    return;
  }
  // All values were read from the fields before this point; from here on only the local result is
  // used.
  g_calc->destroy();
  char d[16];
  date_text(out, d, sizeof d);
  open_input(d, "", 0, 1);
}

// Shared by the three fields of the dialog. A return of 1 means the key was dealt with here, 0
// leaves it to the field.
int calcul_tap(Fl_Widget* w, int key) {
  if (key == (int)Q_KEY_ENTER || key == (int)Q_KEY_ESCAPE) {
    // Set again so that, after a refused confirm, the next digit starts a new number.
    g_first_digit = 1;
    // Confirm and cancel can destroy the dialog that owns the field now handling the key, so they
    // are handed to ediary_defer instead of being called here.
    ediary_defer(key == (int)Q_KEY_ENTER ? _q_app_dday_calcul_confirm : calcul_key_destroy, nullptr);
    return 1;
  }
  // Only the old number is removed; the 0 returned below leaves the digit to the field.
  if (w == g_calc_days && key >= '0' && key <= '9' && g_first_digit) {
    g_first_digit = 0;
    g_calc_days->clear_text();
  }
  return 0;
}

void calc_destroyed(Fl_Widget* w) {
  if (w != g_calc) return;
  // The fields belong to the dialog, so their pointers are dropped along with it. The functions
  // above test them before use.
  g_calc = nullptr;
  g_calc_date = nullptr;
  g_calc_days = nullptr;
  g_calc_dir = nullptr;
}

void _q_app_dday_calcul() {
  // Checked before the dialog is built, so the user does not work out a date that could not be
  // stored.
  if (_q_app_dday_total_count() >= kDdays) {
    _q_app_dday_result(kFull);
    return;
  }
  // The widgets created from here to d->end() become children of the dialog, as FLTK adds new
  // widgets to the open group.
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_TALL, ediary_str(268), nullptr);
  g_calc_date = new Ediary_Keyed<Zn_Text_Time>(calcul_tap, 44, 51, 186, 31);
  g_calc_date->set_style(ZN_TIME_STYLE_DATE_TIME);
  g_calc_date->set_font(8);
  char now[16];
  date_text(ediary_now(), now, sizeof now);
  g_calc_date->set_time(now);
  auto* l1 = new Zn_Box_Base(44, 92, 150, 16, ediary_str(269));
  l1->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  g_calc_days = new Ediary_Keyed<Zn_Text>(calcul_tap, 44, 112, 50, 31);
  g_calc_days->set_maxbytes(4);
  g_calc_days->set_mode(ZN_MODE_NUMBER);
  g_calc_days->set_mode_window_enable(0);
  g_calc_days->set_style(ZN_TEXT_STYLE_RIGHT);
  new Zn_Box_Base(99, 119, 55, 16, ediary_str(272));
  g_calc_dir = new Ediary_Keyed<Zn_Choice>(calcul_tap, 162, 112, 105, 31);
  g_calc_dir->add(g_directions, nullptr, nullptr, 2);
  d->dialog_destructor_callback(calc_destroyed);
  g_calc = d;
  g_first_digit = 1;
  d->end();
  d->show();
  g_calc_date->take_focus();
}

// Common entry for the main menu and the list menu: 1 opens an empty entry window, other values
// the date calculation. Both ways lead to an add, hence the flags and the check for a free slot.
void new_or_calc(int which) {
  _flag_input = kStored;
  if (_q_app_dday_total_count() >= kDdays) {
    _q_app_dday_result(kFull);
    return;
  }
  _flag_adjust = 0;
  if (which == 1) new_entry();
  else _q_app_dday_calcul();
}

void _q_app_dday_cb(Fl_Widget*, void* position) {
  switch ((int)(intptr_t)position) {
    case 0: {
      Fl_Window* w = wm_add_app_force(_q_app_dday_refer, nullptr);
      // _q_app_dday_refer returns null when nothing is stored, after showing its own message, so
      // there may be no window to open.
      if (w) ediary_open(w, nullptr);
      break;
    }
    case 1: new_or_calc(1); break;
    case 2: new_or_calc(2); break;
    default: break;
  }
}

// Opens the entry window on the selected record. The two flags make the later confirm overwrite
// that record and report a change.
void _q_app_dday_adjust() {
  if (_dday_num >= g_listed) return;
  _flag_adjust = 1;
  _flag_input = kChanged;
  tagALARMINFO r{};
  if (znAlarmGet_Entry(_dday_index[_dday_num], ZN_ALARM_CLASS_DDAY, &r) != 0) {
    q_assert_text("znAlarmGet_Entry");
    return;
  }
  char d[16];
  date_text(r.time, d, sizeof d);
  // The store's date_mode -1 is the third alarm choice, 2; _q_app_dday_input_confirm maps it back.
  open_input(d, r.label, r.date_mode == -1 ? 2 : r.date_mode, 0);
}

void del_one_cb(Fl_Widget*, void* choice) {
  // Choice 0 is the confirmation; other choices leave the store untouched.
  if ((intptr_t)choice != 0) {
    _q_app_dday_result(kNotDeleted);
    return;
  }
  // The row is translated to its slot here, before fill_list renumbers the rows.
  if (_dday_num < g_listed && q_app_lib_dday_one_del(_dday_index[_dday_num]) != 0) q_assert_text("nResult != Q_ERROR");
  fill_list();
  _dday_inc = _q_app_dday_total_count();
  // The list window shows the old rows, so it is closed and, if D-days remain, built anew.
  if (del_src == 1) {
    wm_restore_window();
    if (_dday_inc > 0) {
      Fl_Window* w = wm_add_app_force(_q_app_dday_refer, nullptr);
      if (w) ediary_open(w, nullptr);
    }
  } else if (_dday_inc == 0) {
    // Deleted from the view with nothing left: both the view and the list under it are closed, and
    // the menu is reopened so that its count is right.
    wm_restore_window();
    wm_restore_window();
    Fl_Window* w = wm_add_app_force(qapp_dday_plus, nullptr);
    if (w) ediary_open(w, app_ediary_window);
  } else {
    wm_restore_window();
  }
  // Shown last, after the window changes, so that the message comes up over the window the user
  // ends on.
  _q_app_dday_result(kDeleted);
}

void del_all_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) {
    _q_app_dday_result(kNotDeleted);
    return;
  }
  if (q_app_lib_dday_all_del() != 0) q_assert_text("nResult != Q_ERROR");
  _dday_inc = _q_app_dday_total_count();
  fill_list();
  wm_restore_window();
  _q_app_dday_result(kDeleted);
}

void ask(int text, void (*cb)(Fl_Widget*, void*)) {
  q_dialog_yes_no(ediary_str(2), ediary_str(text), nullptr, nullptr, 1, cb, 0, 4, 0);
}

// The cases follow the order of g_list_menu as filled by _q_app_dday_init.
void _q_app_dday_menu_key_cb(Fl_Widget*, void* choice) {
  switch ((int)(intptr_t)choice) {
    case 0: new_or_calc(1); break;
    case 1: new_or_calc(2); break;
    case 2: _q_app_dday_adjust(); break;
    // del_src has to be set before asking, as del_one_cb reads it when the answer arrives.
    case 3: del_src = 1; ask(33, del_one_cb); break;
    case 4: ask(34, del_all_cb); break;
    default: break;
  }
}

// Runs as the focus moves through the list and keeps the selection and the title in step: the
// second of three rows gives "(2/3)". Menu actions rely on the selection made here.
void _q_app_dday_focus_in_cb(Fl_Widget* w, int event, void* position) {
  if (event != FL_FOCUS) return;
  _dday_num = (int)(intptr_t)position;
  std::snprintf(g_list_title, sizeof g_list_title, "%s(%d/%d)", ediary_str(262), _dday_num + 1, _dday_inc);
  if (w && w->window()) {
    if (auto* aw = dynamic_cast<Zn_App_Window*>(w->window()))
      if (aw->title()) aw->title()->redraw();
  }
}

void _q_app_dday_view(Fl_Widget*, void* position) {
  _dday_num = (int)(intptr_t)position;
  Fl_Window* w = wm_add_app_force(_q_app_dday_view_window, nullptr);
  if (w) ediary_open(w, nullptr);
}

// Takes the menu key only; a return of 0 lets other keys go on to the list.
int _q_app_dday_key_cb(Fl_Widget*, void*) {
  if (Fl::event_key() != (int)Q_KEY_MENU) return 0;
  q_dialog_menu(5, g_list_menu, _q_app_dday_menu_key_cb, 4, 0);
  return 1;
}

void _q_app_dday_view_menu_key_cb(Fl_Widget*, void* choice) {
  switch ((int)(intptr_t)choice) {
    case 0: _q_app_dday_adjust(); break;
    case 1: del_src = 2; ask(33, del_one_cb); break;
    default: break;
  }
}

int _q_app_dday_view_key_cb(Fl_Widget*, void*) {
  if (Fl::event_key() != (int)Q_KEY_MENU) return 0;
  q_dialog_menu(2, g_view_menu, _q_app_dday_view_menu_key_cb, 4, 0);
  return 1;
}

// ---- the entry window ----
void entry_gone(Fl_Window* w) {
  if (w != g_entry) return;
  g_entry = nullptr;
  g_date_f = g_time_f = nullptr;
  g_name_f = nullptr;
  g_alarm_f = nullptr;
}

// Collects the fields into a record and adds it or overwrites the selected one. The window passed
// is compared with g_entry first, so a call for a window that has gone does nothing.
void _q_app_dday_input_confirm(void* window) {
  if (window != g_entry || !g_entry) return;
  tagALARMINFO r{};
  const char* date = g_date_f ? g_date_f->get_time() : "";
  ediary_date_parse(date, &r.time.year, &r.time.month, &r.time.day);
  const char* tm = g_time_f ? g_time_f->get_time() : "";
  char hh[3] = {}, mm[3] = {};
  // The buffers are zeroed and one byte longer than what is copied, so they stay terminated.
  std::strncpy(hh, tm, 2);
  if (std::strlen(tm) > 2) std::strncpy(mm, tm + 2, 2);
  // A missing part becomes -1 and not 0, which keeps it apart from midnight: "09" gives hour 9 and
  // minute -1.
  r.time.hour = hh[0] ? std::atoi(hh) : -1;
  r.time.minute = mm[0] ? std::atoi(mm) : -1;
  const char* name = g_name_f && g_name_f->get_text() ? g_name_f->get_text() : "";
  // A name that does not fit the record is refused instead of being cut.
  if (std::strlen(name) >= sizeof r.label) {
    _q_app_dday_result(kBadDate);
    return;
  }
  std::snprintf(r.label, sizeof r.label, "%s", name);
  const int choice = g_alarm_f ? g_alarm_f->get_item_focus() : 0;
  r.date_mode = choice == 2 ? -1 : choice;
  r.ring = 1;
  int rc;
  if (_flag_adjust == 0) {
    rc = q_app_lib_dday_add(r);
  } else {
    // A change names its record by slot, so the row is translated here; an add leaves the index at
    // 0.
    r.index = _dday_num < g_listed ? (uint32_t)_dday_index[_dday_num] : 0;
    rc = q_app_lib_dday_retouch(r);
  }
  // The count and the rows are refreshed before the message, whose callback closes this window for
  // both _flag_input values.
  if (rc >= 0) {
    _dday_inc = _q_app_dday_total_count();
    fill_list();
    _q_app_dday_result(_flag_input);
    return;
  }
  // On failure the window stays open with what was typed, as these messages carry no callback.
  switch (rc) {
    case -1: _q_app_dday_result(kEmpty); break;
    case -3: q_assert_text("nResult != Q_ERROR"); _q_app_dday_result(kFull); break;
    case -4: q_assert_text("nResult != Q_ERROR"); _q_app_dday_result(kBadDate); break;
    default: _q_app_dday_result(kBadDate); break;
  }
}

void leave(void* window) {
  if (window == g_entry && g_entry) wm_restore_window();
}

int input_tap(Fl_Widget* w, int key) {
  if (key == (int)Q_KEY_ENTER) {
    ediary_defer(_q_app_dday_input_confirm, g_entry);
    return 1;
  }
  if (key == (int)Q_KEY_ESCAPE) {
    // With text in the name, the key is left to the field; only an empty name or another field
    // makes it leave the window.
    if (w == g_name_f && g_name_f->get_text() && g_name_f->get_text()[0]) return 0;
    ediary_defer(leave, g_entry);
    return 1;
  }
  return 0;
}

Fl_Window* input_factory(void*) {
  static char title[40];
  std::snprintf(title, sizeof title, "%s", ediary_str(266));
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(title, 0);
  w->gone = entry_gone;
  g_entry = w;
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  const char* icons[4] = {"05_ediary_icon_date.bmp", "05_ediary_icon_time.bmp", "05_ediary_icon_memo.bmp",
                          "05_ediary_icon_alarm.bmp"};
  const int labels[4] = {244, 165, 3, 245};
  char path[96];
  // Rows are 39 pixels apart, icons and labels at y 54, 93, 132 and 171. The fields below sit 5
  // pixels higher, at 49, 88, 127 and 166, so moving a row means changing both.
  for (int i = 0; i < 4; ++i) {
    auto* b = new Zn_Box_Base(9, 54 + 39 * i, 25, 23);
    (new Zn_Pixmap(const_cast<char*>(ediary_image(icons[i], path, sizeof path))))->label(b);
    auto* l = new Zn_Box_Base(45, 54 + 39 * i, 75, 24, ediary_str(labels[i]));
    l->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  }
  g_date_f = new Ediary_Keyed<Zn_Text_Time>(input_tap, 131, 49, 180, 27);
  g_date_f->set_style(ZN_TIME_STYLE_DATE);
  g_date_f->set_font(8);
  g_date_f->color(60);
  g_date_f->set_time(g_in_date);
  g_time_f = new Ediary_Keyed<Zn_Text_Time>(input_tap, 131, 88, 180, 27);
  g_time_f->set_style(ZN_TIME_STYLE_TIME);
  g_time_f->set_font(8);
  g_time_f->color(60);
  // Skips the eight date digits, so the field gets only hours and minutes.
  g_time_f->set_time(g_in_date + 8);
  g_name_f = new Ediary_Keyed<Zn_Text>(input_tap, 131, 127, 180, 27);
  g_name_f->set_maxbytes(Q_DDAY_LABEL_MAX);
  g_name_f->set_mode_window_enable(1);
  g_name_f->color(60);
  if (g_in_name[0]) g_name_f->set_text(g_in_name);
  g_alarm_f = new Ediary_Keyed<Zn_Choice>(input_tap, 131, 166, 180, 27);
  g_alarm_f->color(60);
  for (int i = 0; i < 3; ++i) g_alarm_f->add(g_alarm_choices[i], nullptr, nullptr, nullptr, (void*)(intptr_t)i);
  g_alarm_f->set_item_focus(g_in_alarm, 0);
  w->end();
  w->first_focus = g_date_f;
  return w;
}

// The values are copied before the window is created, because input_factory reads them from the
// globals. An alarm choice outside 0 to 2 becomes 0.
void open_input(const char* date, const char* name, int alarm, int from_menu) {
  std::snprintf(g_in_date, sizeof g_in_date, "%s", date);
  std::snprintf(g_in_name, sizeof g_in_name, "%s", name);
  g_in_alarm = alarm >= 0 && alarm < 3 ? alarm : 0;
  Fl_Window* w = wm_add_app_force(input_factory, nullptr);
  if (w) ediary_open(w, from_menu ? qapp_dday_plus : _q_app_dday_refer);
}

}  // namespace

int q_app_dday_count() { return _q_app_dday_total_count(); }

// Fetches the texts of the choices and menus again on each call, while the count is taken only the
// first time.
int _q_app_dday_init() {
  const int alarm_ids[3] = {275, 276, 277};
  for (int i = 0; i < 3; ++i) g_alarm_choices[i] = ediary_str(alarm_ids[i]);
  g_directions[0] = ediary_str(15);
  g_directions[1] = ediary_str(16);
  const int list_ids[5] = {264, 265, 1, 2, 506};
  for (int i = 0; i < 5; ++i) g_list_menu[i] = ediary_str(list_ids[i]);
  g_view_menu[0] = ediary_str(1);
  g_view_menu[1] = ediary_str(2);
  if (!g_counted) {
    _dday_inc = _q_app_dday_total_count();
    g_counted = 1;
  }
  return 0;
}

Fl_Window* qapp_dday_plus(void*) {
  _q_app_dday_init();
  _dday_inc = _q_app_dday_total_count();
  static char title[40];
  std::snprintf(title, sizeof title, "%s", ediary_str(161));
  std::snprintf(g_menu_items[0], sizeof g_menu_items[0], "%s(%d)", ediary_str(262), _dday_inc);
  std::snprintf(g_menu_items[1], sizeof g_menu_items[1], "%s", ediary_str(264));
  std::snprintf(g_menu_items[2], sizeof g_menu_items[2], "%s", ediary_str(265));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(title, 0, 3, 0);
  char* labels[3] = {g_menu_items[0], g_menu_items[1], g_menu_items[2]};
  w->set_label(labels, 3);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  void* args[3] = {(void*)0, (void*)1, (void*)2};
  w->set_common_callback(_q_app_dday_cb, 3, args);
  w->end();
  return w;
}

// Builds the list window, or returns null with a message when there is nothing to list. fill_list
// must come first, as it corrects the selection used in the title and as the focused row.
Fl_Window* _q_app_dday_refer(void*) {
  _q_app_dday_init();
  fill_list();
  _dday_inc = _q_app_dday_total_count();
  if (g_listed == 0) {
    _q_app_dday_result(kNone);
    return nullptr;
  }
  std::snprintf(g_list_title, sizeof g_list_title, "%s(%d/%d)", ediary_str(262), _dday_num + 1, _dday_inc);
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(g_list_title, 1, g_listed, 0);
  char* labels[kDdays];
  void* args[kDdays];
  for (int i = 0; i < g_listed; ++i) {
    labels[i] = _dday_data[i];
    // The row number travels as the callback argument, and the view and focus callbacks turn it
    // back into _dday_num.
    args[i] = reinterpret_cast<void*>((intptr_t)i);
  }
  w->set_label(labels, g_listed);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  w->set_common_callback(_q_app_dday_view, g_listed, args);
  w->set_common_event_callback(_q_app_dday_focus_in_cb, g_listed, args);
  w->menu_ind_enable(1, 7);
  if (w->scroll()) w->scroll()->add_window_callback(_q_app_dday_key_cb, nullptr);
  w->focus_row = _dday_num;
  w->end();
  return w;
}

Fl_Window* _q_app_dday_view_window(void*) {
  // No window is made without a valid row; the caller checks for null.
  if (_dday_num >= g_listed) return nullptr;
  tagALARMINFO r{};
  tagDDAYRESULT res{};
  if (q_app_lib_dday_confirm(_dday_index[_dday_num], &r, &res) != 0) q_assert_text("i == Q_OK");
  int f[3];
  zn_date_in_order(ZnFl::language(), r.time.year, r.time.month, r.time.day, f);
  const char* word = res.kind == 0 ? ediary_str(278) : res.kind == 1 ? ediary_str(279) : "";
  const char* fmt = ediary_str(282);
  // The layout comes from the string table. If its conversions do not match the arguments,
  // snprintf would misread them, so a built-in layout is used instead.
  if (!zn_printf_format_ok(fmt, "sddddddddds")) fmt = "%s\n%02d/%02d/%02d %02d:%02d\n%dd %dh %dm %s";
  std::snprintf(g_view_text, sizeof g_view_text, fmt, r.label, f[0], f[1], f[2], r.time.hour, r.time.minute, res.days,
                res.hours, res.minutes, word);
  std::snprintf(g_view_title, sizeof g_view_title, "%s(%d)\n", ediary_str(280), _dday_num + 1);
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(g_view_title, 0);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  auto* box = new Zn_Box_Base(0, 31, 320, 190, g_view_text);
  box->align((Fl_Align)(FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
  w->menu_ind_enable(1, 7);
  w->add_window_callback(_q_app_dday_view_key_cb, nullptr);
  w->end();
  return w;
}

// Registers the ring callback once. After a failure g_registered stays 0, so a later call tries
// again.
int _q_app_dday_cb_reg() {
  if (g_registered) return 0;
  if (znAlarmResCB(ZN_ALARM_CLASS_DDAY, dday_cbfn, ZN_ALARM_RECORD_SIZE) < 0) {
    q_assert_text("znAlarmResCB");
    return -1;
  }
  g_registered = 1;
  return 0;
}

// Called with the record of a D-day that rings. It shows the date in the language's order, the
// time and the label in the ring pop-up; text beyond 49 characters is cut.
void dday_cbfn(tagALARMINFO* record) {
  if (!record) {
    q_assert_text("record");
    return;
  }
  int f[3];
  zn_date_in_order(ZnFl::language(), record->time.year, record->time.month, record->time.day, f);
  const char* fmt = ediary_str(283);
  if (!zn_printf_format_ok(fmt, "ddddds")) fmt = "%02d/%02d/%02d %02d:%02d\n%s";
  char text[50];
  std::snprintf(text, sizeof text, fmt, f[0], f[1], f[2], record->time.hour, record->time.minute, record->label);
  q_app_ediary_ring_popup(ediary_str(281), text, record->ring, false);
  _q_app_alarm_screensaver_timeout_clear();
}

// Shows the message for a Result code and ignores codes outside the table. Only kStored and
// kChanged also leave the window below; the others keep it, so the user can correct the entry or
// carry on.
void _q_app_dday_result(int code) {
  static const int kTexts[8][2] = {{7, 32}, {7, 35}, {7, 37}, {7, 38}, {8, 26}, {8, 27}, {8, 28}, {8, 29}};
  if (code < 0 || code > 7) return;
  ediary_result(kTexts[code][0], kTexts[code][1], code == kStored || code == kChanged ? result_back : nullptr);
}
