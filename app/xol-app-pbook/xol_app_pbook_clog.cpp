// The call-log list of one class and the view of one record (see
// xol_app_pbook.h): dial back, save the number into the phonebook, delete.
#include <FL/Fl.H>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook.h"
#include "app/xol-app-pbook/xol_app_pbook_button.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-pbook/q_app_clog_db.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "app_lib/xol-app-pbook/q_app_dialnum.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

namespace {

// Lists the call records of one class and shows a single record in a view, both working on one
// loaded set, _data, and one current index, _cur_index. q_app_pbook_show_clog loads the set
// through show_set and builds a row per record; pressing a row opens _q_app_pbook_view_window for
// its index. The menus of both windows meet in menu_action, which saves or deletes, and depth
// tells it whether a view must be closed first. After a deletion the list is built anew from the
// store. The list's free handle releases the set.
constexpr int kStrSave = 4, kStrDelete = 2, kStrDeleteAll = 506, kStrDeleteAsk = 33, kStrDeleteAllAsk = 40,
              kStrDeleted = 27, kStrInfo = 8, kStrCancel = 10, kStrEdit = 1, kStrKnown = 116, kStrSaveNumber = 101,
              kStrKind = 102, kStrFull = 37, kStrViewTitle = 110, kStrNoName = 91, kStrTimeFormat = 54,
              kStrDuration = 107, kStrMissed = 108;
const int kClassTitle[5] = {68, 67, 111, 108, 108};
constexpr int kRowText = 33;

int _show_mode = Q_APP_CLOG_SEND;
// The loaded set is owned here: show_set replaces it and q_app_pbook_clog_free releases it.
// Pointers from record_at become invalid at either point.
tagQDlist* _data = nullptr;
int _log_count = 0;
int _cur_index = 0;
// Row texts are kept in static storage for the list's button labels; show_set rewrites them in
// place.
char app_entry[Q_CLOG_MAX][kRowText];
char app_title[40];
char g_title_line[64];
// Becomes 1 when an item is chosen in the view's menu, and 0 again once the view is closed.
int depth = 0;
Fl_Window* g_list = nullptr;
Fl_Window* g_view = nullptr;
// The number dialled from the view, with the call type in the last byte.
uint8_t log_info[Q_PB_CALL_SIZE];
char title_msg[64];
char mesg_1[256], mesg_2[256];
char* _sub_menu[3];

int limit_of(int cls) { return cls == Q_APP_CLOG_ALL ? Q_CLOG_MAX : Q_CLOG_CLASS_MAX; }

// Walks the list link by link and gives null for an empty set or an index past its end.
const tagQPbookClogBase* record_at(int i) {
  tagQDlist* n = _data;
  for (int k = 0; n && k < i; ++k) n = n->next;
  return n ? static_cast<tagQPbookClogBase*>(n->data) : nullptr;
}

// The record's number may fill its array without a terminator, so it first goes into a zeroed
// buffer one byte longer.
void number_of(const tagQPbookClogBase* r, char* out, size_t size) {
  char n[sizeof r->num + 1] = {};
  std::memcpy(n, r->num, sizeof r->num);
  pbook_copy(out, size, n);
}

// The picture of a record's direction: out, none (missed), in.
const char* direction_icon(const tagQPbookClogBase* r) {
  // An outgoing call shows "out" even if it is marked missed; the missed flag counts only for the
  // other directions.
  return r->dir == 1 ? "out" : r->missed ? "none" : "in";
}

Zn_Pixmap* picture(const char* name) {
  std::string path = "/configs/images/korvane/app/pbook/" + std::to_string(ZnFl::GuiColorScheme() ? 1 : 0) +
                     "/04_phonebook_" + name + ".bmp";
  return new Zn_Pixmap(const_cast<char*>(path.c_str()));
}

// Reloads the class from the store and formats its rows. The old set is freed first, so callers
// must fetch their record again afterwards. An unknown class is reported and replaced by the sent
// calls.
void show_set() {
  if (_data) q_app_pbook_doc_free_data(_data);
  _data = nullptr;
  if (_show_mode < 0 || _show_mode > Q_APP_CLOG_MISSED_NOTICE) {
    q_assert_text("class");
    _show_mode = Q_APP_CLOG_SEND;
  }
  const int limit = limit_of(_show_mode);
  int count = 0;
  _data = q_app_clog_doc_get_data(_show_mode, limit, &count);
  if (count > limit) count = limit;
  _log_count = 0;
  for (tagQDlist* n = _data; n && _log_count < limit; n = n->next) {
    auto* r = static_cast<tagQPbookClogBase*>(n->data);
    QTm tm{};
    char date[24] = {};
    // If the time cannot be converted, the date stays empty and the row starts with the two
    // blanks.
    if (q_os_localtime(&r->start, &tm) == 0) {
      // Languages 0 and 1 put the month first: 5 March, 14:07 reads "03.05 14:07" there and "05/03
      // 14:07" in the others.
      const int lang = ZnFl::language();
      if (lang == 0 || lang == 1)
        std::snprintf(date, sizeof date, "%02d.%02d %02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
      else
        std::snprintf(date, sizeof date, "%02d/%02d %02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_hour, tm.tm_min);
    }
    char number[sizeof r->num + 1];
    number_of(r, number, sizeof number);
    char shown[Q_DIALNUM_OUT_SIZE] = {};
    divide_dialnum(shown, number);
    // Fits the row into its 33 bytes: a date of 11 characters leaves 30 - 11 = 19 for the number,
    // and 11 + 2 + 19 = 32 plus the terminator.
    const int room = 30 - (int)std::strlen(date);
    if (room >= 0 && (int)std::strlen(shown) >= room) shown[room] = 0;
    char row[96];
    std::snprintf(row, sizeof row, "%s%s%s", date, "  ", shown);
    pbook_copy(app_entry[_log_count], kRowText, row);
    ++_log_count;
  }
}

void set_title(int row) {
  if (!g_list) return;
  auto* w = static_cast<Zn_App_Window*>(g_list);
  std::snprintf(g_title_line, sizeof g_title_line, "%s (%02d/%02d)", app_title, row, _log_count);
  w->title()->value(g_title_line);
  w->title()->redraw();
}

// Keeps _cur_index on the focused row, since Send and the menu act on that index. The title counts
// from 1, so the third of twelve records shows "(03/12)".
void focus_in_cb(Fl_Widget*, int event, void* index) {
  if (event != FL_FOCUS) return;
  _cur_index = (int)(intptr_t)index;
  set_title(_cur_index + 1);
}

void list_gone(Fl_Window* w) {
  // The check matters when a new list was built before the old one goes: g_list then already names
  // the new window.
  if (w == g_list) g_list = nullptr;
}

void view_gone(Fl_Window* w) {
  if (w != g_view) return;
  g_view = nullptr;
  // the view is gone: a later save or deletion from the list closes nothing
  depth = 0;
}

// The lists of all calls and of the missed-call notice end at the idle screen; the other classes
// return to the window beneath.
void to_idle_or_back() {
  if (_show_mode == Q_APP_CLOG_ALL || _show_mode == Q_APP_CLOG_MISSED_NOTICE)
    q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
  else
    wm_restore_window();
}

// Follows a successful deletion. While the class still has records, the list is replaced by a new
// one, and the null argument keeps the class. The old list is closed first, because its free
// handle, run after the new list had filled _data, would release the new set.
void remove_cb_ex(Fl_Widget*, void*) {
  if (q_app_clog_doc_query(_show_mode, 1)) {
    wm_restore_window();
    Fl_Window* w = wm_add_app_force(q_app_pbook_show_clog, nullptr);
    if (!w) {
      q_assert_text("window");
      return;
    }
    wm_add_app_attr(w, 0, 1, nullptr);
    wm_add_app_free_handle(w, q_app_pbook_clog_free);
    wm_set_focus(w);
  } else {
    to_idle_or_back();
  }
}

void remove_all_cb_ex(Fl_Widget*, void*) { to_idle_or_back(); }

void close_view_first() {
  if (depth == 1) {
    depth = 0;
    wm_restore_window();
  }
}

// Only answer 0 deletes. The record is copied out of the set, so the deletion does not depend on
// memory that a reload may free.
void remove_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  close_view_first();
  const tagQPbookClogBase* r = record_at(_cur_index);
  if (!r) return;
  tagQPbookClogBase copy = *r;
  pbook_result(q_app_clog_doc_delete(&copy) == 0, kStrDeleted, remove_cb_ex);
}

void remove_all_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) return;
  pbook_result(q_app_clog_doc_delete_all(_show_mode) == 0, kStrDeleted, remove_all_cb_ex);
}

