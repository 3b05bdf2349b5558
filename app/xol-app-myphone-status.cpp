// The My-phone status window (see xol-app-myphone-status.h).
#include "app/xol-app-myphone-status.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-widget/varesco/src/zn_double_button.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"

namespace {

// Builds a scrolling window of two-part buttons, a fixed label on the left and the present state
// on the right. The factory takes the row count from the protocol type, fills the static label and
// value arrays, and makes one button over each pair. A pressed row goes through a single callback,
// which opens a registered screen or makes a call-manager request. Later updates rewrite one value
// buffer and redraw its button, provided g_window is set. Buttons, texts and the remembered row
// are shared statics, so they describe the window built last.
constexpr int kStrError = 7, kStrInfo = 8, kStrEmpty = 38, kStrNew = 246, kStrHour = 273, kStrMinute = 274,
              kStrOff = 399, kStrTitle = 570, kStrNone = 596, kStrDnd = 602, kStrForward = 603, kStrNotBuilt = 696;
constexpr int kLockTexts[3] = {412, 413, 414};
constexpr int kForwardTexts[4] = {597, 598, 599, 591};   // kinds 1, 2, 3 and 5
constexpr Fl_Font kFont = 10;
constexpr int kPriority = 4;
// Row i starts at y = 49 + 39 * i; with a height of 31 this leaves 8 pixels between rows, and the
// fifth row ends at 236.
constexpr int kRowX = 4, kRowY = 49, kRowPitch = 39, kRowW = 295, kRowH = 31, kLabelW = 161;

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

Zn_Double_Button* btn[Q_APP_STATUS_ROWS];
char* app_main_entry[Q_APP_STATUS_ROWS];
char value[Q_APP_STATUS_ROWS][Q_APP_STATUS_VALUE_LEN];
// A variable despite its name: the factory sets it to 10 or 5 at each build, and the row checks
// below depend on it.
int Q_APP_STATUS_MENU_MAX = Q_APP_STATUS_ROWS;
int Q_APP_FORWARD_MAX = 6;
// The row last pressed or focused. It outlives the window, so that a rebuilt one can scroll back
// to it.
int item_index = 0;
Fl_Window* g_window = nullptr;
QAppStatusScreens g_screens{};

bool kp() { return get_protocol_type() != 0; }

// The shared records are read under the call manager's lock.
struct AppLock {
  _QApp* app;
  // A missing mutex means no locking; the record pointers themselves must still be checked by the
  // user of the lock.
  explicit AppLock(_QApp* a) : app(a) {
    if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  }
  ~AppLock() {
    if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  }
};

void set_text(int row, const char* text) { pbook_copy(value[row], Q_APP_STATUS_VALUE_LEN, text); }

// Row 0: the first forwarding flag that is set decides the text, so on[0] hides the others.
void forward_value(_QApp* app) {
  if (!app->forward) {
    set_text(0, str(kStrNone));
    return;
  }
  QCmForward f;
  {
    // The whole record is copied, so the text can be put together after the lock is released.
    AppLock lk(app);
    f = *app->forward;
  }
  int kind = 0;
  // With a limit of 6 the flags 0 to 4 are looked at, with 5 only 0 to 3, so kind 5 cannot come up
  // in the five-row window.
  for (int j = 0; j < Q_APP_FORWARD_MAX - 1 && j < Q_CM_FORWARD_TYPES; ++j) {
    if (!f.on[j]) continue;
    // Flags 1 and 2 together give kind 4, which shows both names and no number. Flag 3 alone also
    // gives 3 + 1 = 4 and the same text.
    kind = (j == 1 && f.on[2]) ? 4 : j + 1;
    break;
  }
  char text[2 * Q_APP_STATUS_VALUE_LEN];
  if (kind == 0) {
    std::snprintf(text, sizeof text, "%s", str(kStrNone));
  } else if (kind == 4) {
    std::snprintf(text, sizeof text, "%s, %s", str(598), str(599));
  } else {
    // kinds 1, 2, 3 name forward numbers 0, 1, 2; kind 5 number 4
    const int number = kind == 5 ? 4 : kind - 1;
    // Kind 2 takes text 598 and dest[1]; kind 5 takes the fourth text, 591, and dest[4]. Kind 4
    // must have been handled before, as it has no entry in the table.
    std::snprintf(text, sizeof text, "%s (%s)", str(kForwardTexts[kind == 5 ? 3 : kind - 1]), f.dest[number]);
  }
  set_text(0, text);
}

void absence_value(_QApp* app) {
  if (!app->phone_setup) {
    set_text(2, str(kStrNone));
    return;
  }
  char name[17] = {};
  uint32_t in_force;
  {
    AppLock lk(app);
    in_force = app->phone_setup->prog_msg;
    // Messages count from 1 in steps of 17 bytes: message 3 starts at 17 * 2 = 34. Copying 16
    // bytes into the zeroed 17 keeps the last byte as terminator. A number outside 1 to 20 leaves
    // the name empty.
    if (in_force >= 1 && in_force <= 20 && app->program_msg) std::memcpy(name, app->program_msg + 17 * (in_force - 1), 16);
  }
  set_text(2, in_force == 0 || !name[0] ? str(kStrNone) : name);
}

void lock_value(_QApp* app) {
  uint32_t lock = 0;
  if (app->phone_setup) {
    AppLock lk(app);
    lock = app->phone_setup->lock;
  }
  // Values above 2 share the third text, which keeps the index inside the table; without a
  // settings record the lock counts as 0.
  set_text(5, str(kLockTexts[lock > 2 ? 2 : lock]));
}

// Alarm rows 6..8; false when a slot in use could not be read.
bool alarm_value(int row, int slot, int alarm_class) {
  if (znAlarmIsEmptyIndex(slot) == 1) {
    set_text(row, str(kStrNone));
    return true;
  }
  tagALARMINFO a{};
  if (znAlarmGet_Entry(slot, alarm_class, &a) != 0) {
    q_assert_text("znAlarmGet_Entry");
    return false;
  }
  // A slot in use can still hold no alarm: date mode -1 reads as none, and this is a success, so
  // the rows after it are filled too.
  if (a.date_mode == -1) {
    set_text(row, str(kStrNone));
    return true;
  }
  char text[2 * Q_APP_STATUS_VALUE_LEN];
  // An alarm at 7:05 gives "07", the hour text, a space, "05" and the minute text.
  std::snprintf(text, sizeof text, "%02d%s %02d%s", (int)a.time.hour, str(kStrHour), (int)a.time.minute,
                str(kStrMinute));
  set_text(row, text);
  return true;
}

// Puts the row's buffer on its button. Rows that the present window does not have are skipped, so
// the caller sets the value first and need not check.
void redraw_row(int row) {
  if (row < 0 || row >= Q_APP_STATUS_MENU_MAX || !btn[row]) return;
  btn[row]->second_string(value[row]);
  btn[row]->redraw();
  flush_lcd();
}

void not_built() {
  q_dialog_info(str(kStrInfo), str(kStrNotBuilt), nullptr, 2, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

// A window opened from a row: destroyed when it is left, focused.
void show_opened(Fl_Window* w) {
  if (!w) return;
  wm_add_app_attr(w, 0, 1, app_myphone_status_window);
  wm_set_focus(w);
}

void open_rebuilt(QAppFactory f, void* arg) {
  if (!f) {
    not_built();
    return;
  }
  show_opened(wm_add_app_force(f, arg));
}

class StatusWindow : public Zn_App_Window {
 public:
  StatusWindow() : Zn_App_Window(str(kStrTitle), 1) {}
  // A new window can be built before the old one is destroyed. By then g_window names the new one,
  // and the comparison keeps the old destructor from clearing the new window's buttons.
  ~StatusWindow() override {
    if (g_window == this) {
      g_window = nullptr;
      for (Zn_Double_Button*& b : btn) b = nullptr;
    }
  }
  void show() override {
    Zn_App_Window::show();
    // A focus already inside the window is kept, as when a row was focused on purpose; otherwise
    // the list scrolls to the remembered row. That row can come from a longer window, hence the
    // range check.
    Fl_Widget* f = Fl::focus();
    if (f && contains(f)) return;
    if (scroll() && item_index >= 0 && item_index < scroll()->children()) scroll()->scroll_to_index(item_index);
  }
};

// The initialiser exists for its side effect: it registers the hook at program start. The hook
// forgets the pointers without deleting the widgets.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             g_window = nullptr;
                             for (Zn_Double_Button*& b : btn) b = nullptr;
                             item_index = 0;
                           }),
                           true);

}  // namespace

