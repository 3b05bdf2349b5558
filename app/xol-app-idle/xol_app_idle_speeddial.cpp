// The speed-dial window (twelve entries of the speed-dial store as a grid
// of key buttons; the add-on key of an entry dials it), the phone-password
// dialog through which it and the registration window open, and the
// registration window whose edit pop-up stores an entry's name and number.
// The password is the phone password, checked by the shared compare (in
// constant time, never traced, held back after wrong tries).
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app_lib/xol-app-idle/q_app_speeddial_doc.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "cm/xol-pm-api/xol_pm_device.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_aom_button.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// The windows of this run (see q_app_idle_keep).
Fl_Widget* g_speeddial_built = nullptr;
Fl_Widget* g_reg_built = nullptr;
constexpr double kIdleTimeout = 60.0;
constexpr uint32_t kAomLed = 40;
constexpr uint8_t kDialFlag = 2;
// The field limit of the dialog and the size of the buffer that takes the typed text both come
// from this, the buffer with one byte more for the terminator.
constexpr int kPwdMax = 4;
enum { kStrError = 7, kStrRegTitle = 105, kStrTitle = 106, kStrNoNumber = 121,
       kStrEditTitle = 122, kStrPwdCaption = 403, kStrNumber = 434, kStrName = 435 };

// The cast makes no copy: callers hold the pointer that the string table returned and must not
// write through it.
char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

// ---- the speed-dial window ----
Zn_App_Window* _speeddial_win = nullptr;
Zn_AOM_Button* speeddial_btn[APP_MAX_SPEEDDIAL_ENTRY];
// Which window the password opens, one of Q_APP_SPEEDDIAL_PWD_*. It outlives the dialog, because
// the retry after a wrong password reads it again.
int _SpeedDialFlag = 0;
// 1 while the window's timeout is pending. Only arm(), disarm(), the timeout itself and the reset
// change it, so that it stays in step with the real timer.
int _bTimerActive = 0;
char _title[50];

// ---- the password ----
Zn_App_Dialog_Input* _pwd_dialog = nullptr;

// ---- the registration window ----
Zn_App_Window* _reg_win = nullptr;
Zn_AOM_Button* reg_btn[APP_MAX_SPEEDDIAL_ENTRY];
// The entry, counted from 0, that the open edit pop-up will store to; the pop-up's title shows it
// counted from 1.
int _cur_index = 0;
Zn_App_Dialog_Msg* _dialog = nullptr;
Zn_Text* _name = nullptr;
Zn_Text* _number = nullptr;
char szTitle[256];
char _reg_title[50];
int _bRegTimerActive = 0;
int _bPopupTimerActive = 0;

// Only the pointers are dropped here, nothing is deleted. A stale dialog pointer would make the
// one-at-a-time checks refuse every new dialog, and a timer flag left at 1 would make arm() return
// without starting a timer.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             _speeddial_win = nullptr;
                             _reg_win = nullptr;
                             _dialog = nullptr;
                             _pwd_dialog = nullptr;
                             _name = _number = nullptr;
                             for (auto*& b : speeddial_btn) b = nullptr;
                             for (auto*& b : reg_btn) b = nullptr;
                             _bTimerActive = _bRegTimerActive = _bPopupTimerActive = 0;
                             _SpeedDialFlag = 0;
                           }),
                           true);

bool enbloc() { return q_app_get_handle()->current_window == Q_APP_STATE_ENBLOC; }

void error_popup(int text, void (*cb)(Fl_Widget*, void*)) {
  q_dialog_info(str(kStrError), str(text), cb, 2, DIALOG_ICON_ALERT, 0, 0, 10, 4, 0);
}

// Sets the idle window before the switch to the idle state, so that the switch already finds the
// new choice.
void to_idle(Fl_Window* w) {
  _QApp* app = q_app_get_handle();
  app->idle_win = w;
  q_app_change_window(app, Q_APP_STATE_IDLE);
}

// The flag goes first, since the timer has run out and the next arm() must be able to start one.
// In the en-bloc state only the focus moves and idle_win keeps its value.
void _speeddiial_timeout_cb(void*) {
  _bTimerActive = 0;
  _QApp* app = q_app_get_handle();
  if (enbloc()) wm_set_focus(app->soft_win);
  else to_idle(app->soft_win);
}