// The record being saved is copied here because the dialog is answered later, when _data may have
// been reloaded.
tagQPbookClogBase g_saving;

// The callers pass static entries, so the pointer given to the form outlives the callback that
// opened it.
void open_form(tagQPbookDbBase* e) {
  Fl_Window* w = wm_add_app_force(q_app_pbook_sub_register, e);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_add_app_free_handle(w, q_app_pbook_reg_free);
  wm_set_focus(w);
}

void save_cb_ex(Fl_Widget*, void* choice) {
  // The question lists Cancel first and Edit second, so only 1 goes on.
  if ((intptr_t)choice != 1) return;
  char number[sizeof g_saving.num + 1];
  number_of(&g_saving, number, sizeof number);
  int count = 0;
  tagQDlist* found = q_app_pbook_doc_read(Q_APP_PB_FIND_NUMBER, Q_APP_PBOOK_DB_BASE, number, &count);
  if (found && found->data) {
    static tagQPbookDbBase entry;
    // The entry is copied before the search result is freed below.
    entry = *static_cast<tagQPbookDbBase*>(found->data);
    open_form(&entry);
  }
  if (found) q_app_pbook_doc_free_data(found);
}

// The picture chosen is also the index of the number slot: picture 2 puts the number into num[2].
// A negative choice means that nothing was chosen.
void save_cb(Fl_Widget*, void* choice) {
  const int k = (int)(intptr_t)choice;
  if (k < 0) return;
  if (k > 4) {
    q_assert_text("choice <= 4");
    return;
  }
  static tagQPbookDbBase entry;
  // The clearing has to come first, because the short keys, addr_id and state then get values of
  // their own.
  std::memset(&entry, 0, sizeof entry);
  number_of(&g_saving, entry.num[k], sizeof entry.num[k]);
  for (uint16_t& key : entry.short_key) key = Q_PBOOK_NO_KEY;
  entry.addr_id = 0xFFFF;
  entry.state = 0xFFFF;
  open_form(&entry);
}

