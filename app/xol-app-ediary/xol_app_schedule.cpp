// The e-diary's schedules (class 2 of the alarm store, slots 12..131): the
// month calendar that marks the days with schedules and lists the selected
// day's, the list of one day, their menus and deletions, the detail pop-up,
// the entry window that creates and edits a schedule, and the reminder the
// alarm engine rings at the schedule's time minus its lead.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-ediary/xol_app_ediary_ui.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_schedule.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "gui/gui-widget/varesco/src/zn_time_text.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"
#include "target/boot.h"

Q_TRACE_UNIT(Q_MOD_APP);

namespace {
constexpr int kFirst = ZN_ALARM_SCHEDULE_FIRST, kSlots = 120;
// The calendar has room for four rows while a day may hold five schedules, so a fifth appears in
// the day list only.
constexpr int kButtons = 4;   // per-day buttons of the calendar
constexpr int kDayMax = 5;    // schedules a day holds, all of them in the day list
// A lead is stored as an index, 0 to 2, and counts in steps of 30 minutes: 0, 30 or 60. Bell 5,
// the last of the six, is the silent one.
constexpr int kLeadMinutes = 30, kSilentBell = 5, kBells = 6, kLeads = 3, kContentMax = 16;
constexpr int kText = 30;
// The position in this array, not the string id, is the lead index kept in a record.
const int kLeadIds[kLeads] = {249, 248, 247};
const int kBellIds[kBells] = {174, 175, 176, 177, 178, 179};

char* g_leads[kLeads];
char* g_bells[kBells];
// The positions of the menu texts are the case numbers in cal_menu_cb, btn_menu_cb and
// day_menu_cb, so they must be reordered together.
char* g_menu_cal[2];
char* g_menu_day[4];

// the selected date, and the one the navigation keys remembered
int g_sel_y = 0, g_sel_m = 0, g_sel_d = 0;
// Zero until a key reaches the calendar after _q_app_sched_init; calendar_event takes a zero year
// to mean that there is no date to put back.
int g_nav_y = 0, g_nav_m = 0, g_nav_d = 0;
Fl_Window* g_window = nullptr;
Zn_Schedule* g_cal = nullptr;
Zn_Button* g_btn[kButtons] = {};
// The buttons use these buffers as their labels, so a refresh rewrites the text in place and
// redraws.
char g_btn_text[kButtons][kText];
// Copies of the records behind the rows, index for index with g_btn_text; the row menu edits and
// deletes through them.
tagALARMINFO g_btn_rec[kButtons];
int g_listed = 0;
char g_notice[64];
// The row whose button last took a key, or -1. The menu callback runs later and finds its row
// here.
int g_focus_btn = -1;

// the day list: every schedule of the selected day
tagALARMINFO g_day_rec[kDayMax];
char g_day_text[kDayMax][kText];
int g_day_count = 0;
int g_day_focus = 0;
// Set before the day list is opened again. Only a trace line depends on it; the rows are read from
// the store in either case.
int g_rebuild = 0;
// Tells del_one_cb whether to close and reopen the day list or merely refresh the calendar.
int g_from_day_list = 0;
tagALARMINFO g_target{};  // the schedule a deletion asked about
int g_target_set = 0;

// the entry window
Fl_Window* g_entry = nullptr;
Zn_Text_Time* g_date_f = nullptr;
Zn_Text_Time* g_time_f = nullptr;
Zn_Text* g_content_f = nullptr;
Zn_Choice* g_lead_f = nullptr;
Zn_Choice* g_bell_f = nullptr;
int g_editing = 0;
// The record as it was before editing. Its index names the slot to free, and the whole copy goes
// back if the new record is refused.
tagALARMINFO g_edited{};
char g_entry_title[40];
int g_registered = 0;

// Forgets the window and widget pointers at a reset. Clearing g_sel_y makes qapp_schedule run the
// set-up again, and clearing g_registered lets the callback be registered anew.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_window = g_entry = nullptr;
                             g_cal = nullptr;
                             for (Zn_Button*& b : g_btn) b = nullptr;
                             g_date_f = g_time_f = nullptr;
                             g_content_f = nullptr;
                             g_lead_f = g_bell_f = nullptr;
                             g_sel_y = g_nav_y = 0;
                             g_registered = 0;
                           }),
                           true);

// The inverse of the conversion in ediary_now: 2024, month 6 becomes 124 and 5. Seconds and the
// daylight saving flag are fixed at 0.
QTm to_tm(const tagALARMTIME& t) {
  QTm q{};
  q.tm_year = t.year - 1900;
  q.tm_mon = t.month - 1;
  q.tm_mday = t.day;
  q.tm_hour = t.hour;
  q.tm_min = t.minute;
  q.tm_sec = 0;
  q.tm_isdst = 0;
  return q;
}

bool same_day(const tagALARMTIME& t, int y, int m, int d) { return t.year == y && t.month == m && t.day == d; }