// The texts are fetched again at each build. Row 1 has another label when the protocol type is 0.
void q_app_myphone_status_init() {
  static const int kLabels[Q_APP_STATUS_ROWS] = {589, 591, 590, 488, 487, 592, 155, 172, 173, 603};
  for (int i = 0; i < Q_APP_STATUS_ROWS; ++i) app_main_entry[i] = str(kLabels[i]);
  if (!kp()) app_main_entry[1] = str(642);
}

void q_app_myphone_status_set_value() {
  _QApp* app = q_app_get_handle();
  forward_value(app);
  uint32_t dnd = 0, server = 0, sms = 0;
  // The three settings are read under one lock so that they belong together. The block ends before
  // absence_value and lock_value take the same lock themselves.
  if (app->phone_setup) {
    AppLock lk(app);
    dnd = app->phone_setup->dnd;
    server = app->phone_setup->server_msg_count;
    sms = app->phone_setup->sms_count;
  }
  set_text(1, str(dnd ? kStrDnd : kStrNone));
  absence_value(app);
  char text[2 * Q_APP_STATUS_VALUE_LEN];
  // A count of 3 shows as "03" followed by the text for new messages.
  std::snprintf(text, sizeof text, "%02d%s", (int)server, str(kStrNew));
  set_text(3, text);
  std::snprintf(text, sizeof text, "%02d%s", (int)sms, str(kStrNew));
  set_text(4, text);
  // The five-row window ends with row 4; the lock, alarm and last forwarding rows are left out.
  if (Q_APP_STATUS_MENU_MAX <= 5) return;
  lock_value(app);
  // a slot that cannot be read stops the filling: the rows after it keep
  // their earlier texts
  if (!alarm_value(6, ZN_ALARM_MORNING_SLOT, ZN_ALARM_CLASS_MORNING) || !alarm_value(7, 0, ZN_ALARM_CLASS_ALARM) ||
      !alarm_value(8, 1, ZN_ALARM_CLASS_ALARM))
    return;
  // Zeroed first, so that a missing forwarding record reads as switched off.
  QCmForward f{};
  if (app->forward) {
    AppLock lk(app);
    f = *app->forward;
  }
  if (f.on[5]) {
    std::snprintf(text, sizeof text, "%s (%s)", str(kStrForward), f.dest[4]);
    set_text(9, text);
  } else {
    set_text(9, str(kStrOff));
  }
}