// Reloads the set before acting, so the index is applied to the store's present records; if none
// is there any more, the action is dropped. Items 0, 1 and 2 follow the order in which the callers
// fill _sub_menu: save, delete, delete all.
void menu_action(int item) {
  show_set();
  const tagQPbookClogBase* r = record_at(_cur_index);
  if (!r) {
    q_assert_text("hclog");
    return;
  }
  if (item == 0) {
    close_view_first();
    g_saving = *r;
    char number[sizeof r->num + 1];
    number_of(r, number, sizeof number);
    // Exactly one matching entry leads to the offer to edit it. With no match, several matches or
    // an empty number, a new entry is offered if the phonebook has room.
    if (number[0] && q_app_pbook_doc_query(Q_APP_PB_FIND_NUMBER, number) == 1) {
      q_dialog_yes_no(pbook_str(kStrInfo), pbook_str(kStrKnown), pbook_str(kStrCancel), pbook_str(kStrEdit), 0,
                      save_cb_ex, 0, 4, 0);
    } else if (q_app_pbook_doc_get_len(Q_APP_PBOOK_DB_BASE) < Q_PBOOK_ENTRY_MAX) {
      static char text[320];
      std::snprintf(text, sizeof text, "%s\n%s", number, _q_strs_get(kStrKind));
      Zn_Pixmap* images[5];
      for (int i = 0; i < 5; ++i) images[i] = new Zn_Pixmap(const_cast<char*>(q_app_pbook_icon_path(i).c_str()));
      q_dialog_pixmap(pbook_str(kStrSaveNumber), text, 5, images, 0, save_cb, 60, 4, 0);
    } else {
      pbook_error_notice(kStrFull, nullptr, DIALOG_ICON_INFO);
    }
  } else if (item == 1) {
    q_dialog_yes_no(pbook_str(kStrDelete), pbook_str(kStrDeleteAsk), nullptr, nullptr, 1, remove_cb, 0, 4, 0);
  } else if (item == 2) {
    q_dialog_yes_no(pbook_str(kStrDelete), pbook_str(kStrDeleteAllAsk), nullptr, nullptr, 1, remove_all_cb, 0, 4, 0);
  }
}