// The used schedules in slot order, each with its own date and time.
template <class F>
void each_schedule(F f) {
  for (int s = kFirst; s < kFirst + kSlots; ++s) {
    // Empty slots, and those that cannot be read as a schedule, are passed over. The order is that
    // of the slots, so the rows built from it are not sorted by time.
    if (znAlarmIsEmptyIndex(s) == 1) continue;
    tagALARMINFO r{};
    if (znAlarmGet_Entry(s, ZN_ALARM_CLASS_SCHEDULE, &r) != 0) continue;
    // The stored time is the moment of the reminder; the callers need the schedule's own day and
    // time, which lie later by the lead.
    f(r, q_app_schedule_own_time(r));
  }
}

// ---- the day painters ----
enum Painter { kPlain, kMarked, kMarkedSel, kToday, kTodaySel, kTodayMarked, kTodayMarkedSel };

void frame(Zn_Button* b) {
  fl_color(60);
  fl_rect(b->x(), b->y(), b->w(), b->h());
}
void outlines(Zn_Button* b, Fl_Color c) {
  fl_color(c);
  fl_rect(b->x() + 2, b->y() + 2, b->w() - 4, b->h() - 4);
  fl_rect(b->x() + 4, b->y() + 4, b->w() - 8, b->h() - 8);
}
void corners(Zn_Button* b, Fl_Color c) {
  fl_color(c);
  // The right and lower squares start 3 pixels before the far edge. On a button 24 wide they cover
  // columns 21 and 22, leaving column 23 to the frame.
  const int x = b->x() + 1, y = b->y() + 1, r = b->x() + b->w() - 3, d = b->y() + b->h() - 3;
  fl_rectf(x, y, 2, 2);
  fl_rectf(r, y, 2, 2);
  fl_rectf(x, d, 2, 2);
  fl_rectf(r, d, 2, 2);
}
void label(Zn_Button* b, bool today) {
  // Today's cell has its own fill, so its number takes a fixed colour instead of the button's
  // label colour.
  fl_color(today ? (Fl_Color)7 : b->labelcolor());
  fl_font(b->labelfont(), b->labelsize());
  if (b->label()) fl_draw(b->label(), b->x(), b->y(), b->w(), b->h(), FL_ALIGN_CENTER);
}
void paint(Zn_Button* b, int kind) {
  // Relies on the order of Painter: kToday and all kinds after it are today's cell. A new kind for
  // an ordinary day has to go before kToday.
  const bool today = kind >= kToday;
  fl_color(b->color());
  fl_rectf(b->x(), b->y(), b->w(), b->h());
  if (today) {
    fl_color(100);
    fl_rectf(b->x() + 1, b->y() + 1, b->w() - 2, b->h() - 2);
  }
  switch (kind) {
    case kMarked: outlines(b, 93); break;
    case kMarkedSel: outlines(b, 99); corners(b, 93); break;
    case kTodaySel: outlines(b, 99); corners(b, 60); break;
    case kTodayMarked: outlines(b, 93); break;
    case kTodayMarkedSel: outlines(b, 99); corners(b, 93); break;
    default: break;
  }
  // The frame and the number come last, so the fill and the marks cannot cover them.
  frame(b);
  label(b, today);
}
// A day button takes a drawer with no argument but the button itself, so each kind of cell used
// there needs a function of its own.
void paint_marked(Zn_Button* b) { paint(b, kMarked); }
void paint_marked_sel(Zn_Button* b) { paint(b, kMarkedSel); }
void paint_today(Zn_Button* b) { paint(b, kToday); }
void paint_today_sel(Zn_Button* b) { paint(b, kTodaySel); }
void paint_today_marked(Zn_Button* b) { paint(b, kTodayMarked); }
void paint_today_marked_sel(Zn_Button* b) { paint(b, kTodayMarkedSel); }

void notice() {
  char count[16];
  std::snprintf(count, sizeof count, "%d", g_listed);
  const char* fmt = ediary_str(260);
  // The format comes from the string table. It is used only if it takes exactly these three
  // integers, since a mismatch would make snprintf read wrong arguments.
  if (!zn_printf_format_ok(fmt, "ddd")) fmt = "%02d/%02d (%d)";
  // Languages 0 and 1 put the month first. With the fallback format, two schedules on 5 March read
  // "03/05 (2)" there and "05/03 (2)" elsewhere.
  const bool md = ZnFl::language() == 0 || ZnFl::language() == 1;
  std::snprintf(g_notice, sizeof g_notice, fmt, md ? g_sel_m : g_sel_d, md ? g_sel_d : g_sel_m, g_listed);
}