Fl_Window* app_myphone_status_window(void*) {
  // Both limits must be set before the values are filled: one decides where the filling stops, the
  // other how many forwarding flags count.
  Q_APP_STATUS_MENU_MAX = kp() ? 10 : 5;
  Q_APP_FORWARD_MAX = kp() ? 6 : 5;
  // FLTK adds new widgets to the current group; clearing it keeps the window from becoming a child
  // of one still being built.
  Fl_Group::current(nullptr);
  auto* w = new StatusWindow();
  if (w->title()) w->title()->use_icon_time_label(7, 1);
  q_app_myphone_status_init();
  // Emptied because the filling can stop at an unreadable alarm; the rows after it then stay blank
  // instead of showing texts from an earlier window.
  for (auto& v : value) v[0] = 0;
  q_app_myphone_status_set_value();
  for (int i = 0; i < Q_APP_STATUS_MENU_MAX; ++i) {
    auto* b = new Zn_Double_Button(kRowX, kRowY + kRowPitch * i, kRowW, kRowH, app_main_entry[i], value[i],
                                   i < 9 ? i + 1 : 1);
    b->first_string_align(FL_ALIGN_LEFT);
    b->second_string_align(FL_ALIGN_RIGHT);
    b->set_first_box_width(kLabelW);
    b->set_space_width(3);
    b->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
    // The row number itself travels in the callback's pointer argument and is cast back there.
    b->callback(q_app_myphone_status_callback, reinterpret_cast<void*>((intptr_t)i));
    btn[i] = b;
  }
  // Buttons of an earlier ten-row window must not stay reachable; redraw_row and the focus
  // function take null as a row that is not there.
  for (int i = Q_APP_STATUS_MENU_MAX; i < Q_APP_STATUS_ROWS; ++i) btn[i] = nullptr;
  if (w->scroll()) {
    w->scroll()->set_items_per_page(5);
    w->scroll()->add_window_callback(q_app_myphone_status_window_cb, nullptr);
  }
  w->end();
  g_window = w;
  return w;
}

