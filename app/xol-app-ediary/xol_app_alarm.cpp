// The two alarms (slots 0 and 1) and the morning call (slot 132) of the
// e-diary: their set-up window, the alarm list with its check marks, the
// callback through which the alarm engine rings them, the one ringing
// pop-up that schedules and D-days share, and the alarm icon of the status
// bar. The slots themselves are the alarm engine's.
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/xol-app-ediary/xol_app_ediary.h"
#include "app/xol-app-ediary/xol_app_ediary_ui.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_button.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_date.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_time.h"
#include "gui/gui-widget/varesco/src/zn_time_text.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "target/boot.h"

// The ringing pop-up now open, or null. Alarms, schedules and D-days share it, so a new ring
// replaces the one before; see q_app_ediary_ring_popup.
Zn_App_Dialog* _alarm_dialog = nullptr;

Q_TRACE_UNIT(Q_MOD_APP);

namespace {
constexpr int kIconAlarm = 8;
constexpr int kStrMorning = 155, kStrAlarm = 156, kStrOn = 20, kStrOff = 21, kStrClock = 57;
constexpr int kStrInfo = 8, kStrError = 7, kStrSaved = 23, kStrOffText = 25, kStrWrongTime = 32;
constexpr int kRingIds[Q_APP_ALARM_RINGS] = {338, 339, 340, 341, 342, 343, 344, 358,
                                             359, 360, 361, 362, 363, 364, 179};
constexpr int kLabelIds[3] = {165, 166, 167};
const char* const kRowIcons[3] = {"05_ediary_icon_time.bmp", "05_ediary_icon_bell.bmp",
                                  "05_ediary_icon_repeat.bmp"};
// The order matters: the key handling steps with g_cur + 1 and g_cur - 1 through time, ring and
// repeat.
enum Element { kOn, kOff, kTime, kRing, kRepeat, kElements };
enum Result { kResultSaved, kResultOff, kResultWrong };

char* g_rings[Q_APP_ALARM_RINGS];
char* g_labels[3];
char* g_repeat_morning[3];
char* g_repeat_alarm[2];
// Title 0 is the morning call's; alarm n uses title n + 1.
char g_titles[3][40];

// Slot and class of the window built last; saving and switching off work on these.
int g_slot = 0;
int g_class = ZN_ALARM_CLASS_ALARM;
// The set-up window's widgets by Element, all null while there is no window. The typed accessors
// below cast without a check, so each place must hold the widget type setup_window puts there.
Fl_Widget* g_el[kElements] = {};
int g_cur = kOff;
// Kept so that result_gone, which runs after the message, knows whether to leave the set-up
// window.
int g_result = kResultSaved;
Fl_Window* g_window = nullptr;
int g_registered = 0;
// 1 while the ring chooser has the key tone switched off, so that it is switched on again once and
// not at every leaving event.
int g_keytone_off = 0;

// A reset forgets the pointers without deleting the widgets. Clearing g_registered lets
// _q_app_alarm_cb_reg register with the engine again.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             _alarm_dialog = nullptr;
                             g_window = nullptr;
                             for (Fl_Widget*& e : g_el) e = nullptr;
                             g_registered = 0;
                           }),
                           true);

Zn_Check_Button* on_button() { return static_cast<Zn_Check_Button*>(g_el[kOn]); }
Zn_Text_Time* time_field() { return static_cast<Zn_Text_Time*>(g_el[kTime]); }
Zn_Choice* chooser(int e) { return static_cast<Zn_Choice*>(g_el[e]); }

// A slot can be filled and yet off: date_mode -1 marks an alarm switched off that keeps its time.
// An empty slot and a failed read also count as off.
bool slot_on(int slot) {
  if (znAlarmIsEmptyIndex(slot) == 1) return false;
  tagALARMINFO r{};
  if (znAlarmGetEnt_conf(slot, &r) != 0) return false;
  return r.date_mode != -1;
}

// An element that is out of range or not built leaves both the focus and g_cur as they were.
void focus(int e) {
  if (e < 0 || e >= kElements || !g_el[e]) return;
  g_cur = e;
  g_el[e]->take_focus();
}