// Lists the selected day's schedules on the per-day buttons and marks the
// days of the month that hold one.
void sched_msgperday_btn_set_message() {
  if (!g_cal) return;
  // The calendar is the source of the selection. It is copied first because the rows, the notice,
  // the day list and a new entry all work from these three values.
  g_sel_y = g_cal->year();
  g_sel_m = g_cal->month();
  g_sel_d = g_cal->day();
  // All rows are emptied first, so a day with fewer schedules shows none of the previous day's.
  for (int i = 0; i < kButtons; ++i) {
    g_btn_text[i][0] = 0;
    g_btn_rec[i] = tagALARMINFO{};
    if (g_btn[i]) {
      g_btn[i]->label(g_btn_text[i]);
      g_btn[i]->redraw();
    }
  }
  g_listed = 0;
  const tagALARMTIME now = ediary_now();
  bool today_marked = false;
  each_schedule([&](const tagALARMINFO& r, const tagALARMTIME& own) {
    if (own.year != g_sel_y || own.month != g_sel_m) return;
    // Marking comes before the test for the selected day, because every day of the shown month
    // with a schedule gets a mark, not only the selected one.
    if (Zn_Button* b = g_cal->day_button(own.day)) b->owner_drawer(paint_marked);
    if (same_day(own, now.year, now.month, now.day)) today_marked = true;
    if (own.day != g_sel_d || g_listed >= kButtons) return;
    // Replaces the plain mark just set. A later schedule of the same day sets the plain mark again
    // and then comes back here, as long as rows are free.
    if (Zn_Button* b = g_cal->day_button(own.day)) b->owner_drawer(paint_marked_sel);
    std::snprintf(g_btn_text[g_listed], kText, "%02d:%02d %s", own.hour, own.minute, r.label);
    g_btn_rec[g_listed] = r;
    if (g_btn[g_listed]) g_btn[g_listed]->label(g_btn_text[g_listed]);
    ++g_listed;
  });
  // Done after the loop, since today's look depends on whether a schedule was found for it; this
  // replaces a drawer the loop may have set on the same button.
  if (Zn_Button* t = g_cal->today_button()) {
    const bool sel = now.day == g_sel_d;
    t->owner_drawer(today_marked ? (sel ? paint_today_marked_sel : paint_today_marked)
                                 : (sel ? paint_today_sel : paint_today));
  }
  notice();
  g_cal->redraw();
}

void refresh_cb(void*) { sched_msgperday_btn_set_message(); }

// The schedules of the selected day, for the day list.
void rebuild_day() {
  g_day_count = 0;
  each_schedule([&](const tagALARMINFO& r, const tagALARMTIME& own) {
    if (!same_day(own, g_sel_y, g_sel_m, g_sel_d) || g_day_count >= kDayMax) return;
    std::snprintf(g_day_text[g_day_count], kText, "%02d:%02d %s", own.hour, own.minute, r.label);
    g_day_rec[g_day_count++] = r;
  });
  // After a deletion the remembered row may no longer exist; the focus then returns to the first.
  if (g_day_focus >= g_day_count) g_day_focus = 0;
}

// Both limits must leave room: fewer than 120 schedules in all and fewer than 5 on the selected
// day. save counts again for the day actually entered, which the user may have changed.
bool room_for_new() {
  return qapp_schedule_get_msgtotal_cnt() < kSlots && sched_check_cnt_by_day(g_sel_y, g_sel_m, g_sel_d) < kDayMax;
}

void open_entry(const tagALARMINFO* r) {
  // The factory receives a pointer, and r may point into row arrays that are refilled later. The
  // static copy outlives this call, and qapp_register_schedule takes its own copy from it. A null
  // r opens an empty entry.
  static tagALARMINFO arg;
  if (r) arg = *r;
  Fl_Window* w = wm_add_app_force(qapp_register_schedule, r ? &arg : nullptr);
  ediary_open(w, nullptr);
}

void open_new() {
  if (!room_for_new()) {
    qapp_schedule_dialog_show(1);
    return;
  }
  open_entry(nullptr);
}

// The explicit refresh brings the rows and marks in line with the store, which the callers have
// just changed.
void show_calendar() {
  Fl_Window* w = wm_add_app(qapp_schedule);
  ediary_open(w, nullptr);
  sched_msgperday_btn_set_message();
}

void open_day_list() { ediary_open(wm_add_app_force(_q_app_schedule_aday_list, nullptr), nullptr); }

void del_one_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0 || !g_target_set) {
    qapp_schedule_dialog_show(10);
    return;
  }
  if (znAlarm_Delete((int)g_target.index, ZN_ALARM_CLASS_SCHEDULE) != 1) q_assert_text("znAlarm_Delete");
  // Cleared at once, so a second answer cannot delete whatever is stored in that slot later.
  g_target_set = 0;
  if (g_from_day_list) {
    g_from_day_list = 0;
    // The old day list is closed before a new one is built from the store; without this, a list
    // still showing the deleted row would remain underneath.
    wm_restore_window();
    g_rebuild = 1;
    open_day_list();
  } else {
    sched_msgperday_btn_set_message();
  }
  qapp_schedule_dialog_show(8);
}

void del_all_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) {
    qapp_schedule_dialog_show(10);
    return;
  }
  q_app_sched_all_del();
  wm_restore_window();
  show_calendar();
  qapp_schedule_dialog_show(8);
}

void del_day_cb(Fl_Widget*, void* choice) {
  if ((intptr_t)choice != 0) {
    qapp_schedule_dialog_show(10);
    return;
  }
  // Deletes by the slots copied into g_day_rec when the list was built. A failure is traced and
  // the loop goes on, so one bad slot does not keep the others.
  for (int i = 0; i < g_day_count; ++i) {
    const int ok = znAlarm_Delete((int)g_day_rec[i].index, ZN_ALARM_CLASS_SCHEDULE) == 1;
    vx::printf(ok ? "_____ Success. schedule aday delete. (list index:%d)\n"
                  : "_____ Fail. schedule aday delete. (list index:%d)\n",
               i);
  }
  g_day_count = 0;
  wm_restore_window();
  show_calendar();
  qapp_schedule_dialog_show(8);
}