// Does nothing while the timer runs, so a second call does not extend it: armed at 0 s and again
// at 20 s, it still fires at 60 s. To restart the time, call disarm() first. The flag and the
// callback must be the same pair in both calls.
void arm(int* flag, void (*cb)(void*)) {
  if (*flag) return;
  *flag = 1;
  ZnFl::add_timeout(kIdleTimeout, cb, nullptr);
}
void disarm(int* flag, void (*cb)(void*)) {
  *flag = 0;
  ZnFl::remove_timeout(cb, nullptr);
}

// Ties the lamp and the idle timer to the window's events. Hiding ends both, while losing
// activation stops the timer alone and leaves the lamp lit until the window is hidden.
void _speeddial_callback(Fl_Widget* w, void*) {
  int event = zn_event_type(w);
  _QApp* app = q_app_get_handle();
  // Once another window is the idle screen, any event here, even a show, puts out the lamp and
  // stops the timer. A timer left running would later pull the user from that other screen to the
  // soft-key list.
  if (app->idle_win != w) {
    pm_led_off(kAomLed);
    disarm(&_bTimerActive, _speeddiial_timeout_cb);
    return;
  }
  switch (event) {
    case FL_SHOW: pm_led_on(kAomLed); arm(&_bTimerActive, _speeddiial_timeout_cb); break;
    case FL_ACTIVATE: arm(&_bTimerActive, _speeddiial_timeout_cb); break;
    case FL_HIDE: pm_led_off(kAomLed); disarm(&_bTimerActive, _speeddiial_timeout_cb); break;
    case FL_DEACTIVATE: disarm(&_bTimerActive, _speeddiial_timeout_cb); break;
    default: break;
  }
}

// The buffer is rewritten in place, so a redraw of the title is enough. A call for a window other
// than the current one changes nothing.
void _q_app_speeddial_lang_chg_cb(QLangInfo*, void* window) {
  if (window == _speeddial_win && _speeddial_win) {
    std::snprintf(_title, sizeof _title, "%s", _q_strs_get(kStrTitle));
    _speeddial_win->title()->redraw();
  }
}

// The twelve buttons of both windows: three columns of four rows.
Zn_AOM_Button* entry_button(int i) {
  QSpeedDialData* e = QSpeedDialDb::GetInstance()->GetAt(i);
  // Entry 7 lands in column 1, row 2, at x = 4 + 105 = 109 and y = 50 + 94 = 144, and carries the
  // key number 8. An index for which the store returns no entry gives a button without a name.
  auto* b = new Zn_AOM_Button(4 + 105 * (i % 3), 50 + 47 * (i / 3), 97, 44, e ? e->NameField() : nullptr, i + 1);
  // the key-bar pictures are drawn for the wide keys of the add-on grid:
  // these small keys take the plain look, number above name
  b->set_noimage_style(1);
  return b;
}

// ---- the password dialog ----

void _q_app_speeddial_destructor_cb(Fl_Widget* w) {
  // Only the dialog still on record is forgotten, so the late end of an old one cannot drop the
  // pointer to its successor. The call below takes back the JwCmProtectDialogSet(1) made when the
  // dialog was opened.
  if (w == _pwd_dialog) _pwd_dialog = nullptr;
  JwCmProtectDialogSet(0);
}

void close_pwd() {
  if (_pwd_dialog) _pwd_dialog->destroy();
  _pwd_dialog = nullptr;
}

// Opens the dialog again for the same purpose as before, which is why _SpeedDialFlag must not be
// cleared when the dialog closes.
void _speeddial_passwd_err_cb(Fl_Widget*, void*) { q_app_speeddial_passwd(_SpeedDialFlag); }

// ENTER checks the password and opens the window that _SpeedDialFlag names, ESCAPE closes the
// dialog, and other keys are left alone.
void _speeddial_passwd_cb(Fl_Widget* field, void*) {
  auto* text = static_cast<Zn_Text*>(field);
  if (!text) {
    q_assert_text("text");
    return;
  }
  if (Fl::event_key() == (int)Q_KEY_ESCAPE) {
    close_pwd();
    return;
  }
  if (Fl::event_key() != (int)Q_KEY_ENTER) return;
  _QApp* app = q_app_get_handle();
  char typed[kPwdMax + 1] = {};
  std::snprintf(typed, sizeof typed, "%s", text->get_text());
  const bool ok = compare_password(typed) == 0;
  // The writes go through a volatile pointer because the buffer is not read again, and a compiler
  // could otherwise drop them.
  volatile char* wipe = typed;
  for (size_t i = 0; i < sizeof typed; ++i) wipe[i] = 0;
  // The field belongs to the dialog, so it has to be cleared before close_pwd() destroys it.
  text->clear_text();
  // The dialog closes before the result is acted on: q_app_speeddial_passwd() returns early while
  // _pwd_dialog is set, so a retry could not open a new one.
  close_pwd();
  if (!ok) {
    q_app_passwd_wrong(_speeddial_passwd_err_cb);
    return;
  }
  if (_SpeedDialFlag == Q_APP_SPEEDDIAL_PWD_REGIST) {
    Fl_Window* w = wm_add_app(q_app_pbook_sub_speeddial_regist);
    wm_set_focus(w);
    // a fresh window gets the focus itself, which no entry key reaches: they start on the first entry
    Fl_Widget* f = Fl::focus();
    if (w && reg_btn[0] && (!f || f == w || !w->contains(f))) reg_btn[0]->take_focus();
  } else if (_SpeedDialFlag == Q_APP_SPEEDDIAL_PWD_WINDOW) {
    int state = app->current_window;
    if (state == Q_APP_STATE_CALL || state == Q_APP_STATE_ENBLOC) wm_set_focus(app->speeddial_win);
    else to_idle(app->speeddial_win);
  } else {
    q_assert_text("0");
  }
}