// After a wrong time the user stays in the set-up window to correct it; after saving or switching
// off, the window is left.
void result_gone(Fl_Widget*, void*) {
  if (g_result != kResultWrong) wm_restore_window();
}

void _q_app_result(int mode) {
  g_result = mode;
  if (mode == kResultWrong) ediary_result(kStrError, kStrWrongTime, result_gone);
  else ediary_result(kStrInfo, mode == kResultSaved ? kStrSaved : kStrOffText, result_gone);
}

// The argument of an item is its index, put there by setup_window. With no chooser or no item the
// result is 0, the first entry.
int choice_value(int e) {
  Zn_Choice* c = chooser(e);
  if (!c || !c->get_item()) return 0;
  return (int)(intptr_t)c->get_item()->arg;
}

// Changes a stored record by deleting its slot and registering the altered copy, so the caller
// must pass a complete record and not just the changed member.
void reregister(tagALARMINFO* r, int alarm_class) {
  if (znAlarm_Delete((int)r->index, alarm_class) != 1) q_assert_text("znAlarm_Delete");
  if (znAlarmRegister(r) != 1) q_assert_text("znAlarmRegister");
}

// Builds a new record from the widgets and puts it in the slot. The field's text is hours then
// minutes, two characters each: "0730" gives 7 and 30, and " 7 5" gives 7 and 5, as atoi skips the
// blank.
void _q_app_set() {
  const int ring = choice_value(kRing), repeat = choice_value(kRepeat);
  const char* digits = time_field() ? time_field()->get_time() : "";
  char hh[3] = {}, mm[3] = {};
  std::strncpy(hh, digits, 2);
  if (std::strlen(digits) > 2) std::strncpy(mm, digits + 2, 2);
  // atoi would read letters as 0 and accept a sign, so anything but digits and blanks is refused
  // before the numbers are used. A text of two characters or fewer leaves mm empty and is refused
  // too.
  const bool digits_ok = std::strspn(hh, " 0123456789") == std::strlen(hh) && std::strspn(mm, " 0123456789") == std::strlen(mm);
  const int hour = std::atoi(hh), minute = std::atoi(mm);
  if (!digits_ok || !hh[0] || !mm[0] || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    _q_app_result(kResultWrong);
    return;
  }
  tagALARMINFO r{};
  r.index = (uint32_t)g_slot;
  std::snprintf(r.label, sizeof r.label, "alarm");
  const tagALARMTIME now = ediary_now();
  // Today's date with the time entered; the date may still move for an alarm that rings once.
  r.time = tagALARMTIME{now.year, now.month, now.day, hour, minute};
  r.ring = ring;
  // For the morning call, repeat selects the days and date_mode stays 0. For an alarm, date_mode 1
  // means ring once, and repeat holds the same choice so that it survives when date_mode becomes
  // -1.
  if (g_class == ZN_ALARM_CLASS_MORNING) {
    r.date_mode = 0;
    r.repeat = repeat;
  } else {
    r.date_mode = repeat;
    r.repeat = repeat;
    // A single alarm whose time has passed today needs a later date: at 14:30, 07:15 is moved on,
    // while 14:30 itself stays today. If the calculation fails, today's date is kept.
    if (repeat == 1 && (now.hour > hour || (now.hour == hour && now.minute > minute))) {
      tagALARMTIME next{};
      if (q_app_lib_dday_date_cal(1, 1, r.time, &next) == 0) r.time = next;
    }
  }
  // An occupied slot is emptied before the new record goes in; an empty one has nothing to delete.
  if (znAlarmIsEmptyIndex(g_slot) != 1 && znAlarm_Delete(g_slot, g_class) != 1) q_assert_text("znAlarm_Delete");
  if (znAlarmRegister(&r) != 1) q_assert_text("znAlarmRegister");
  qapp_alarm_set_top_icon();
  _q_app_result(kResultSaved);
}