// Keeps a copy of the record, since the answer arrives later through a callback that is told only
// the choice.
void ask_delete(const tagALARMINFO& r, int from_day_list) {
  g_target = r;
  g_target_set = 1;
  g_from_day_list = from_day_list;
  q_dialog_yes_no(ediary_str(2), ediary_str(257), nullptr, nullptr, 1, del_one_cb, 0, 4, 0);
}

void ask_delete_all(int text, void (*cb)(Fl_Widget*, void*)) {
  if (qapp_schedule_get_msgtotal_cnt() == 0) {
    qapp_schedule_dialog_show(11);
    return;
  }
  q_dialog_yes_no(ediary_str(506), ediary_str(text), nullptr, nullptr, 1, cb, 0, 4, 0);
}

// Accepts an i of -1, so callers may pass g_focus_btn unchecked.
bool button_has(int i) { return i >= 0 && i < g_listed && g_btn_text[i][0]; }

void cal_menu_cb(Fl_Widget*, void* choice) {
  switch ((int)(intptr_t)choice) {
    case 0: open_new(); break;
    case 1: ask_delete_all(258, del_all_cb); break;
    default: break;
  }
}

void btn_menu_cb(Fl_Widget*, void* choice) {
  const int i = g_focus_btn;
  switch ((int)(intptr_t)choice) {
    case 0: open_new(); break;
    case 1:
      if (button_has(i)) open_entry(&g_btn_rec[i]);
      else qapp_schedule_dialog_show(11);
      break;
    case 2:
      if (button_has(i)) ask_delete(g_btn_rec[i], 0);
      else qapp_schedule_dialog_show(11);
      break;
    case 3: ask_delete_all(258, del_all_cb); break;
    default: break;
  }
}

void detail_gone(Fl_Widget*, void*) {
  _q_app_alarm_ring_off();
  _alarm_dialog = nullptr;
  _q_app_alarm_screensaver_timeout_set();
}

void detail(const tagALARMINFO& r) {
  static char text[120];
  // A bell outside 0 to 5 is shown as the first one, which keeps the index inside g_bells.
  const int bell = r.ring >= 0 && r.ring < kBells ? r.ring : 0;
  std::snprintf(text, sizeof text, "%02d:%02d\n%s\n%s : %s", r.time.hour, r.time.minute, r.label, ediary_str(166),
                g_bells[bell]);
  q_dialog_info(ediary_str(3), text, detail_gone, 60, DIALOG_ICON_INFO, 0, 0, 10, 4, 0);
}

int calendar_tap(Fl_Widget*, int key) {
  if (key == (int)Q_KEY_ENTER) {
    // The day list and the entry window read the g_sel values, so they are brought up to the
    // calendar's date before either opens.
    g_sel_y = g_cal->year();
    g_sel_m = g_cal->month();
    g_sel_d = g_cal->day();
    // Enter on a day without schedules goes straight to a new entry; otherwise it opens that day's
    // list.
    if (g_listed == 0) open_new();
    else {
      g_rebuild = 1;
      open_day_list();
    }
    return 1;
  }
  if (key == (int)Q_KEY_MENU) {
    q_dialog_menu(2, g_menu_cal, cal_menu_cb, 4, 0);
    return 1;
  }
  return 0;
}

void calendar_event(Fl_Widget*, int event, void*) {
  if (!g_cal) return;
  if (event == FL_KEYBOARD) {
    // Remembers the date reached by key, so that it can be set again when the calendar is hidden.
    g_nav_y = g_cal->year();
    g_nav_m = g_cal->month();
    g_nav_d = g_cal->day();
    sched_msgperday_btn_set_message();
  } else if (event == FL_HIDE || event == 15) {
    if (g_nav_y && g_sel_y) {
      g_cal->set_date(g_nav_y, g_nav_m, g_nav_d);
      g_cal->update();
      // The rows and marks are refreshed only after the running event is over.
      ediary_defer(refresh_cb, nullptr);
    }
  }
}

int button_tap(Fl_Widget* w, int key) {
  int i = -1;
  for (int k = 0; k < kButtons; ++k)
    if (g_btn[k] == w) i = k;
  // Recorded before the menu opens, because btn_menu_cb has no other way to know the row.
  g_focus_btn = i;
  if (key == (int)Q_KEY_ENTER) {
    if (button_has(i)) detail(g_btn_rec[i]);
    // Enter is consumed on an empty row too, so it does not reach the button's own handling.
    return 1;
  }
  if (key == (int)Q_KEY_MENU) {
    q_dialog_menu(4, g_menu_day, btn_menu_cb, 4, 0);
    return 1;
  }
  return 0;
}

int window_hook(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_LEFT || key == (int)Q_KEY_RIGHT) {
    // Left and right move the focus from the rows back to the calendar.
    if (g_cal) g_cal->take_focus();
    return 1;
  }
  if (key == (int)Q_KEY_MENU) return 1;
  // The third to sixth line keys select the four rows. Q_KEY_L1 + 2 gives row 0 and Q_KEY_L6 gives
  // row 3, which relies on consecutive key codes.
  if (key >= (int)Q_KEY_L1 + 2 && key <= (int)Q_KEY_L6) {
    const int i = key - ((int)Q_KEY_L1 + 2);
    if (g_btn[i]) g_btn[i]->take_focus();
    return 1;
  }
  return 0;
}

