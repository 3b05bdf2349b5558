// The pre-dial window and the call starters (see xol_app_call_enbloc.h).
#include "app/xol-app-call/xol_app_call_enbloc.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"

namespace {
// Starts calls and other call-manager actions for the other applications, and builds and drives
// the pre-dial window. enbloc_call_register_simplemsg ties mailbox names to handlers with the
// _QApp pointer as their data; a handler recovers that pointer, reads the request and passes it to
// a q_app_cm_req function. app_enbloc_call_window registers the mailboxes first, then builds the
// window and fills the widget pointers that the show and hide functions share. The prompt's words
// live in one buffer: q_app_call_show_dial_text writes them without redrawing, so call it before
// q_app_call_show_press_dial, which shows and redraws.
constexpr uint32_t CMD(const char (&s)[5]) { return Q_SIMPLEMSG_CMD(s[0], s[1], s[2], s[3]); }
constexpr int kPromptString = 45, kTitleString = 58, kInfoTitle = 8, kNothingInLog = 36, kNotFound = 510;
// the records other applications hand over whole
constexpr int kSmsRecord = 108, kConfGroup = 552, kConfSet = 96, kConfMember = 28, kSpotChoice = 8;
constexpr Fl_Align kWrapAtSpaces = (Fl_Align)0x100;

// The prompt label is built on this buffer, so its text changes by writing here and redrawing; the
// buffer has to outlive the label.
char _str_press_dial[256] = {};
Fl_Box* _lbl_press_dial = nullptr;
Jw_Zn_Animate_Pixmap* _ani_press_dial = nullptr;
Zn_Box* _enbloc_label = nullptr;
Fl_Window* _window = nullptr;

// The first index is the animation frame, the second picks one of the two paths that a single
// pixmap takes.
char kPress[2][2][64] = {
    {"/configs/images/korvane/app/call/0/10_press_01.bmp", "/configs/images/korvane/app/call/1/10_press_01.bmp"},
    {"/configs/images/korvane/app/call/0/10_press_02.bmp", "/configs/images/korvane/app/call/1/10_press_02.bmp"},
};

// The null pointer still comes back if the assertion returns, so every handler tests the result
// again before using it.
_QApp* checked(intptr_t data) {
  auto* app = reinterpret_cast<_QApp*>(data);
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  return app;
}

// A payload the sender hands over whole must hold the record.
bool holds(const void* payload, int32_t length, int size) {
  // A longer payload passes, and a negative length fails because both sides of the comparison are
  // signed.
  if (payload && length >= size) return true;
  q_assert_failed("length", __FILE__, __LINE__);
  return false;
}

int32_t pbook_call(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  _QApp* app = checked(data);
  if (!app) return 0;
  // A request without a number places no call: "clog" brings the message that the log is empty,
  // any other code the one that nothing was found.
  if (!payload || length <= 0) {
    enbloc_msg_box(app, code == CMD("clog") ? 1 : 0);
    return -1;
  }
  const auto* rec = static_cast<const uint8_t*>(payload);
  // at most 31 digits and the NUL, whatever the sender's length says
  char number[Q_APP_CALL_REQ_NUMBER] = {};
  // The scan for the NUL stops at the sender's length or at 31, whichever is less. A full 33-byte
  // request gives room 31; a payload of "2010" with length 4 gives room 4 and needs no NUL of its
  // own, as the zeroed array supplies it.
  size_t room = (size_t)length < sizeof number - 1 ? (size_t)length : sizeof number - 1;
  std::memcpy(number, rec, strnlen(reinterpret_cast<const char*>(rec), room));
  // The flag is byte 32, just behind the number field, and is read only when the payload is long
  // enough to hold it; a bare number gets flag 0.
  uint8_t flag = length >= Q_APP_CALL_REQ_SIZE ? rec[Q_APP_CALL_REQ_NUMBER] : 0;
  if (app->menu_timer_on) ZnFl::clear_screensaver();
  app->menu_timer_on = 0;
  q_app_change_window(app, Q_APP_STATE_CALL);
  static const uint8_t kEmpty[] = "";
  q_app_cm_req_call_start(app, reinterpret_cast<const uint8_t*>(number), kEmpty, flag);
  return 0;
}

int32_t bell_call(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  _QApp* app = checked(data);
  if (!app) return 0;
  // The type stays -1 for any code other than "on_" and for a payload too short to hold an int,
  // and that -1 is still passed on.
  int type = -1;
  if (code == CMD("on_\0") && payload && length >= (int32_t)sizeof(int)) std::memcpy(&type, payload, sizeof type);
  q_app_cm_req_ring_type(app, type);
  return 0;
}

int32_t sms_call(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  _QApp* app = checked(data);
  if (!app) return 0;
  // CMD takes an array of exactly five characters, so a three-letter code is written with its own
  // \0 to fill the fourth place; "all" alone would not compile.
  if (code == CMD("all\0")) {
    q_app_cm_req_sms_allreq(app, static_cast<const QAppSmsBoxRequest*>(payload));
    return 0;
  }
  // The four codes below share one record size, so the code only picks the function and the size
  // is tested once. An unknown code leaves the pointer null and the message is dropped without an
  // assertion.
  int (*req)(_QApp*, const void*) = nullptr;
  if (code == CMD("send")) req = q_app_cm_req_sms_send;
  else if (code == CMD("open")) req = q_app_cm_req_sms_open;
  else if (code == CMD("clr\0")) req = q_app_cm_req_sms_clear;
  else if (code == CMD("cncl")) req = q_app_cm_req_sms_cancel;
  if (req && holds(payload, length, kSmsRecord)) req(app, payload);
  return 0;
}

int32_t conf_call(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  _QApp* app = checked(data);
  if (!app) return 0;
  // Each code has its own record size, tested before the payload is passed on or read. Unlike the
  // SMS and text handlers, this one asserts on a code it does not know.
  if (code == CMD("grp\0")) {
    if (holds(payload, length, kConfGroup)) q_app_cm_req_conf_group(app, payload);
  } else if (code == CMD("set\0")) {
    if (holds(payload, length, kConfSet)) q_app_cm_req_conf_set(app, payload);
  } else if (code == CMD("del\0")) {
    int v = 0;
    if (holds(payload, length, (int)sizeof v)) {
      // The row number arrives as a whole int and is copied out, which makes no demand on the
      // payload's alignment; its low byte goes to the call manager. The conference window counts
      // rows from 1 here.
      std::memcpy(&v, payload, sizeof v);
      q_app_cm_req_conf_delete(app, (uint8_t)(v & 0xFF));
    }
  } else if (code == CMD("add\0")) {
    if (holds(payload, length, kConfMember)) q_app_cm_req_conf_add(app, payload);
  } else if (code == CMD("tran")) {
    if (payload && length > 0) {
      char number[32] = {};
      // Same bound as for a call request: at most 31 characters are taken and the zeroed array
      // ends the string, whether or not the sender counted a NUL in the length.
      size_t room = (size_t)length < sizeof number - 1 ? (size_t)length : sizeof number - 1;
      std::memcpy(number, payload, strnlen(static_cast<const char*>(payload), room));
      q_app_cm_req_conf_trans(app, number);
    }
  } else {
    q_assert_failed("0", __FILE__, __LINE__);
  }
  return 0;
}

int32_t spot_call(intptr_t, intptr_t data, uint32_t, void* payload, int32_t length) {
  _QApp* app = checked(data);
  // The code is not looked at: whatever it is, a payload of at least 8 bytes is taken as the
  // choice.
  if (app && holds(payload, length, kSpotChoice)) q_app_cm_req_spot_choice(app, static_cast<const uint8_t*>(payload));
  return 0;
}

int32_t text_call(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  _QApp* app = checked(data);
  if (!app) return 0;
  if (code == CMD("edit")) {
    // "edit" carries no data, so its payload is not tested; "sel" needs an int.
    q_app_cm_req_text_msg(app);
  } else if (code == CMD("sel\0")) {
    int v = 0;
    if (holds(payload, length, (int)sizeof v)) {
      std::memcpy(&v, payload, sizeof v);
      q_app_cm_req_text_send(app, v);
    }
  }
  return 0;
}

int32_t boss_call(intptr_t, intptr_t data, uint32_t code, void* payload, int32_t length) {
  _QApp* app = checked(data);
  // Checked here as well as at registration, so with protocol type 0 nothing reaches the call
  // manager even if the handler is called.
  if (!app || get_protocol_type() == 0) return 0;
  if (code != CMD("data") && code != CMD("msg\0")) return 0;
  // The executive screens pass the entry as the value of the payload
  // pointer itself (entry 0 is a null pointer) and the second value (a
  // message number, or -1) as the length; the payload is never read.
  int index = (int)reinterpret_cast<intptr_t>(payload);
  q_app_cm_req_exec_status(app, index, length);
  return 0;
}
}  // namespace