// Switching off does not empty the slot. The record goes back with date_mode -1, so the window can
// show its time, ring and repeat again next time. A slot that was already empty stays so.
void _q_app_cancel() {
  if (znAlarmIsEmptyIndex(g_slot) != 1) {
    tagALARMINFO r{};
    if (znAlarmGet_Entry(g_slot, g_class, &r) == 0) {
      r.date_mode = -1;
      reregister(&r, g_class);
    } else {
      q_assert_text("znAlarmGet_Entry");
    }
  }
  qapp_alarm_set_top_icon();
  _q_app_result(kResultOff);
}

void apply(void* window) {
  // This runs deferred, so the window it was asked for may be gone or replaced by then; the
  // request is then dropped.
  if (window != g_window || !g_window) return;
  if (on_button() && on_button()->value()) _q_app_set();
  else _q_app_cancel();
}

void _q_app_main_window_cb(Fl_Widget* w, void*) {
  if (Fl::event_key() != (int)Q_KEY_ENTER) return;
  // the radio buttons take their state from the key before their callback
  if (w == g_el[kOff] && on_button()) on_button()->value(0);
  if (w == g_el[kOn] && on_button()) on_button()->value(1);
  // Put off until the key has been handled, because applying opens a message that may end with
  // this window being left.
  ediary_defer(apply, g_window);
}

void _q_app_alarm_bell_cb(Fl_Widget*, int event, void*) {
  // The ring chooser does not get element_focus_cb, so it records its own focus here.
  if (event == FL_FOCUS) g_cur = kRing;
  q_app_ediary_bell_event(event, choice_value(kRing), Q_APP_ALARM_SILENT, apply, g_window);
}

// Remembers the element that takes the focus, as the key handling starts from it.
void element_focus_cb(Fl_Widget* w, int event, void*) {
  if (event != FL_FOCUS) return;
  for (int e = 0; e < kElements; ++e)
    if (g_el[e] == w) g_cur = e;
}

// Moves the focus between the elements; returning 1 keeps the key from further handling, 0 lets it
// go on. The L and R keys are swallowed.
int _q_app_alarm_key_event(Fl_Widget*, void*) {
  const int key = Fl::event_key();
  if ((key >= (int)Q_KEY_L1 && key <= (int)Q_KEY_L6) || (key >= (int)Q_KEY_R1 && key <= (int)Q_KEY_R6)) return 1;
  const bool on = on_button() && on_button()->value();
  switch (key) {
    case Q_KEY_LEFT:
    case Q_KEY_RIGHT:
      // Left and Right swap On and Off. On the other elements they are passed on, so the time
      // field and the choosers can use them.
      if (g_cur == kOn || g_cur == kOff) {
        focus(g_cur == kOn ? kOff : kOn);
        return 1;
      }
      return 0;
    case Q_KEY_UP:
      // Up from On wraps to the repeat chooser, and from the time it goes to whichever of On and
      // Off is checked. From the ring and the repeat it goes one element back.
      if (g_cur == kOff) focus(kOn);
      else if (g_cur == kOn) focus(kRepeat);
      else if (g_cur == kTime) focus(on ? kOn : kOff);
      else focus(g_cur - 1);
      return 1;
    case Q_KEY_DOWN:
      // Down treats On and Off as one row: both lead to the time. From the repeat it wraps to On.
      if (g_cur == kRepeat) focus(kOn);
      else if (g_cur == kOn || g_cur == kOff) focus(kTime);
      else focus(g_cur + 1);
      return 1;
    default: return 0;
  }
}

void window_gone(Fl_Window* w) {
  // When another set-up window has already taken over g_window and g_el, the end of the older one
  // must not clear them.
  if (w != g_window) return;
  g_window = nullptr;
  for (Fl_Widget*& e : g_el) e = nullptr;
}