void sub_button_in_cb(Fl_Widget*, void* item) {
  if ((intptr_t)item >= 0) menu_action((int)(intptr_t)item);
}

// depth must be set before menu_action runs, since saving closes the view at once.
void sub_view_button_in_cb(Fl_Widget*, void* item) {
  if ((intptr_t)item < 0) return;
  depth = 1;
  menu_action((int)(intptr_t)item);
}

void dial_record(const tagQPbookClogBase* r) {
  char number[sizeof r->num + 1];
  number_of(r, number, sizeof number);
  q_app_pbook_dial(0, number, r->call_type);
}

int key_in_cb(Fl_Widget*, void*) {
  const int key = Fl::event_key(), state = pbook_key_state();
  // The long press is tested before the repeat state and goes to the idle screen's mailbox instead
  // of dialling.
  if (key == (int)Q_KEY_SEND && state == (int)Q_KEY_STATE_LONG) {
    q_simplemsg_send_with_name(0, "idle-pb", Q_SIMPLEMSG_CMD('l', 'o', 'n', 'g'), nullptr, 0);
    return 1;
  }
  // Repeats of a held key are swallowed, so holding Send does not dial again and again.
  if (state == (int)Q_KEY_STATE_CONT) return 1;
  switch (key) {
    case Q_KEY_SEND:
      if (const tagQPbookClogBase* r = record_at(_cur_index)) dial_record(r);
      return 1;
    case Q_KEY_MENU:
      _sub_menu[0] = pbook_str(kStrSave);
      _sub_menu[1] = pbook_str(kStrDelete);
      _sub_menu[2] = pbook_str(kStrDeleteAll);
      // The list of all calls offers only the first two items, leaving out the deletion of
      // everything.
      q_dialog_menu(_show_mode == Q_APP_CLOG_ALL ? 2 : 3, _sub_menu, sub_button_in_cb, 4, 0);
      return 1;
    case Q_KEY_ESCAPE:
      if (_show_mode == Q_APP_CLOG_ALL || _show_mode == Q_APP_CLOG_MISSED_NOTICE) {
        q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
        return 1;
      }
      return 0;
    default: return 0;
  }
}

void open_view(int index) {
  Fl_Window* w = wm_add_app_force(_q_app_pbook_view_window, (void*)(intptr_t)index);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
}

void button_in_cb(Fl_Widget*, void* index) { open_view((int)(intptr_t)index); }

// Moving to a neighbour closes the view and opens another. view_key_cb defers this call, so the
// view is not taken down inside its own key handler.
void step_view(void* to) {
  wm_restore_window();
  open_view((int)(intptr_t)to);
}

int view_key_cb(Fl_Widget*, void*) {
  switch (Fl::event_key()) {
    case Q_KEY_ENTER:
    case Q_KEY_SEND: {
      // The number comes from log_info and not from _data, so a reload of the set cannot change
      // what the open view dials.
      char number[Q_PB_CALL_SIZE] = {};
      std::memcpy(number, log_info, Q_PB_CALL_NUMBER_MAX);
      q_app_pbook_dial(0, number, log_info[Q_PB_CALL_SIZE - 1]);
      return 1;
    }
    case Q_KEY_MENU:
      _sub_menu[0] = pbook_str(kStrSave);
      _sub_menu[1] = pbook_str(kStrDelete);
      q_dialog_menu(2, _sub_menu, sub_view_button_in_cb, 4, 0);
      return 1;
    case Q_KEY_LEFT:
    case Q_KEY_RIGHT: {
      if (_log_count <= 0) return 1;
      const int step = Fl::event_key() == (int)Q_KEY_LEFT ? -1 : 1;
      // Wraps at both ends: with 5 records, Left from 0 gives (0 - 1 + 5) % 5 = 4 and Right from 4
      // gives 0. The check above keeps the divisor from being zero.
      pbook_defer(step_view, (void*)(intptr_t)((_cur_index + step + _log_count) % _log_count));
      return 1;
    }
    case Q_KEY_ESCAPE: pbook_defer([](void*) { wm_restore_window(); }, nullptr); return 1;
    default: return 0;
  }
}

}  // namespace