// Answers 1 for each key, so none travels on from the dialog. The call-end and add-on keys leave
// for the default screen only when the speed-dial window was asked for; on the way to the
// registration window they have no effect.
int _speeddial_passwd_key_handle(Fl_Widget*, void*) {
  if (_SpeedDialFlag == Q_APP_SPEEDDIAL_PWD_WINDOW) {
    int key = Fl::event_key();
    if (key == (int)Q_KEY_CALL_END || key == (int)Q_KEY_AOM) {
      close_pwd();
      _QApp* app = q_app_get_handle();
      if (enbloc()) wm_set_focus(app->enbloc_win);
      else to_idle(app->default_idle_win);
    }
  }
  return 1;
}

// ---- the registration window ----

void reg_timeout_cb(void*) {
  _bRegTimerActive = 0;
  wm_restore_window();
}

// The two fields are children of the dialog and go with it, so all three pointers are cleared
// together. The null _dialog is also what lets a button open the next pop-up.
void close_popup() {
  if (_dialog) _dialog->destroy();
  _dialog = nullptr;
  _name = _number = nullptr;
}

// Leaves both levels at once: first the pop-up closes, then the registration window gives way to
// the window before it.
void popup_timeout_cb(void*) {
  _bPopupTimerActive = 0;
  close_popup();
  wm_restore_window();
}

// Unlike the speed-dial window's callback this one does not look at idle_win, because the
// registration window is opened through wm_add_app() and never set as the idle screen here.
void _speeddial_reg_callback(Fl_Widget* w, void*) {
  int event = zn_event_type(w);
  switch (event) {
    case FL_SHOW: pm_led_on(kAomLed); arm(&_bRegTimerActive, reg_timeout_cb); break;
    case FL_ACTIVATE: arm(&_bRegTimerActive, reg_timeout_cb); break;
    case FL_HIDE: pm_led_off(kAomLed); disarm(&_bRegTimerActive, reg_timeout_cb); break;
    case FL_DEACTIVATE: disarm(&_bRegTimerActive, reg_timeout_cb); break;
    default: break;
  }
}

// Each key starts the 60 seconds anew: a key at 50 s moves the end to 110 s. The disarm() is
// needed because arm() ignores a running timer. With the flag already 0, a late key does not start
// a timer for a pop-up that is closing.
void _speeddial_reg_popup_text_ev_cb(Fl_Widget*, int event, void*) {
  if (event != FL_KEYBOARD || !_bPopupTimerActive) return;
  disarm(&_bPopupTimerActive, popup_timeout_cb);
  arm(&_bPopupTimerActive, popup_timeout_cb);
}

void _speeddial_reg_popup_handle(Fl_Widget*, void*) {
  int key = Fl::event_key();
  if (key == (int)Q_KEY_ENTER) {
    if (_name && _number) {
      QSpeedDialData e(_name->get_text(), _number->get_text());
      // a refused write is reported by the store; the pop-up closes all the same
      QSpeedDialDb::GetInstance()->Update(_cur_index, &e);
    }
    // A timer left pending would still fire after the pop-up is gone and take the registration
    // window away with it.
    disarm(&_bPopupTimerActive, popup_timeout_cb);
    close_popup();
    if (_reg_win) _reg_win->redraw();
  } else if (key == (int)Q_KEY_ESCAPE) {
    disarm(&_bPopupTimerActive, popup_timeout_cb);
    close_popup();
  }
}