// The set-up window of a slot, titled by the text given.
Fl_Window* setup_window(int slot, int alarm_class, char* title) {
  // Set before anything else, as the callbacks attached below find their slot and class in these
  // globals.
  g_slot = slot;
  g_class = alarm_class;
  Fl_Group::current(nullptr);
  auto* w = new Ediary_Window<Zn_App_Window>(title, 0);
  w->gone = window_gone;
  g_window = w;
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  auto* clock = new Zn_Time_Label(32, 51, 255, 24);
  clock->time_format(ediary_str(kStrClock));
  clock->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  auto* rule = new Zn_Box_Base(32, 74, 255, 1);
  rule->box(FL_FLAT_BOX);
  rule->color(64);
  auto* on = new Zn_Check_Button(20, 89, 140, 25, ediary_str(kStrOn));
  auto* off = new Zn_Check_Button(160, 89, 140, 25, ediary_str(kStrOff));
  for (Zn_Check_Button* b : {on, off}) {
    b->type(ZN_RADIO_BUTTON);
    b->style(2);
    b->callback(_q_app_main_window_cb, nullptr);
  }
  on->value(1);
  off->value(0);
  g_el[kOn] = on;
  g_el[kOff] = off;
  const int ys[3] = {127, 166, 205};
  char path[96];
  for (int r = 0; r < 3; ++r) {
    auto* icon = new Zn_Box_Base(9, ys[r], 25, 23);
    (new Zn_Pixmap(const_cast<char*>(ediary_image(kRowIcons[r], path, sizeof path))))->label(icon);
    auto* label = new Zn_Box_Base(40, ys[r], 110, 24, g_labels[r]);
    label->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  }
  auto* t = new Zn_Text_Time(144, ys[0], 154, 24);
  t->set_style(ZN_TIME_STYLE_TIME);
  t->color(60);
  t->callback(_q_app_main_window_cb, nullptr);
  g_el[kTime] = t;
  auto* ring = new Zn_Choice(144, ys[1], 154, 24);
  ring->color(60);
  // The item's argument is the ring number itself, which choice_value reads back and the record
  // stores.
  for (int i = 0; i < Q_APP_ALARM_RINGS; ++i) ring->add(g_rings[i], nullptr, nullptr, nullptr, (void*)(intptr_t)i);
  g_el[kRing] = ring;
  auto* repeat = new Zn_Choice(144, ys[2], 154, 24);
  repeat->color(60);
  const bool morning = alarm_class == ZN_ALARM_CLASS_MORNING;
  // The morning call offers three repeat modes, an alarm two.
  for (int i = 0; i < (morning ? 3 : 2); ++i)
    repeat->add(morning ? g_repeat_morning[i] : g_repeat_alarm[i], nullptr, nullptr, nullptr, (void*)(intptr_t)i);
  repeat->callback(_q_app_main_window_cb, nullptr);
  repeat->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
  g_el[kRepeat] = repeat;
  for (int e = 0; e < kElements; ++e)
    if (e != kRing) zn_ext(g_el[e])->add_event_callback(element_focus_cb, nullptr);
  ring->add_event_callback(_q_app_alarm_bell_cb, nullptr);
  // Off is the state of an empty slot; a stored record may change it below.
  g_cur = kOff;
  tagALARMINFO r{};
  if (znAlarmIsEmptyIndex(slot) != 1 && znAlarmGet_Entry(slot, alarm_class, &r) == 0) {
    char digits[8];
    // Blank-padded to the four characters _q_app_set takes apart: 7:05 becomes " 7 5". The
    // remainder by 100 keeps each number to two digits.
    std::snprintf(digits, sizeof digits, "%2d%2d", r.time.hour % 100, r.time.minute % 100);
    t->set_time(digits);
    // A ring number outside the list leaves the chooser as built; the repeat below is held to its
    // item count in the same way.
    if (r.ring >= 0 && r.ring < Q_APP_ALARM_RINGS) ring->set_item_focus(r.ring, 0);
    if (r.repeat >= 0 && r.repeat < repeat->item_count()) repeat->set_item_focus(r.repeat, 0);
    // The focus starts on the button matching the record, so a switched-off alarm opens on Off
    // with its old values shown.
    g_cur = r.date_mode == -1 ? kOff : kOn;
  }
  if (g_cur == kOff) {
    on->value(0);
    off->value(1);
  }
  w->add_window_callback(_q_app_alarm_key_event, nullptr);
  w->end();
  // shown, the window gives the focus to the current element
  w->first_focus = g_el[g_cur];
  return w;
}