void q_app_myphone_status_callback(Fl_Widget*, void* row) {
  const int i = (int)(intptr_t)row;
  _QApp* app = q_app_get_handle();
  // Stored before anything opens, so the window comes back at this row.
  item_index = i;
  switch (i) {
    case 0: open_rebuilt(g_screens.forward_window, nullptr); break;
    case 1: q_app_cm_req_soft_key(app, 1, 41); break;
    case 2: open_rebuilt(g_screens.absence_window, reinterpret_cast<void*>((intptr_t)1)); break;
    case 3: q_app_cm_req_soft_key(app, 1, kp() ? 139 : 8); break;
    // Not done through open_rebuilt, because a null window here means an empty box and gets its
    // own message, and the free function has to be attached to the window.
    case 4: {
      if (!g_screens.mesg_sub_store) {
        not_built();
        break;
      }
      Fl_Window* w = wm_add_app_force(g_screens.mesg_sub_store, reinterpret_cast<void*>((intptr_t)3));
      if (!w) {
        q_dialog_info(str(kStrError), str(kStrEmpty), nullptr, 2, DIALOG_ICON_ALERT, 0, 0, kFont, kPriority, 0);
        break;
      }
      if (g_screens.mesg_sub_store_free) wm_add_app_free_handle(w, g_screens.mesg_sub_store_free);
      show_opened(w);
      break;
    }
    case 5: q_app_myphone_lock_phone(1); break;
    case 6:
      if (g_screens.alarm_init) g_screens.alarm_init();
      if (!g_screens.morningcall) {
        not_built();
        break;
      }
      show_opened(wm_add_app(g_screens.morningcall));
      break;
    case 7:
    case 8:
      if (g_screens.alarm_init) g_screens.alarm_init();
      // Rows 7 and 8 pass 0 and 1, the same slots their values were read from.
      open_rebuilt(g_screens.set_alarm, reinterpret_cast<void*>((intptr_t)(i - 7)));
      break;
    // This row shows its state and has no action.
    case 9: break;
    default: q_assert_text("row"); break;
  }
}

int q_app_myphone_status_window_cb(Fl_Widget*, void*) {
  if (Fl::event_key() == (int)Q_KEY_ESCAPE && q_app_get_handle()->current_window == Q_APP_STATE_SHORT) {
    // opened again from the idle screen, the window starts at its first row
    item_index = 0;
    q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
    return 1;
  }
  return 0;
}

// Does nothing without a window or for a row it lacks, so other screens can call it at any time.
void status_win_set_focus_index(int row) {
  if (!g_window || row < 0 || row >= Q_APP_STATUS_MENU_MAX || !btn[row]) return;
  if (row == 2) {
    absence_value(q_app_get_handle());
    redraw_row(2);
  }
  item_index = row;
  btn[row]->take_focus();
}

void refresh_lock_status() {
  // Row 5 exists only in the ten-row window.
  if (!g_window || Q_APP_STATUS_MENU_MAX <= 5) return;
  lock_value(q_app_get_handle());
  redraw_row(5);
}

void q_app_myphone_status_register_screens(const QAppStatusScreens* s) {
  if (!s) {
    g_screens = QAppStatusScreens{};
    return;
  }
  // Entries are merged one by one, so owners can register separately; a null entry cannot remove
  // an earlier one.
  if (s->forward_window) g_screens.forward_window = s->forward_window;
  if (s->absence_window) g_screens.absence_window = s->absence_window;
  if (s->mesg_sub_store) g_screens.mesg_sub_store = s->mesg_sub_store;
  if (s->mesg_sub_store_free) g_screens.mesg_sub_store_free = s->mesg_sub_store_free;
  if (s->morningcall) g_screens.morningcall = s->morningcall;
  if (s->set_alarm) g_screens.set_alarm = s->set_alarm;
  if (s->alarm_init) g_screens.alarm_init = s->alarm_init;
}

int q_app_myphone_status_rows() { return Q_APP_STATUS_MENU_MAX; }

const char* q_app_myphone_status_label(int row) {
  // Null for a row out of range, and for any row before the labels are first filled.
  return row >= 0 && row < Q_APP_STATUS_ROWS ? app_main_entry[row] : nullptr;
}

const char* q_app_myphone_status_value(int row) {
  return row >= 0 && row < Q_APP_STATUS_ROWS ? value[row] : nullptr;
}