void _speeddial_reg_btn_handle(Fl_Widget*, void* arg) {
  int i = (int)(intptr_t)arg;
  if (_dialog) return;   // one edit pop-up at a time
  // Set only after the check above, so a second button press cannot redirect the write of a pop-up
  // that is already open.
  _cur_index = i;
  std::snprintf(szTitle, sizeof szTitle, "%s(%d)", _q_strs_get(kStrEditTitle), i + 1);
  auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_TALL, szTitle, nullptr);
  _dialog = d;
  d->begin();
  auto* c1 = new Fl_Box(10, 40, 60, 30, str(kStrName));
  c1->labelfont(10);
  _name = new Zn_Text(80, 40, 180, 30);
  _name->color(61);
  _name->set_maxbytes(Q_SPEEDDIAL_NAME_SIZE - 1);
  _name->set_style(ZN_TEXT_STYLE_SCROLL);
  _name->symbol_enable(0);
  _name->set_mode_window_enable(1);
  auto* c2 = new Fl_Box(10, 80, 60, 30, str(kStrNumber));
  c2->labelfont(10);
  _number = new Zn_Text(80, 80, 180, 30);
  _number->color(61);
  _number->set_maxbytes(Q_SPEEDDIAL_NUMBER_SIZE - 1);
  _number->set_mode(4);
  _number->set_mode_window_enable(0);
  // Both fields share one handler, so ENTER in either stores name and number together.
  for (Zn_Text* t : {_name, _number}) {
    t->callback(_speeddial_reg_popup_handle, d);
    t->add_event_callback(_speeddial_reg_popup_text_ev_cb, d);
  }
  d->end();
  QSpeedDialDb* db = QSpeedDialDb::GetInstance();
  // An entry past the store's count has nothing to load, and its fields stay as they were created.
  if (i < db->GetCount()) {
    QSpeedDialData* e = db->GetAt(i);
    _name->set_text(e->GetName());
    _number->set_text(e->GetNumber());
  }
  d->show_dialog();
  arm(&_bPopupTimerActive, popup_timeout_cb);
  _name->take_focus();
}

int _speeddial_reg_key_handle(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0) return 0;
  int key = Fl::event_key();
  if (key == (int)Q_KEY_ESCAPE) {
    wm_restore_window();
    return 1;
  }
  if (key == (int)Q_KEY_CALL_END) {
    to_idle(q_app_get_handle()->default_idle_win);
    return 1;
  }
  return 0;
}
}  // namespace

// ---- public ----

Zn_AOM_Button* q_app_speeddial_button(int i) {
  // Also null for a valid index until app_speeddial_window() has filled the array.
  return i >= 0 && i < APP_MAX_SPEEDDIAL_ENTRY ? speeddial_btn[i] : nullptr;
}
Zn_AOM_Button* q_app_speeddial_reg_button(int i) {
  return i >= 0 && i < APP_MAX_SPEEDDIAL_ENTRY && _reg_win ? reg_btn[i] : nullptr;
}
Fl_Window* q_app_speeddial_reg_popup() { return _dialog; }

Fl_Window* app_speeddial_window(void*) {
  _QApp* app = q_app_get_handle();
  std::snprintf(_title, sizeof _title, "%s", _q_strs_get(kStrTitle));
  // With no current group the new window becomes a top-level one instead of a child of whatever
  // group was left open.
  Fl_Group::current(nullptr);
  auto* w = new QIdleKeyWindow<Zn_App_Window>(_title, 0);
  q_app_idle_keep(g_speeddial_built, w);
  _speeddial_win = w;
  w->title()->use_icon_time_label(1, 1);
  q_strs_add_chg_callback(_q_app_speeddial_lang_chg_cb, w);
  for (int i = 0; i < APP_MAX_SPEEDDIAL_ENTRY; ++i) speeddial_btn[i] = entry_button(i);
  w->end();
  w->callback(_speeddial_callback, app);
  // These are the four events that the callback's switch tells apart.
  w->Zn_WidgetExt::when(ZN_WHEN_SHOW | ZN_WHEN_HIDE | ZN_WHEN_ACTIVATE | ZN_WHEN_DEACTIVATE);
  w->add_window_callback(_speeddial_key_handle, app);
  return w;
}