void _q_app_alarm_tm_cb(Fl_Widget*, void* item) {
  const int n = (int)(intptr_t)item;
  // The list item carries the slot number in its pointer argument, and the factory turns it back
  // into an int.
  Fl_Window* w = wm_add_app_force([](void* a) { return _q_app_set_alarm((int)(intptr_t)a); }, item);
  (void)n;
  ediary_open(w, nullptr);
}

// Runs when the ringing pop-up is closed: the music stops, and the screensaver timeout that
// _q_app_alarm_cb cleared is set again.
void popup_gone(Fl_Widget*, void*) {
  _alarm_dialog = nullptr;
  _q_app_alarm_ring_off();
  _q_app_alarm_screensaver_timeout_set();
}

void popup_destroyed(Fl_Widget* w) {
  JwCmProtectDialogSet(0);
  // The pointer may already belong to a newer pop-up, so it is cleared just for the dialog that is
  // going.
  if (w == _alarm_dialog) _alarm_dialog = nullptr;
}

void banner(const char* line) {
  q_trace("##############################################\n");
  q_trace("%s", line);
  q_trace("##############################################\n");
}
}  // namespace

// Must run before any window is built, since the windows take their labels, titles and choices
// from these tables.
int _q_app_alarm_init() {
  for (int i = 0; i < Q_APP_ALARM_RINGS; ++i) g_rings[i] = ediary_str(kRingIds[i]);
  for (int i = 0; i < 3; ++i) g_labels[i] = ediary_str(kLabelIds[i]);
  g_repeat_morning[0] = ediary_str(168);
  g_repeat_morning[1] = ediary_str(169);
  g_repeat_morning[2] = ediary_str(170);
  g_repeat_alarm[0] = ediary_str(168);
  g_repeat_alarm[1] = ediary_str(171);
  std::snprintf(g_titles[0], sizeof g_titles[0], "%s", ediary_str(kStrMorning));
  std::snprintf(g_titles[1], sizeof g_titles[1], "%s", ediary_str(172));
  std::snprintf(g_titles[2], sizeof g_titles[2], "%s", ediary_str(173));
  return 0;
}

Fl_Window* qapp_morningcall(void*) {
  return setup_window(ZN_ALARM_MORNING_SLOT, ZN_ALARM_CLASS_MORNING, g_titles[0]);
}

Fl_Window* _q_app_set_alarm(int n) {
  // Slots 0 and 1 are the alarms; any other number gives no window.
  if (n < 0 || n > 1) {
    q_assert_text("n < 2");
    return nullptr;
  }
  return setup_window(n, ZN_ALARM_CLASS_ALARM, g_titles[1 + n]);
}

Fl_Window* qapp_alarm(void*) {
  static char title[40];
  std::snprintf(title, sizeof title, "%s", ediary_str(kStrAlarm));
  Fl_Group::current(nullptr);
  auto* w = new Zn_Pbook_Window<Zn_App_Sub_Menu>(title, 0, 2, 4);
  char* labels[2] = {g_titles[1], g_titles[2]};
  w->set_label(labels, 2);
  if (w->title()) w->title()->use_icon_time_label(2, 1);
  // One callback serves both items; the argument tells it which slot to open.
  void* args[2] = {(void*)0, (void*)1};
  w->set_common_callback(_q_app_alarm_tm_cb, 2, args);
  for (int n = 0; n < 2; ++n) w->set_check_button(n, slot_on(n) ? 1 : 0);
  w->end();
  return w;
}

Fl_Widget* q_app_alarm_element(int i) { return i >= 0 && i < kElements ? g_el[i] : nullptr; }
int q_app_alarm_current_element() { return g_cur; }