const char* _q_app_get_time_log(const char* format, uint32_t time) {
  static char buf[50];
  QTm tm{};
  buf[0] = 0;
  if (q_os_localtime(&time, &tm) != 0) return buf;
  struct tm t{};
  t.tm_sec = tm.tm_sec;
  t.tm_min = tm.tm_min;
  t.tm_hour = tm.tm_hour;
  t.tm_mday = tm.tm_mday;
  t.tm_mon = tm.tm_mon;
  t.tm_year = tm.tm_year;
  t.tm_wday = tm.tm_wday;
  t.tm_yday = tm.tm_yday;
  // strftime returns 0 when the text does not fit and leaves the buffer undefined, so it is
  // emptied.
  if (!std::strftime(buf, sizeof buf, format ? format : "", &t)) buf[0] = 0;
  // "03/05 14:07" becomes " 3/ 5 14:07" and is returned from its second character; "Mon Mar 05"
  // becomes "Mon Mar  5".
  if (buf[0] >= '0' && buf[0] <= '9') {
    if (buf[0] == '0') buf[0] = ' ';
    if (std::strlen(buf) > 3 && buf[3] == '0') buf[3] = ' ';
  } else if (std::strlen(buf) > 8 && buf[8] == '0') {
    buf[8] = ' ';
  }
  return buf[0] == ' ' ? buf + 1 : buf;
}

Fl_Window* q_app_pbook_show_clog(void* arg) {
  _cur_index = 0;
  _log_count = 0;
  // The class must be set before show_set, and show_set must run before the window is created,
  // which needs the number of rows.
  if (arg) _show_mode = (int)static_cast<QAppPbShowArg*>(arg)->cmd;
  show_set();
  const int cls = _show_mode >= 0 && _show_mode <= 4 ? _show_mode : Q_APP_CLOG_SEND;
  pbook_copy(app_title, sizeof app_title, _q_strs_get(kClassTitle[cls]));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_List>(app_title, 1, _log_count, 0);
  w->gone = list_gone;
  g_list = w;
  for (int i = 0; i < _log_count; ++i) {
    auto* b = dynamic_cast<Zn_Button*>(w->nth_item(i));
    if (!b) continue;
    b->label(app_entry[i]);
    b->label_user_x(34);
    if (const tagQPbookClogBase* r = record_at(i)) b->add_pixmap(2, 5, 25, 23, picture(direction_icon(r)));
    b->add_event_callback(focus_in_cb, (void*)(intptr_t)i);
    b->callback(button_in_cb, (void*)(intptr_t)i);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
  }
  w->title()->use_icon_time_label(1, 0);
  w->add_window_callback(key_in_cb, nullptr);
  w->menu_ind_enable(1, 7);
  w->end();
  // Needs g_list and the row count, so it comes after both are set.
  set_title(1);
  return w;
}

void q_app_pbook_clog_free(void*) {
  if (_data) q_app_pbook_doc_free_data(_data);
  // With the pointer cleared, record_at gives null and a second call frees nothing.
  _data = nullptr;
}