void window_gone(Fl_Window* w) {
  // A new calendar may exist before the old one is destroyed; the old one must not clear the new
  // one's pointers.
  if (w != g_window) return;
  g_window = nullptr;
  g_cal = nullptr;
  for (Zn_Button*& b : g_btn) b = nullptr;
}

// ---- the day list ----
void day_focus_cb(Fl_Widget*, int event, void* row) {
  if (event == FL_FOCUS) g_day_focus = (int)(intptr_t)row;
}

void day_row_cb(Fl_Widget*, void* row) {
  g_day_focus = (int)(intptr_t)row;
  g_rebuild = 1;
  // The row number comes from the window as it was built, so it is checked against the present
  // count before it is used.
  if (g_day_focus < g_day_count) open_entry(&g_day_rec[g_day_focus]);
}

void day_menu_cb(Fl_Widget*, void* choice) {
  switch ((int)(intptr_t)choice) {
    case 0: g_rebuild = 1; open_new(); break;
    case 1:
      if (g_day_focus < g_day_count) {
        g_rebuild = 1;
        open_entry(&g_day_rec[g_day_focus]);
      } else {
        qapp_schedule_dialog_show(11);
      }
      break;
    case 2:
      // The 1 makes del_one_cb close this list and open a new one after the deletion.
      if (g_day_focus < g_day_count) ask_delete(g_day_rec[g_day_focus], 1);
      else qapp_schedule_dialog_show(11);
      break;
    case 3:
      if (g_day_count) q_dialog_yes_no(ediary_str(506), ediary_str(259), nullptr, nullptr, 1, del_day_cb, 0, 4, 0);
      else qapp_schedule_dialog_show(11);
      break;
    default: break;
  }
}

int day_key_cb(Fl_Widget*, void*) {
  if (Fl::event_key() != (int)Q_KEY_MENU) return 0;
  q_dialog_menu(4, g_menu_day, day_menu_cb, 4, 0);
  return 1;
}

// ---- the entry window ----
void entry_gone(Fl_Window* w) {
  if (w != g_entry) return;
  g_entry = nullptr;
  g_date_f = g_time_f = nullptr;
  g_content_f = nullptr;
  g_lead_f = g_bell_f = nullptr;
}

// Each item carries its own index as its argument. A missing field or no chosen item counts as 0:
// no lead, or the first bell.
int chosen(Zn_Choice* c) { return c && c->get_item() ? (int)(intptr_t)c->get_item()->arg : 0; }

// Runs when the pop-up of a successful save goes. The entry window closes only here, so after an
// error it stays open with what was typed.
void saved_gone(Fl_Widget*, void*) {
  if (g_entry) wm_restore_window();
  if (g_window) ediary_defer(refresh_cb, nullptr);
}

void save(void* window) {
  // The call is deferred, so the entry window it was meant for may be gone or replaced.
  if (window != g_entry || !g_entry) return;
  const char* content = g_content_f && g_content_f->get_text() ? g_content_f->get_text() : "";
  tagALARMTIME t{};
  qapp_sched_datetime_divide(g_date_f ? g_date_f->get_time() : "", g_time_f ? g_time_f->get_time() : "", &t);
  const int valid = qapp_register_schedule_valid(t);
  if (valid != 0) {
    qapp_schedule_dialog_show(valid);
    return;
  }
  const int lead = chosen(g_lead_f);
  // the day limit counts schedules by their own day, the edited one left out
  if (sched_check_cnt_by_day(t.year, t.month, t.day, g_editing ? (int)g_edited.index : -1) >= kDayMax) {
    qapp_schedule_dialog_show(1);
    return;
  }
  tagALARMINFO r{};
  // Cuts the text to 16 bytes, with one more for the terminator.
  std::snprintf(r.label, kContentMax + 1, "%s", content);
  // The record holds the reminder's time, not the schedule's. An entry for 10:00 with lead index 2
  // is stored as 09:00, and one for 00:15 with index 1 as 23:45 of the day before.
  qapp_schedule_time_adjust(&r.time, &t, kLeadMinutes * lead, 1);
  r.date_mode = 1;
  r.ring = chosen(g_bell_f);
  // For schedules this field holds the lead index; q_app_schedule_own_time needs it to get back to
  // the entered time.
  r.repeat = lead;
  if (g_editing) {
    // Checked here as well as in qapp_schedule_schedule_add, because by then the old record would
    // already have been deleted.
    if (!content[0]) {
      qapp_schedule_dialog_show(4);
      return;
    }
    // The old record goes first, so its slot is free for the new one; an edit thus works even when
    // all 120 slots are taken.
    if (znAlarm_Delete((int)g_edited.index, ZN_ALARM_CLASS_SCHEDULE) != 1) q_assert_text("znAlarm_Delete");
  }
  const int code = qapp_schedule_schedule_add(r);
  if (code != 0 && g_editing) {
    // the engine refused the new record: the old one goes back to its slot
    tagALARMINFO old = g_edited;
    if (znAlarmRegister(&old) != 1) q_assert_text("znAlarmRegister");
  }
  qapp_schedule_dialog_show(code);
}