// Gives the engine one callback for both classes, once. If either registration fails, g_registered
// stays 0 and a later call tries both again.
int _q_app_alarm_cb_reg() {
  if (g_registered) return 0;
  if (znAlarmResCB(ZN_ALARM_CLASS_MORNING, _q_app_alarm_cb, ZN_ALARM_RECORD_SIZE) < 0 ||
      znAlarmResCB(ZN_ALARM_CLASS_ALARM, _q_app_alarm_cb, ZN_ALARM_RECORD_SIZE) < 0) {
    q_assert_text("znAlarmResCB");
    return -1;
  }
  g_registered = 1;
  qapp_alarm_set_top_icon();
  return 0;
}

// Recomputes the icon from the three slots: one that is filled and not switched off is enough to
// show it. Called after a change to a slot, so the icon follows what is stored.
void qapp_alarm_set_top_icon() {
  int on = 0;
  for (int slot : {0, 1, ZN_ALARM_MORNING_SLOT}) {
    if (znAlarmIsEmptyIndex(slot) == 1) continue;
    tagALARMINFO r{};
    if (znAlarmGetEnt_conf(slot, &r) != 0) {
      q_assert_text("znAlarmGetEnt_conf");
      // A failed read leaves the icon as it was instead of showing a state worked out from part of
      // the slots.
      return;
    }
    if (r.date_mode != -1) on = 1;
  }
  wm_icon_show(kIconAlarm, on);
}

void _q_app_alarm_ring_on(int choice) {
  _QApp* app = q_app_get_handle();
  int level = 0;
  // The volume is read under the call manager's mutex, which is released before the music starts.
  // Without a phone set-up the level is 0.
  if (app->app_cm_mutex) q_vxworks_mutex_lock(app->app_cm_mutex);
  if (app->phone_setup) level = (int)app->phone_setup->ring_vol;
  if (app->app_cm_mutex) q_vxworks_mutex_unlock(app->app_cm_mutex);
  pm_music_ring_play(choice, pm_cnv_vol8(level), 0);
}

void _q_app_alarm_ring_off() { pm_music_play_stop(); }

int _q_app_alarm_destroy_cb(Fl_Widget* dialog, void*) {
  if (auto* d = dynamic_cast<Zn_App_Dialog*>(dialog)) d->btn_callback(-1);
  return 1;
}

void _q_app_alarm_screensaver_timeout_set() {
  _QApp* app = q_app_get_handle();
  // Set and cleared under the same menu_timer_on condition, so a phone without the menu timer is
  // not given a timeout by an alarm.
  if (app->menu_timer_on) ZnFl::set_screensaver(app->menu_timeout, _q_app_alarm_screensaver_timeout_cb, nullptr);
}

void _q_app_alarm_screensaver_timeout_clear() {
  if (q_app_get_handle()->menu_timer_on) ZnFl::clear_screensaver();
}

// The timeout ends whatever is playing before it goes to the idle screen.
void _q_app_alarm_screensaver_timeout_cb(void*) {
  ZnFl::clear_screensaver();
  pm_music_play_stop();
  q_app_change_window(q_app_get_handle(), Q_APP_STATE_IDLE);
}

void q_app_ediary_ring_popup(const char* title, const char* text, int ring, bool silent) {
  if (_alarm_dialog) {
    _q_app_alarm_ring_off();
    Zn_App_Dialog* old = _alarm_dialog;
    // Cleared before the old pop-up is destroyed, so that popup_destroyed finds no match while the
    // replacement is being made.
    _alarm_dialog = nullptr;
    old->destroy();
  }
  // Set after the old pop-up is destroyed, because popup_destroyed sets it back to 0.
  JwCmProtectDialogSet(1);
  if (!silent) _q_app_alarm_ring_on(ring);
  // Static, so the texts outlast this call while the dialog is open. Longer ones are cut: the
  // title to 49 characters.
  static char t[50], m[ZN_POPUP_TEXT_MAX];
  std::snprintf(t, sizeof t, "%s", title);
  std::snprintf(m, sizeof m, "%s", text);
  Zn_App_Dialog* d = q_dialog_info(t, m, popup_gone, 60, DIALOG_ICON_INFO_SILENT, 0, 0, 10, 4, 1);
  if (!d) {
    JwCmProtectDialogSet(0);
    return;
  }
  d->exec_destroy_cb(1);
  d->add_window_callback(_q_app_alarm_destroy_cb, nullptr);
  d->dialog_destructor_callback(popup_destroyed);
  _alarm_dialog = d;
  d->end();
  d->show();
}