void enbloc_call_register_simplemsg(_QApp* app) {
  // Each handler gets this value back as its second argument and casts it to the application
  // pointer again. The names must match those the senders use, such as "conf-call" in the
  // conference windows.
  intptr_t d = reinterpret_cast<intptr_t>(app);
  q_simplemsg_register("pb-call", pbook_call, d);
  q_simplemsg_register("bell-call", bell_call, d);
  q_simplemsg_register("sms-call", sms_call, d);
  q_simplemsg_register("conf-call", conf_call, d);
  q_simplemsg_register("spot-call", spot_call, d);
  q_simplemsg_register("text-call", text_call, d);
  if (get_protocol_type() != 0) q_simplemsg_register("boss-call", boss_call, d);
}

Fl_Window* app_enbloc_call_window(void*) {
  _QApp* app = q_app_get_handle();
  if (!app) q_assert_failed("app", __FILE__, __LINE__);
  enbloc_call_register_simplemsg(app);
  // With no current group, the new window does not become a child of a group that was left open.
  Fl_Group::current(nullptr);
  // a power-on after a power cut in the same process builds the window
  // again: the earlier one, which no window manager holds any more, goes
  delete _window;
  // Deleting an FLTK group deletes its children too, so the prompt, the animation and the
  // application's lcd_box entries are stale from here until they are assigned again below. Do not
  // call the show or hide functions in between.
  _window = nullptr;
  auto* win = new Zn_App_Window(const_cast<char*>(_q_strs_get(kTitleString)), 0);
  _window = win;
  win->title()->label_user_x(12);
  win->title()->use_icon_time_label(0, 1);
  win->title()->hide();
  win->softkey_enable(0);
  win->box(FL_FLAT_BOX);
  win->color(60);
  // All four digit lines start on this same text, so it is emptied before they are built.
  app->lcd_text[0] = 0;
  for (int i = 0; i < 4; ++i) {
    auto* line = new Zn_Box(12, 5 + 50 * i, 296, 43, app->lcd_text);
    line->box(FL_FLAT_BOX);
    line->labelfont(17);
    line->labelcolor(fl_rgb_color(23, 46, 139));
    line->color(60);
    line->align((Fl_Align)(FL_ALIGN_INSIDE | FL_ALIGN_LEFT));
    // The four lines take slots 2 to 5, at heights 5, 55, 105 and 155.
    // q_app_call_enbloc_initialize hides the same range, so the two loops must change together.
    app->lcd_box[2 + i] = line;
    _enbloc_label = line;
  }
  int lang = ZnFl::language();
  // These languages get the wider prompt: it starts at 5 and is 248 wide, so it ends at 253,
  // exactly where the animation begins. The others get 23 plus 210, ending at 233.
  bool wide = lang == 0 || lang == 4 || lang == 5 || lang == 10;
  _lbl_press_dial = new Zn_Box_Base(wide ? 5 : 23, 106, wide ? 248 : 210, 30, _str_press_dial);
  _lbl_press_dial->box(FL_FLAT_BOX);
  _lbl_press_dial->color(60);
  _lbl_press_dial->labelcolor(77);
  _lbl_press_dial->labelfont(13);
  _lbl_press_dial->align(FL_ALIGN_INSIDE);
  zn_ext(_lbl_press_dial)->zn_align((int)kWrapAtSpaces);
  // Prompt and animation start hidden and stay so until q_app_call_show_press_dial; the prompt
  // lies over the third digit line, which begins at height 105.
  _lbl_press_dial->hide();
  _ani_press_dial = new Jw_Zn_Animate_Pixmap(253, 80, 51, 80);
  for (auto& frame : kPress) _ani_press_dial->add_pixmap(new Jw_Zn_Pixmap(frame[0], frame[1]));
  _ani_press_dial->hide();
  win->add_window_callback(_enbloc_call_event_handle, app);
  win->end();
  return win;
}