void leave(void* window) {
  if (window == g_entry && g_entry) wm_restore_window();
}

int entry_tap(Fl_Widget* w, int key) {
  if (key == (int)Q_KEY_ENTER) {
    ediary_defer(save, g_entry);
    return 1;
  }
  if (key == (int)Q_KEY_ESCAPE) {
    const char* content = g_content_f && g_content_f->get_text() ? g_content_f->get_text() : "";
    // In the content field Escape deletes text as long as there is some. In the other fields it
    // saves when there is content and leaves when there is none.
    if (w == g_content_f && content[0]) return 0;  // the field takes its last character back
    ediary_defer(content[0] ? save : leave, g_entry);
    return 1;
  }
  return 0;
}

void bell_event(Fl_Widget*, int event, void*) {
  // The bell field has no entry_tap, so Enter reaches save through this call, and index 5 is
  // passed as the bell without a preview.
  q_app_ediary_bell_event(event, chosen(g_bell_f), kSilentBell, save, g_entry);
}

void row(int i, int label_id, const char* icon) {
  char path[96];
  auto* b = new Zn_Box_Base(9, 54 + 39 * i, 25, 23);
  (new Zn_Pixmap(const_cast<char*>(ediary_image(icon, path, sizeof path))))->label(b);
  auto* l = new Zn_Box_Base(45, 54 + 39 * i, 75, 24, ediary_str(label_id));
  l->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
}
}  // namespace

tagALARMTIME q_app_schedule_own_time(const tagALARMINFO& record) {
  tagALARMTIME own{};
  // Adds the lead back: a record stored for 09:00 with lead index 2 belongs to 10:00.
  qapp_schedule_time_adjust(&own, &record.time, kLeadMinutes * record.repeat, 0);
  return own;
}

// Works through seconds since the epoch, so day, month and year carry over: 1 March 2024 00:15
// minus 30 minutes is 29 February 23:45. Direction 0 adds, any other value subtracts.
void qapp_schedule_time_adjust(tagALARMTIME* out, const tagALARMTIME* in, int minutes, int direction) {
  if (!out || !in) return;
  QTm t = to_tm(*in);
  uint32_t v = q_os_mktime(&t);
  v = direction == 0 ? v + (uint32_t)minutes * 60u : v - (uint32_t)minutes * 60u;
  QTm b{};
  q_os_localtime(&v, &b);
  *out = tagALARMTIME{b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour, b.tm_min};
}

int sched_check_cnt_by_day(int year, int month, int day, int except) {
  int n = 0;
  each_schedule([&](const tagALARMINFO& r, const tagALARMTIME& own) {
    // An edited schedule is left out through its slot; otherwise changing one on a day that
    // already holds five would be refused.
    if ((int)r.index != except && same_day(own, year, month, day)) ++n;
  });
  return n;
}

int qapp_schedule_get_msgtotal_cnt() { return znAlarmGetHowMany(kFirst, kSlots); }

// Besides loading the texts, this selects today and forgets the date reached by key, so calling it
// again discards the user's selection.
int _q_app_sched_init() {
  for (int i = 0; i < kLeads; ++i) g_leads[i] = ediary_str(kLeadIds[i]);
  for (int i = 0; i < kBells; ++i) g_bells[i] = ediary_str(kBellIds[i]);
  g_menu_cal[0] = ediary_str(0);
  g_menu_cal[1] = ediary_str(506);
  const int day_ids[4] = {0, 1, 2, 506};
  for (int i = 0; i < 4; ++i) g_menu_day[i] = ediary_str(day_ids[i]);
  g_nav_y = g_nav_m = g_nav_d = 0;
  const tagALARMTIME now = ediary_now();
  g_sel_y = now.year;
  g_sel_m = now.month;
  g_sel_d = now.day;
  return 0;
}

int _q_app_sched_cb_reg() {
  if (g_registered) return 0;
  if (znAlarmResCB(ZN_ALARM_CLASS_SCHEDULE, schedule_cbfn, ZN_ALARM_RECORD_SIZE) < 0) {
    q_assert_text("znAlarmResCB");
    return -1;
  }
  g_registered = 1;
  return 0;
}

// Takes the codes of qapp_register_schedule_valid and qapp_schedule_schedule_add besides those of
// the deletions. Codes 2 and 3, a bad date and a bad time, share the default text.
void qapp_schedule_dialog_show(int code) {
  int title = 7, text = 32;
  switch (code) {
    case 0: title = 8; text = 23; break;
    case 1: text = 37; break;
    case 4: text = 35; break;
    case 5: text = 37; break;
    case 8: title = 8; text = 27; break;
    case 10: title = 10; text = 28; break;
    case 11: text = 38; break;
    default: break;
  }
  // Only a successful save needs follow-up work, so code 0 alone passes a callback.
  ediary_result(title, text, code == 0 ? saved_gone : nullptr);
}