// Called by the engine when a slot is due. It decides whether today counts, switches a single
// alarm off, then opens the pop-up with the ring.
void _q_app_alarm_cb(tagALARMINFO* record) {
  if (!record || (record->index != 0 && record->index != 1 && record->index != (uint32_t)ZN_ALARM_MORNING_SLOT)) {
    q_assert_text("index");
    return;
  }
  const bool morning = record->index == (uint32_t)ZN_ALARM_MORNING_SLOT;
  banner(morning ? "############## Morning Callback ##############\n"
                 : "############### Alarm Callback ###############\n");
  const uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  // Weekday 0 is Sunday and 6 Saturday: repeat 2 rings Monday to Friday, repeat 1 Monday to
  // Saturday, and 0 on every day.
  if (morning && ((record->repeat == 2 && (t.tm_wday == 0 || t.tm_wday == 6)) ||
                  (record->repeat == 1 && t.tm_wday == 0))) {
    _q_app_alarm_screensaver_timeout_clear();
    return;
  }
  // An alarm set to ring once is switched off before it rings, in a copy that leaves the engine's
  // record alone. The icon update after it then already counts the slot as off.
  if (!morning && record->date_mode == 1) {
    tagALARMINFO copy = *record;
    copy.date_mode = -1;
    reregister(&copy, ZN_ALARM_CLASS_ALARM);
  }
  qapp_alarm_set_top_icon();
  const char* title = ediary_str(morning ? kStrMorning : kStrAlarm);
  int lang = ZnFl::language();
  // The day names lie in one table, seven to a language: language 1 on a Wednesday reads entry 1 *
  // 7 + 3 = 10. An unknown language falls back to 0.
  if (lang < 0 || lang >= Zn_Date::kLanguages) lang = 0;
  char text[50];
  std::snprintf(text, sizeof text, "%s\n[%s] %02d:%02d\n", title, Zn_Date::day_abbr_name[lang * 7 + t.tm_wday],
                record->time.hour, record->time.minute);
  q_app_ediary_ring_popup(title, text, record->ring, record->ring == Q_APP_ALARM_SILENT);
  // Cleared while the pop-up is up; popup_gone sets it again when it closes.
  _q_app_alarm_screensaver_timeout_clear();
}

// Plays a ring chooser's selection while it has the focus. The caller gives its own silent value
// and the function Enter should run.
void q_app_ediary_bell_event(int event, int choice, int silent, void (*enter)(void*), void* arg) {
  switch (event) {
    case FL_FOCUS:
      // The key tone is off while the chooser has the focus, so it does not mix with the ring
      // being tried.
      pm_keytone_disable();
      g_keytone_off = 1;
      pm_music_play_stop();
      if (choice != silent) _q_app_alarm_ring_on(choice);
      break;
    case FL_UNFOCUS:
    case 9:
    case ZN_EVENT_DESTROYED:
    case FL_ACTIVATE:
      pm_music_play_stop();
      if (g_keytone_off) pm_keytone_enable();
      g_keytone_off = 0;
      break;
    case FL_KEYDOWN: {
      const int key = Fl::event_key();
      if (key == (int)Q_KEY_ESCAPE || key == (int)Q_KEY_MENU || key == (int)Q_KEY_CALL_END) break;
      if (key == (int)Q_KEY_ENTER) {
        // Deferred, since the function may lead to the chooser's window being left while the key
        // is still in its handling.
        if (enter) ediary_defer(enter, arg);
        break;
      }
      // Other keys may have changed the selection, so the ring is stopped and the choice passed in
      // is played from the start, or nothing if it is the silent one.
      pm_music_play_stop();
      if (choice != silent) _q_app_alarm_ring_on(choice);
      break;
    }
    default: break;
  }
}