int _speeddial_key_handle(Fl_Widget*, void* argument) {
  _QApp* app = argument ? static_cast<_QApp*>(argument) : q_app_get_handle();
  if (ZnFl::event_key_status() != 0) return 0;
  int key = Fl::event_key();
  // The add-on keys are consecutive codes, so the distance from the first is the entry's index:
  // Q_KEY_AOM1 + 2 dials entry 2, the third button.
  if (key >= (int)Q_KEY_AOM1 && key < (int)Q_KEY_AOM1 + APP_MAX_SPEEDDIAL_ENTRY) {
    QSpeedDialData* e = QSpeedDialDb::GetInstance()->GetAt(key - (int)Q_KEY_AOM1);
    if (e && e->GetNumber()[0]) {
      uint8_t rec[Q_PB_CALL_SIZE] = {};
      // The record starts zeroed, so a short number is followed by zero bytes, and a longer one is
      // cut at Q_PB_CALL_NUMBER_MAX. The last byte is kept for the dial flag.
      std::memcpy(rec, e->GetNumber(), strnlen(e->GetNumber(), Q_PB_CALL_NUMBER_MAX));
      rec[Q_PB_CALL_SIZE - 1] = kDialFlag;
      q_simplemsg_send_with_name(0, "pb-call", 0, rec, Q_PB_CALL_SIZE);
    } else {
      error_popup(kStrNoNumber, nullptr);
    }
    return 0;
  }
  // Digits are consumed without effect, so nothing can be dialled by hand from this window.
  if ((key >= '0' && key <= '9') || key == '*' || key == '#') return 1;
  switch (key) {
    case Q_KEY_ESCAPE:
      if (enbloc()) wm_set_focus(app->soft_win);
      else to_idle(app->soft_win);
      return 1;
    case Q_KEY_CALL_END:
    case Q_KEY_AOM:
      if (enbloc()) wm_set_focus(app->enbloc_win);
      else to_idle(app->default_idle_win);
      return 1;
    case Q_KEY_MENU:
    case Q_KEY_SEND:
      // The phone lock is asked first; only when it is off does the key reach the shortcuts of the
      // add-on grid.
      if (q_app_idle_more_locked(key, 0)) return 1;
      return _aom_event_handle_sub_routine(key, 0);
    case Q_KEY_VOL_UP: case Q_KEY_VOL_DOWN: case Q_KEY_RECORD: case Q_KEY_PLAY: case Q_KEY_SECRETARY:
    case Q_KEY_CONFERENCE: case Q_KEY_HOLD:
      q_app_cm_req_key(app, key);
      return 1;
    case Q_KEY_LEFT: case Q_KEY_RIGHT: case Q_KEY_UP: case Q_KEY_DOWN: case Q_KEY_TRANSFER:
      return 1;
    default:
      return 0;
  }
}

void q_app_speeddial_passwd(int flag) {
  // Stored even when a dialog is already open, so the latest request decides what the password
  // leads to.
  _SpeedDialFlag = flag;
  if (_pwd_dialog) return;   // one password dialog at a time
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, str(kStrTitle), str(kStrPwdCaption));
  _pwd_dialog = d;
  Zn_Text* t = d->textbox1();
  t->set_maxbytes(kPwdMax);
  t->set_style(ZN_TEXT_STYLE_PASSWORD);
  t->set_mode(4);
  t->set_mode_window_enable(0);
  d->add_textbox1_callback(_speeddial_passwd_cb, d);
  d->mode_window_enable(0);
  d->add_window_callback(_speeddial_passwd_key_handle, d);
  d->dialog_destructor_callback(_q_app_speeddial_destructor_cb);
  d->end();
  JwCmProtectDialogSet(1);
  d->show_dialog();
  t->take_focus();
}

Fl_Window* q_app_pbook_sub_speeddial_regist(void*) {
  _QApp* app = q_app_get_handle();
  std::snprintf(_reg_title, sizeof _reg_title, "%s", _q_strs_get(kStrRegTitle));
  Fl_Group::current(nullptr);
  auto* w = new QIdleKeyWindow<Zn_App_Window>(_reg_title, 0);
  q_app_idle_keep(g_reg_built, w);
  _reg_win = w;
  w->title()->use_icon_time_label(1, 0);
  for (int i = 0; i < APP_MAX_SPEEDDIAL_ENTRY; ++i) {
    Zn_AOM_Button* b = entry_button(i);
    b->focus_indication_style(1);
    // The index travels inside the pointer argument and is cast back in the handler; it points to
    // nothing.
    b->callback(_speeddial_reg_btn_handle, (void*)(intptr_t)i);
    reg_btn[i] = b;
  }
  w->end();
  w->callback(_speeddial_reg_callback, app);
  w->Zn_WidgetExt::when(ZN_WHEN_SHOW | ZN_WHEN_HIDE | ZN_WHEN_ACTIVATE | ZN_WHEN_DEACTIVATE);
  w->add_window_callback(_speeddial_reg_key_handle, app);
  return w;
}