Fl_Window* qapp_schedule(void*) {
  if (!g_sel_y) _q_app_sched_init();
  static char title[40];
  std::snprintf(title, sizeof title, "%s", ediary_str(157));
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(title, 0);
  w->gone = window_gone;
  g_window = w;
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  w->menu_ind_enable(1, 7);
  auto* cal = new Ediary_Keyed<Zn_Schedule>(calendar_tap, 124, 43, 195, 160);
  g_cal = cal;
  cal->set_key_handle_enable(1);
  cal->set_date(g_sel_y, g_sel_m, g_sel_d);
  cal->update();
  cal->add_event_callback(calendar_event, nullptr);
  // The box shows g_notice itself; notice() rewrites the buffer and the box keeps pointing at it.
  auto* n = new Zn_Box_Base(9, 53, 127, 16, g_notice);
  n->box(FL_FLAT_BOX);
  n->color(60);
  n->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  for (int i = 0; i < kButtons; ++i) {
    g_btn_text[i][0] = 0;
    auto* b = new Ediary_Keyed<Zn_Button>(button_tap, 9, 75 + 36 * i, 107, 28, g_btn_text[i]);
    b->labelfont(8);
    b->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
    g_btn[i] = b;
    auto* sep = new Zn_Box_Base(9, 105 + 36 * i, 107, 1);
    sep->box(FL_FLAT_BOX);
    sep->color(47);
  }
  w->add_window_callback(window_hook, nullptr);
  w->end();
  // Must follow the creation of the calendar and the buttons, since it fills them through g_cal
  // and g_btn.
  sched_msgperday_btn_set_message();
  w->first_focus = cal;
  return w;
}

Fl_Window* _q_app_schedule_aday_list(void*) {
  // the rows come from the store each time: an entry window or a deletion
  // may have changed the day meanwhile
  if (g_rebuild) vx::printf("___ Start backward _q_app_schedule_aday_list()\n");
  rebuild_day();
  g_rebuild = 0;
  static char title[48];
  const bool md = ZnFl::language() == 0 || ZnFl::language() == 1;
  std::snprintf(title, sizeof title, md ? "%s (%02d/%02d)" : "%s(%02d/%02d)", ediary_str(253), md ? g_sel_m : g_sel_d,
                md ? g_sel_d : g_sel_m);
  Fl_Group::current(nullptr);
  // A day without schedules gets a plain window with a message, because there are no rows to build
  // a list from.
  if (g_day_count == 0) {
    auto* w = new Ediary_Window<Zn_App_Window>(title, ediary_str(95), 0);
    w->end();
    return w;
  }
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(title, 1, g_day_count, 0);
  char* labels[kDayMax];
  void* args[kDayMax];
  for (int i = 0; i < g_day_count; ++i) {
    labels[i] = g_day_text[i];
    args[i] = reinterpret_cast<void*>((intptr_t)i);
  }
  w->set_label(labels, g_day_count);
  if (w->title()) w->title()->use_icon_time_label(2, 0);
  w->set_common_callback(day_row_cb, g_day_count, args);
  w->set_common_event_callback(day_focus_cb, g_day_count, args);
  w->menu_ind_enable(1, 7);
  if (w->scroll()) w->scroll()->add_window_callback(day_key_cb, nullptr);
  w->focus_row = g_day_focus;
  w->end();
  return w;
}

int q_app_sched_all_del() {
  if (znAlarm_Block_Delete(kFirst, kFirst + kSlots, ZN_ALARM_CLASS_SCHEDULE) != 1) q_assert_text("znAlarm_Block_Delete");
  // Clears only the row count; the callers refresh the calendar afterwards, which empties the row
  // texts.
  g_listed = 0;
  return 0;
}

void schedule_cbfn(tagALARMINFO* record) {
  if (!record) {
    q_assert_text("record");
    return;
  }
  q_trace("##############################################\n");
  q_trace("############## schedule Callback #############\n");
  q_trace("##############################################\n");
  int f[3];
  zn_date_in_order(ZnFl::language(), record->time.year, record->time.month, record->time.day, f);
  const char* fmt = ediary_str(283);
  // The string table's format must take five integers and a string in this order; if it does not,
  // the built-in one is used.
  if (!zn_printf_format_ok(fmt, "ddddds")) fmt = "%02d/%02d/%02d %02d:%02d\n%s";
  char text[120];
  std::snprintf(text, sizeof text, fmt, f[0], f[1], f[2], record->time.hour, record->time.minute, record->label);
  // Bell 5 brings up the pop-up without a ring.
  q_app_ediary_ring_popup(ediary_str(250), text, record->ring, record->ring == kSilentBell);
  _q_app_alarm_screensaver_timeout_clear();
}

int qapp_register_schedule_valid(tagALARMTIME t) {
  // The date is judged before the time, so an entry with both wrong reports 2. The codes go
  // straight to qapp_schedule_dialog_show.
  if (!Zn_Date::valid(t.year, t.month, t.day)) return 2;
  if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return 3;
  return 0;
}

void qapp_sched_datetime_divide(const char* date, const char* time, tagALARMTIME* out) {
  if (!out) return;
  ediary_date_parse(date, &out->year, &out->month, &out->day);
  char hh[3] = {}, mm[3] = {};
  if (time) {
    std::strncpy(hh, time, 2);
    if (std::strlen(time) > 2) std::strncpy(mm, time + 2, 2);
  }
  // "0930" gives 9 and 30. A missing part becomes -1 and not 0, so that validation refuses an
  // unfinished time instead of taking it for midnight; "09" alone gives minute -1.
  out->hour = hh[0] ? std::atoi(hh) : -1;
  out->minute = mm[0] ? std::atoi(mm) : -1;
}