Fl_Window* _q_app_pbook_view_window(void* arg) {
  const int index = (int)(intptr_t)arg;
  _cur_index = index;
  const tagQPbookClogBase* r = record_at(index);
  if (!r) {
    q_assert_text("hclog");
    // With no set at all, no view is built; if only the index is out of reach, the view is built
    // from an empty record.
    if (!_data) return nullptr;
  }
  tagQPbookClogBase rec{};
  if (r) rec = *r;
  char number[sizeof rec.num + 1];
  number_of(&rec, number, sizeof number);
  int kind = 1;   // no entry holds it: the phone picture
  int count = 0;
  tagQDlist* found = number[0] ? q_app_pbook_doc_read(Q_APP_PB_FIND_NUMBER, Q_APP_PBOOK_DB_BASE, number, &count) : nullptr;
  if (found && found->data) {
    auto* e = static_cast<tagQPbookDbBase*>(found->data);
    // An entry was found, so the picture follows the slot that holds the number: a match in num[2]
    // gives icon 2. If no slot matches exactly, kind stays -1 and no picture is drawn.
    kind = -1;
    for (int s = 0; s < Q_PBOOK_NUMS && kind < 0; ++s)
      if (std::strncmp(e->num[s], number, sizeof e->num[s]) == 0) kind = s;
  }
  if (found) q_app_pbook_doc_free_data(found);
  std::memset(log_info, 0, sizeof log_info);
  std::memcpy(log_info, number, strnlen(number, Q_PB_CALL_NUMBER_MAX));
  log_info[Q_PB_CALL_SIZE - 1] = rec.call_type;
  std::snprintf(title_msg, sizeof title_msg, "%s (%02d/%02d)", _q_strs_get(kStrViewTitle), index + 1, _log_count);
  char name[sizeof rec.name + 1] = {};
  std::memcpy(name, rec.name, sizeof rec.name);
  // A name that is empty or starts with a blank is replaced by the text for callers without a
  // name.
  if (!name[0] || name[0] == ' ') pbook_copy(name, sizeof name, _q_strs_get(kStrNoName));
  char shown[Q_DIALNUM_OUT_SIZE] = {};
  divide_dialnum(shown, number);
  std::snprintf(mesg_1, sizeof mesg_1, "%s\n%s", name, shown);
  const char* when = _q_app_get_time_log(_q_strs_get(kStrTimeFormat), rec.start);
  char when_copy[50];
  // The time text lies in a static buffer that the next call overwrites, so it is copied.
  pbook_copy(when_copy, sizeof when_copy, when);
  if (!rec.missed) {
    const uint32_t d = rec.duration;
    // A duration of 3725 seconds shows as 01:02:05. Missed calls get a heading in place of a
    // duration.
    std::snprintf(mesg_2, sizeof mesg_2, "%s\n%s %02u:%02u:%02u", when_copy, _q_strs_get(kStrDuration),
                  (d / 3600) % 24, (d / 60) % 60, d % 60);
  } else {
    std::snprintf(mesg_2, sizeof mesg_2, "%s\n%s", _q_strs_get(kStrMissed), when_copy);
  }
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Window>(title_msg, 0);
  w->gone = view_gone;
  g_view = w;
  w->title()->use_icon_time_label(1, 1);
  auto* b1 = new Zn_Box_Base(45, 52, 320, 70, mesg_1);
  b1->align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
  auto* b2 = new Zn_Box_Base(45, 127, 320, 100, mesg_2);
  b2->align((Fl_Align)(FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
  if (kind >= 0) {
    auto* i1 = new Zn_Box_Base(9, 52, 25, 23);
    (new Zn_Pixmap(const_cast<char*>(q_app_pbook_icon_path(kind).c_str())))->label(i1);
  }
  auto* i2 = new Zn_Box_Base(9, 127, 25, 23);
  picture(direction_icon(&rec))->label(i2);
  w->add_window_callback(view_key_cb, log_info);
  w->menu_ind_enable(1, 7);
  w->end();
  return w;
}

int q_app_pbook_clog_show_class(int cls) {
  // Static, so the argument outlives this call.
  static QAppPbShowArg arg;
  arg = QAppPbShowArg{(uint32_t)cls, nullptr, nullptr};
  Fl_Window* w = wm_add_app_force(q_app_pbook_show_clog, &arg);
  if (!w) return -1;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_add_app_free_handle(w, q_app_pbook_clog_free);
  wm_set_focus(w);
  return 0;
}

int q_app_pbook_clog_rows() { return g_list ? _log_count : -1; }
const char* q_app_pbook_clog_row(int i) { return i >= 0 && i < _log_count ? app_entry[i] : nullptr; }
int q_app_pbook_clog_current() { return _cur_index; }
const char* q_app_pbook_clog_view_text(int i) { return !g_view ? nullptr : i == 0 ? mesg_1 : mesg_2; }
int q_app_pbook_clog_depth() { return depth; }