void q_app_call_hide_dial_text() {
  // A single space blanks the words while the label itself stays shown; q_app_call_hide_press_dial
  // is the one that hides the widgets.
  std::strcpy(_str_press_dial, " ");
  if (_lbl_press_dial) _lbl_press_dial->redraw();
}

void q_app_call_show_dial_text() {
  std::strncpy(_str_press_dial, _q_strs_get(kPromptString), sizeof _str_press_dial - 1);
  // strncpy writes no NUL when the text fills all 255 places, so the last byte is set by hand.
  _str_press_dial[sizeof _str_press_dial - 1] = 0;
}

void q_app_call_show_press_dial() {
  if (_lbl_press_dial) {
    _lbl_press_dial->show();
    _lbl_press_dial->redraw();
  }
  if (_ani_press_dial) {
    _ani_press_dial->show();
    _ani_press_dial->redraw();
  }
}

void q_app_call_hide_press_dial() {
  if (_lbl_press_dial) _lbl_press_dial->hide();
  if (_ani_press_dial) _ani_press_dial->hide();
}

void q_app_call_enbloc_initialize() {
  _QApp* app = q_app_get_handle();
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    return;
  }
  // Slots may still be null when the window has not been built, hence the test before each use.
  for (int i = 2; i <= 5; ++i)
    if (app->lcd_box[i] && app->lcd_box[i]->visible()) app->lcd_box[i]->hide();
}

int enbloc_msg_box(_QApp*, int which) {
  Zn_App_Dialog* d = q_dialog_info(const_cast<char*>(_q_strs_get(kInfoTitle)),
                                   const_cast<char*>(_q_strs_get(which ? kNothingInLog : kNotFound)), nullptr, 2,
                                   DIALOG_ICON_INFO, 0, 0, 10, 3, 0);
  if (!d) q_assert_failed("d", __FILE__, __LINE__);
  return 0;
}

int _enbloc_call_event_handle(Fl_Widget*, void* data) {
  auto* app = static_cast<_QApp*>(data);
  if (Fl::event_key() == Q_KEY_AOM && app) {
    // The state is recorded before the focus moves to the other window, and also when that window
    // does not exist.
    app->current_window = Q_APP_STATE_ENBLOC;
    if (app->aom_win) wm_set_focus(app->aom_win);
  }
  return 1;
}

QAppEnblocView q_app_enbloc_view() { return QAppEnblocView{_window, _lbl_press_dial, _ani_press_dial, _str_press_dial}; }