// Returns 0 when stored, 1 without a free slot, 2 or 3 for a bad date or time, 4 for an empty text
// and 5 when the engine refuses. The record comes by value, so setting the slot leaves the
// caller's copy alone.
int qapp_schedule_schedule_add(tagALARMINFO record) {
  const int slot = znAlarmGetEmptyIndex(ZN_ALARM_CLASS_SCHEDULE);
  if (slot < 0) return 1;
  // The check applies to the schedule's own time, the one the user entered, not to the earlier
  // reminder.
  const tagALARMTIME own = q_app_schedule_own_time(record);
  const int valid = qapp_register_schedule_valid(own);
  if (valid != 0) return valid;
  if (!record.label[0]) return 4;
  record.index = (uint32_t)slot;
  if (znAlarmRegister(&record) != 1) return 5;
  return 0;
}

Fl_Window* qapp_register_schedule(void* record) {
  // The texts may not be loaded yet when this window is opened without the calendar; the choices
  // below need them.
  if (g_leads[0] == nullptr) _q_app_sched_init();
  g_editing = record != nullptr;
  // Copied because the argument is open_entry's static buffer, which the next opening overwrites.
  if (record) g_edited = *static_cast<tagALARMINFO*>(record);
  std::snprintf(g_entry_title, sizeof g_entry_title, "%s", ediary_str(record ? 252 : 251));
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(g_entry_title, 0);
  w->gone = entry_gone;
  g_entry = w;
  w->box(FL_FLAT_BOX);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  const char* icons[5] = {"05_ediary_icon_date.bmp", "05_ediary_icon_time.bmp", "05_ediary_icon_memo.bmp",
                          "05_ediary_icon_alarm.bmp", "05_ediary_icon_bell.bmp"};
  const int labels[5] = {244, 165, 3, 245, 166};
  for (int i = 0; i < 5; ++i) row(i, labels[i], icons[i]);
  g_date_f = new Ediary_Keyed<Zn_Text_Time>(entry_tap, 131, 49, 180, 27);
  g_date_f->set_style(ZN_TIME_STYLE_DATE);
  g_date_f->color(60);
  g_time_f = new Ediary_Keyed<Zn_Text_Time>(entry_tap, 131, 88, 180, 27);
  g_time_f->set_style(ZN_TIME_STYLE_TIME);
  g_time_f->color(60);
  g_content_f = new Ediary_Keyed<Zn_Text>(entry_tap, 131, 127, 180, 27);
  g_content_f->set_style(ZN_TEXT_STYLE_SCROLL);
  g_content_f->set_mode_window_enable(1);
  g_content_f->set_maxbytes(kContentMax);
  g_content_f->color(60);
  g_lead_f = new Ediary_Keyed<Zn_Choice>(entry_tap, 131, 166, 180, 27);
  g_lead_f->color(60);
  // The item's argument is its index, which chosen() reads back when saving; the bells below do
  // the same.
  for (int i = 0; i < kLeads; ++i) g_lead_f->add(g_leads[i], nullptr, nullptr, nullptr, (void*)(intptr_t)i);
  g_bell_f = new Zn_Choice(131, 205, 180, 27);
  g_bell_f->color(60);
  for (int i = 0; i < kBells; ++i) g_bell_f->add(g_bells[i], nullptr, nullptr, nullptr, (void*)(intptr_t)i);
  g_bell_f->add_event_callback(bell_event, nullptr);
  char digits[16];
  if (record) {
    // Shows the time the user entered, not the stored reminder time, so saving without a change
    // subtracts the lead only once.
    const tagALARMTIME own = q_app_schedule_own_time(g_edited);
    ediary_date_digits(own.year, own.month, own.day, digits, sizeof digits);
    g_date_f->set_time(digits);
    std::snprintf(digits, sizeof digits, "%02d%02d", own.hour, own.minute);
    g_time_f->set_time(digits);
    g_content_f->set_text(g_edited.label);
    // Stored values outside the choices are ignored, which leaves the field at its initial item.
    if (g_edited.repeat >= 0 && g_edited.repeat < kLeads) g_lead_f->set_item_focus(g_edited.repeat, 0);
    if (g_edited.ring >= 0 && g_edited.ring < kBells) g_bell_f->set_item_focus(g_edited.ring, 0);
  } else {
    // A new entry starts on the day selected in the calendar; its time is not preset.
    ediary_date_digits(g_sel_y, g_sel_m, g_sel_d, digits, sizeof digits);
    g_date_f->set_time(digits);
  }
  w->end();
  w->first_focus = g_date_f;
  return w;
}

Zn_Schedule* q_app_schedule_calendar() { return g_cal; }
// An existing row without a schedule gives an empty string; null means that i is out of range.
const char* q_app_schedule_day_text(int i) { return i >= 0 && i < kButtons ? g_btn_text[i] : nullptr; }
int q_app_schedule_listed() { return g_listed; }
const char* q_app_schedule_notice() { return g_notice; }
