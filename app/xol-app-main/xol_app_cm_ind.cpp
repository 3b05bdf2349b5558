// The dispatcher of the call manager's indications (see xol_app_cm_ind.h).
#include "app/xol-app-main/xol_app_cm_ind.h"

#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/xol-app-bossmsg/xol_app_bossmsg.h"
#include "app/xol-app-call/xol_app_call_enbloc.h"
#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-idlepopup/xol_app_idle_popup.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-regist/xol_app_regist.h"
#include "app_lib/xol-app-ediary/q_app_alarm.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-2lcd/xol_cm_2lcd.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "common/common-debug/q_assert.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/varesco/src/zn_box.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {
// Packs four characters into one mailbox command code; tags of three letters are filled up with a
// 0, as in C('o', 'f', 'f', 0). Sender and receiver must agree on all four characters, the fill
// included.
constexpr uint32_t C(char a, char b, char c, char d) { return Q_SIMPLEMSG_CMD(a, b, c, d); }

// Indexed by indication id and used for log text alone. The list holds 62 names, one fewer than
// there are ids: Q_KV_CM_IND_CHAR_PER_LINE has none, which is why the dispatcher tests id < 62
// before it indexes. The order must follow the ids.
const char* const kNames[Q_KV_CM_IND_COUNT - 1] = {
    "Q_KV_CM_IND_BIG_LCD", "Q_KV_CM_IND_LCD", "Q_KV_CM_IND_REGIST", "Q_KV_CM_IND_RESPONSE",
    "Q_KV_CM_IND_IDLE_SCREEN", "Q_KV_CM_IND_ENBLOC_START", "Q_KV_CM_IND_STATUS", "Q_KV_CM_IND_SOFT_LIST",
    "Q_KV_CM_IND_PROGRAM_MENU", "Q_KV_CM_IND_TEXT_RECV", "Q_KV_CM_IND_TEXT_START", "Q_KV_CM_IND_SMS_RECV",
    "Q_KV_CM_IND_SMS_TEXT", "Q_KV_CM_IND_SMS_ALLREQ", "Q_KV_CM_IND_SMS_OPEN", "Q_KV_CM_IND_SMS_SEND",
    "Q_KV_CM_IND_SMS_CLEAR", "Q_KV_CM_IND_SMS_CANCEL", "Q_KV_CM_IND_CONF_INIT", "Q_KV_CM_IND_CONF_START",
    "Q_KV_CM_IND_CONF_END", "Q_KV_CM_IND_CONF_GROUP", "Q_KV_CM_IND_CONF_STATUS", "Q_KV_CM_IND_CONF_TRANS",
    "Q_KV_CM_IND_CALL_LOG", "Q_KV_CM_IND_CALL_WINDOW", "Q_KV_CM_IND_SET_ICON", "Q_KV_CM_IND_LED_DATA",
    "Q_KV_CM_IND_CALL_DISCONNECT", "Q_KV_CM_IND_SPOT_NEWS", "Q_KV_CM_IND_SPOT_CALL", "Q_KV_CM_IND_SPOT_INFO",
    "Q_KV_CM_IND_SPOT_CHOICE", "Q_KV_CM_IND_DURATION", "Q_KV_CM_IND_PC_LINK", "Q_KV_CM_IND_REGIST_COUNT",
    "Q_KV_CM_IND_HOTEL_SCREEN", "Q_KV_CM_IND_IP_DUP", "Q_KV_CM_IND_CHANGE_ALIAS", "Q_KV_CM_IND_EXEC_STATUS",
    "Q_KV_CM_IND_SMS_SENDED", "Q_KV_CM_IND_DHCP_EXPIRE", "Q_KV_CM_IND_VOL_SET", "Q_KV_CM_IND_SMS_CANCELED",
    "Q_KV_CM_IND_NET_BIND", "Q_KV_CM_IND_UPGRADE", "Q_KV_CM_IND_CHANGE_DATE", "Q_KV_CM_IND_KEY_MODE",
    "Q_KV_CM_IND_KEY_EVENT", "Q_KV_CM_IND_ANIMATION", "Q_KV_CM_IND_SPEED_DIAL", "Q_KV_CM_IND_REDIAL",
    "Q_KV_CM_IND_RING_VOLUME", "Q_KV_CM_IND_VIDEO_WINDOW", "Q_KV_CM_IND_ERROR_MESSAGE", "Q_KV_CM_IND_MIREL_OPEN",
    "Q_KV_CM_IND_MIREL_CLOSE", "Q_KV_CM_IND_MIREL_PBOOK", "Q_KV_CM_IND_MIREL_BG_UPDATE",
    "Q_KV_CM_IND_MIREL_BELL_UPDATE", "Q_KV_CM_IND_HOTDESK_LOGOUT", "Q_KV_CM_IND_HOTDESK_IND"};

// Log names of icons 0 to 10; a higher number must be tested for before this is indexed.
const char* const kIconNames[11] = {"Q_CM_ICON_MESSAGE", "Q_CM_ICON_FORWARD", "Q_CM_ICON_DND", "Q_CM_ICON_LOCK",
                                    "Q_CM_ICON_SMS", "Q_CM_ICON_ABSENT", "Q_CM_ICON_MORNING", "Q_CM_ICON_PAGE",
                                    "Q_CM_ICON_ALARM", "Q_CM_ICON_HEADSET", "Q_CM_ICON_NETWORK"};

// Animation index for each call response 0..9, for example response 3 gives animation 2. An entry
// of -1 would leave the running animation alone.
const int _resp_table[10] = {8, 6, 6, 2, 6, 6, 6, 6, 6, 8};
// Animation index for each call status 0..11, shared by the status and the animation indications.
// -1 means no change: status 1 is the return to idle and has its own path, and status 11 opens the
// call window without choosing an animation.
const int _status_table[12] = {0, -1, 6, 2, 4, 8, 7, 2, 3, 6, 1, -1};

// Direction of the call last logged, kept between the call-log indication and the later
// disconnect, whose log record takes its direction from here. -1 until the first call; a
// conference start sets it to 1.
int log_where = -1;
// Characters per line of the large display, and at the same time the mark of the layout its boxes
// now have: 6, 8 or 10 from adjustBigLcd, 11 from hide_big_lcd. The boxes are laid out again only
// when this value changes, so it must be set together with geometry().
int MAXCHARINLINE = 10;
int is_upgrade_dialog_open = 0;
// The upgrade dialog now on the screen, or null. The dialog's destructor callback clears it
// together with is_upgrade_dialog_open, so that a dialog which has gone is not destroyed a second
// time.
Zn_App_Dialog* _upgrade = nullptr;
// Counts the indications handed to the dispatcher, including those it then refuses. Access is
// atomic, so another task can read it without a lock.
uint32_t g_count = 0;
// Window factories that other screens hand in through q_app_cm_ind_register_screens; an entry is
// null until then, and its indication opens nothing but a log line.
QAppIndScreens g_screens{};

// Runs during static initialisation, so the reset of this state is hooked up before any start
// function is called.
const bool g_reset_hook = (sim::add_reset_hook([] { q_app_cm_ind_power_on_reset(); }), true);

// Posts to a mailbox; a mailbox that nobody registered drops the message.
void post(const char* box, uint32_t code, void* data, int length) {
  // The sender is not told of a failure: the handlers go on as if the message had been delivered.
  if (q_simplemsg_send_with_name(0, box, code, data, length) < 0)
    dbg_cmPrint(__FILE__, __LINE__, 2, "[APP] mailbox \"%s\" not registered: message dropped", box);
}
void post_value(const char* box, uint32_t code, int value) { post(box, code, &value, 4); }

// The u32 (or u8) value at byte 4 of a word or byte record.
int value4(const uint8_t* msg, int n) {
  // The word form is tried first, then the byte form. A record that fits neither gives 0, which
  // callers cannot tell from a real 0. The cast turns a word of all one bits into -1, the value
  // the soft-list handler tests for.
  QCmIndWord w;
  if (q_cm_decode_ind_word(msg, (size_t)n, &w)) return (int)w.value;
  QCmIndByte b;
  if (q_cm_decode_ind_byte(msg, (size_t)n, &b)) return b.value;
  return 0;
}

// Copies a text into a field of `size` bytes, cut within it.
void copy_text(char* dst, size_t size, const char* src) {
  // strnlen stops after size - 1 bytes, so a source field without a terminator is not read past
  // that point, and there is room left for the 0. size must be at least 1, since 0 would wrap
  // around.
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Gives null for a missing widget and for one of another class, so the cursor code can skip either
// with a single test.
Zn_Box* as_zn_box(Fl_Widget* w) { return w ? dynamic_cast<Zn_Box*>(w) : nullptr; }

// Opens a registered window with destroy_on_leave set, so it lasts until the user leaves it. A
// state below 0 leaves current_window as it was; handlers that later compare current_window then
// still see the screen underneath.
void open_window(QAppFactory factory, int state) {
  if (!factory) {
    dbg_cmPrint(__FILE__, __LINE__, 2, "[APP] no window registered for this indication");
    return;
  }
  Fl_Window* w = wm_add_app(factory);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  if (state >= 0) q_app_set_current_window(q_app_get_handle(), state);
}

// ---- the handlers of the table ----

void _q_app_cm_ind_soft_list(_QApp*, int n) {
  // A position goes to both soft-key views, the call window's and the separate one; -1 makes the
  // call window's list start afresh and is not sent to the other.
  if (n != -1) {
    post_value("cm-call", C('l', 'i', 's', 't'), n);
    post_value("cm-soft", C('l', 'i', 's', 't'), n);
  } else {
    post("cm-call", C('i', 'n', 'i', 't'), nullptr, 0);
  }
}

// The range test guards the table index. The animation changes only while the call window is up;
// in another window the response has no effect.
void _q_app_cm_ind_response(_QApp* app, int resp) {
  if (resp < 0 || resp > 9) {
    q_assert_failed("resp <= Q_KV_CALL_RESP_WAITING", __FILE__, __LINE__);
    return;
  }
  if (app->current_window == Q_APP_STATE_CALL && _resp_table[resp] != -1)
    q_app_change_animation(app, _resp_table[resp]);
}

// Status 1 ends the call: back to idle, soft list to 1, animation off, number forgotten. Other
// values in range first make sure that the call window is up and then choose the animation from
// _status_table.
void _q_app_cm_ind_status(_QApp* app, int status) {
  if (status < 0 || status > 11) {
    q_assert_failed("status <= Q_KV_CALL_STATE_CALL_WINDOW", __FILE__, __LINE__);
    return;
  }
  if (status == 1) {
    q_app_change_window(app, Q_APP_STATE_IDLE);
    _q_app_cm_ind_soft_list(app, 1);
    q_app_change_animation(app, -1);
    app->call_number[0] = 0;
    return;
  }
  if (app->current_window != Q_APP_STATE_CALL) {
    dbg_cmPrint(__FILE__, __LINE__, 2, "q_app_change_window(app,Q_APP_WINDOW_CALL)::: app->current_window = %d",
                app->current_window);
    q_app_change_window(app, Q_APP_STATE_CALL);
  }
  int entry = _status_table[status];
  // Entry 2 belongs to statuses 3 and 7. While the animations are frozen, the "cm-aom" window is
  // also told.
  if (entry == 2 && app->anim_frozen == 1) post("cm-aom", C('a', 'o', 'm', 0), nullptr, 0);
  // The window is tested again because the switch above may have been refused; the animation
  // belongs to the call window alone.
  if (entry != -1 && app->current_window == Q_APP_STATE_CALL) q_app_change_animation(app, entry);
}

// Values 15 to 18 are network notices that go to "cm-net" as commands, not animations. 0 to 11 go
// through _status_table, for example 4 gives animation 4 and 5 gives 8. Unlike the status handler,
// this one neither switches nor checks the window; other values do nothing.
void _q_app_cm_ind_anim_change(_QApp* app, int n) {
  switch (n) {
    case 15: post("cm-net", C('d', 's', 'r', 'y'), nullptr, 0); return;
    case 16: post("cm-net", C('n', 'c', 'f', 'l'), nullptr, 0); return;
    case 17: post("cm-net", C('i', 'p', 'd', 'p'), nullptr, 0); return;
    case 18: post("cm-net", C('d', 'h', 'i', 'p'), nullptr, 0); return;
    default: break;
  }
  if (n >= 0 && n <= 11 && _status_table[n] != -1) q_app_change_animation(app, _status_table[n]);
}

// Opens a call's log entry: it builds a start record for the "call-pb" mailbox and keeps two
// things for later, the number in app->call_number, which hide_big_lcd puts before the dialled
// text, and the direction in log_where, which the disconnect needs.
void _q_app_cm_ind_call_log(_QApp* app, const uint8_t* msg, int n) {
  QCmIndCallLog log;
  if (!q_cm_decode_ind_call_log(msg, (size_t)n, &log)) return;
  QAppClogMsg m{};
  m.dir = log.direction;
  m.is_start = 1;
  m.time = log.time;
  copy_text(m.rec.name, 20, log.name);
  copy_text(m.rec.num, 32, log.number);
  m.rec.call_id = log.call_id;
  m.rec.call_type = log.last;
  copy_text(app->call_number, sizeof app->call_number, log.number);
  uint8_t out[Q_CLOG_MSG_SIZE] = {};
  q_app_clog_msg_encode(&m, out);
  post("call-pb", 0, out, Q_CLOG_MSG_SIZE);
  log_where = (int)log.direction;
}

// Closes the log entry that the call-log handler opened. The end record carries the call id, time
// and missed flag, with the direction taken from log_where; name and number stay empty. The kept
// number and dial text are cleared so that they do not show up in the next call.
void _q_app_cm_ind_call_disconnect(_QApp* app, const uint8_t* msg, int n) {
  QCmIndCallDisconnect d;
  if (!q_cm_decode_ind_call_disconnect(msg, (size_t)n, &d)) return;
  QAppClogMsg m{};
  m.dir = (uint32_t)log_where;
  m.is_start = 0;
  m.time = d.time;
  m.rec.call_id = d.call_id;
  m.rec.missed = d.missed;
  app->call_number[0] = 0;
  app->lcd_text[0] = 0;
  uint8_t out[Q_CLOG_MSG_SIZE] = {};
  q_app_clog_msg_encode(&m, out);
  post("call-pb", 0, out, Q_CLOG_MSG_SIZE);
  // Only a missed call of direction 0 raises the missed-call count.
  if (d.missed && log_where == 0) add_Call_Count();
  dbg_cmPrint(__FILE__, __LINE__, 2, "[_q_app_cm_ind_call_disconnect] is_missed:%d", (int)d.missed);
}

// Chooses by which of the two values is -1: both given, a message to the registration window; ip
// alone, the registering window; count alone, a progress count; neither, the unregistered window.
void _q_app_cm_ind_regist_count(_QApp*, int ip, int count) {
  vx::printf("___ [_q_app_cm_ind_regist_count] ip:%x, count:%d\n", (unsigned)ip, count);
  if (ip != -1 && count != -1) {
    // The address itself travels in the data pointer and the count in the length field, so the
    // receiver must not follow that pointer. With count 3 the message is 'rty' with length 3; the
    // special count 5678 turns it into 'ipdu'.
    post("cm-regist", count == 5678 ? C('i', 'p', 'd', 'u') : C('r', 't', 'y', 0), reinterpret_cast<void*>((intptr_t)ip),
         count);
  } else if (ip != -1) {
    open_window(app_registering_window, -1);
  } else if (count != -1) {
    // The count shown is held at 12: 7 is passed as 7, 15 as 12.
    post_value("cm-regist", C('c', 'n', 't', 0), count < 12 ? count : 12);
  } else {
    open_window(app_unregist_window, -1);
  }
}

// Called when the dialog is destroyed, by whatever route; without it _upgrade would point to a
// deleted dialog at the next upgrade indication.
void upgrade_destroyed(Fl_Widget*) {
  is_upgrade_dialog_open = 0;
  _upgrade = nullptr;
}

void _q_app_cm_ind_upgrade(_QApp*, const uint8_t* msg, int n) {
  QCmIndUpgrade up;
  if (!q_cm_decode_ind_upgrade(msg, (size_t)n, &up) || up.kind < 1 || up.kind > 4) {
    dbg_cmPrint(__FILE__, __LINE__, 2, "_q_app_cm_ind_upgrade(), Error!!");
    return;
  }
  // The old dialog goes first, so two are not on the screen together. The fields are cleared again
  // below, so the state is right even if the callback has not run.
  if (is_upgrade_dialog_open && _upgrade) _upgrade->destroy();
  _upgrade = nullptr;
  is_upgrade_dialog_open = 0;
  static char title[] = "Phone Upgrade";
  // Static, so the text stays valid after this handler returns and the dialog is still shown. The
  // previous dialog is destroyed before the buffer is overwritten.
  static char text[sizeof up.text];
  copy_text(text, sizeof text, up.text);
  // Kind 2 is given a time-out of 2, the other kinds 0; kind 3 gets the alert icon.
  int timeout = up.kind == 2 ? 2 : 0;
  DialogIconType icon = up.kind == 3 ? DIALOG_ICON_ALERT : DIALOG_ICON_INFO;
  _upgrade = q_dialog_info(title, text, nullptr, timeout, icon, 1, 0, 10, 1, 1);
  if (!_upgrade) return;
  _upgrade->key_enabled(0);
  _upgrade->dialog_destructor_callback(upgrade_destroyed);
  _upgrade->show_dialog();
  is_upgrade_dialog_open = 1;
}

// Opening leaves current_window unchanged, unlike Q_KV_CM_IND_PC_LINK, which opens the same window
// but records Q_APP_STATE_PCLINK. Closing goes through the full switch to idle.
void q_app_mirel_window(_QApp* app, int open) {
  if (open) open_window(g_screens.pclink_window, -1);
  else q_app_change_window(app, Q_APP_STATE_IDLE);
}

// A registered phone first returns to idle, unless idle_win is null, so the login window opens
// over the idle screen. The login window shares the state Q_APP_STATE_PCLINK.
void q_app_hotdesk_window(_QApp* app, int open) {
  vx::printf("%s !!!\n", __func__);
  if (app->registered && app->idle_win) q_app_change_window(app, Q_APP_STATE_IDLE);
  if (open) open_window(g_screens.hotdesk_login_window, Q_APP_STATE_PCLINK);
}

// The answer arrives as a number inside the pointer argument: 0 for Yes, anything else for No. Yes
// puts up the registering window before the forced registration is requested; No leads back to the
// hot-desk login window.
void show_Hotdesk_Popup_cb(Fl_Widget*, void* index) {
  _QApp* app = q_app_get_handle();
  if ((intptr_t)index == 0) {
    vx::printf("%s : [Yes] Continue to login!!\n", __func__);
    open_window(app_registering_window, -1);
    q_app_cm_req_regist_forced(app);
  } else {
    vx::printf("%s : [No] Go to the hotdesk window!!\n", __func__);
    q_app_hotdesk_window(app, 1);
  }
}

// Asks whether to go on with a login that was refused. A reason without a text is printed and
// opens no dialog, so no registration follows from it.
void q_app_show_HotDesk_PopUp(int reason) {
  const char* text = nullptr;
  switch (reason) {
    case 15: text = "Duplicate User ID.\nContinue to login?"; break;
    case 17: text = "Default User password error.\nContinue to login?"; break;
    case 18: text = "Duplicate User is busy.\nContinue to login?"; break;
    case 19: text = "COS LIMIT.\nContinue to login?"; break;
    case 20: text = "Forced Logout is not allowed.\nContinue to login?"; break;
    default: vx::printf("[%s: %d] errReason = %d\n", __func__, __LINE__, reason); return;
  }
  // Static, because the dialog is answered after this function has returned.
  static char title[64], message[64], yes[] = "Yes", no[] = "No";
  copy_text(title, sizeof title, _q_strs_get(8));
  copy_text(message, sizeof message, text);
  q_dialog_yes_no(title, message, yes, no, 0, show_Hotdesk_Popup_cb, 0, 4, 0);
}

// Sets the eight ring volume entries, numbered from 1. Levels 0..11 pick table places 1..12: level
// 5 at i = 2 puts org_vol12_table[6] into entry 3. One bad level does not stop the others.
void _q_app_cm_ind_ring_volume(const uint8_t* msg, int n) {
  QCmIndRingVolume rv;
  if (!q_cm_decode_ind_ring_volume(msg, (size_t)n, &rv)) return;
  for (int i = 0; i < 8; ++i) {
    // a level above 11 is out of the table: that entry stays as it is
    if (rv.level[i] > 11) {
      dbg_cmPrint(__FILE__, __LINE__, 2, "[APP] ring volume %d out of range: skipped", rv.level[i]);
      continue;
    }
    pm_set_vol8_entry(i + 1, org_vol12_table[rv.level[i] + 1]);
  }
}

// Passes a speed-dial number of one to three digits to "idle-pb". Empty text, any non-digit and
// longer input are dropped without a report: "12" and "007" pass, "1234" and "1*" do not.
void _q_app_cm_ind_speed_dial(const uint8_t* msg, int n) {
  QCmIndSpeedDial sd;
  if (!q_cm_decode_ind_speed_dial(msg, (size_t)n, &sd)) return;
  static char digits[sizeof sd.digits];
  copy_text(digits, sizeof digits, sd.digits);
  if (!digits[0]) return;
  for (const char* p = digits; *p; ++p)
    if (*p < '0' || *p > '9') return;
  if (std::strlen(digits) > 3) return;   // 0..999
  post("idle-pb", C('b', 'o', 'o', 'k'), digits, (int)std::strlen(digits));
}

// Puts the cursor on one of the two small lines. Both cursors are switched off first, so an old
// one does not remain on the other line, and nothing more happens while gbLcdCursor is off.
void place_cursor(_QApp* app) {
  Zn_Box* b0 = as_zn_box(app->lcd_box[0]);
  Zn_Box* b1 = as_zn_box(app->lcd_box[1]);
  if (b0) b0->enable_cursor(0, 1);
  if (b1) b1->enable_cursor(0, 1);
  if (!gbLcdCursor) return;
  int pos = giLcdCursorPos;
  int line = (pos >> 4) & 1;
  int col = -1;
  if (pos >= 0 && pos <= 15) col = pos;
  else if (pos >= 16 && pos <= 31) col = pos - 16;
  else if (pos >= 64 && pos <= 71) col = pos - 48;
  else if (pos >= 80 && pos <= 87) col = pos - 64;
  Zn_Box* b = line ? b1 : b0;
  if (!b) return;
  b->set_cursor_position(col, 0);
  b->enable_cursor(1, 1);
}

// An align or font of -1 keeps what the box has.
void set_line(_QApp* app, int i, int align, int font) {
  Fl_Widget* b = app->lcd_box[i];
  if (!b) return;
  if (align >= 0) b->align((Fl_Align)align);
  if (font >= 0) b->labelfont((Fl_Font)font);
  // FLTK keeps the pointer and does not copy the text, so the label must be the long-lived line
  // buffer in app. A later change to that buffer needs a redraw to become visible.
  b->label(app->lcd_line[i]);
  b->redraw();
  b->show();
}

// Places the four large lines, boxes 2 to 5, each at y = a * i - b. With a = 95 and b = 178 they
// start at 12, 107, 202 and 297; with 50 and 96 at 4, 54, 104 and 154.
void geometry(_QApp* app, int x, int a, int b, int w, int h, int font) {
  for (int i = 2; i <= 5; ++i) {
    Fl_Widget* box = app->lcd_box[i];
    if (!box) continue;
    box->resize(x, a * i - b, w, h);
    box->labelfont((Fl_Font)font);
  }
}

// Copies `count` characters of `src` from `from` into line i.
void fill_line(_QApp* app, int i, const char* src, size_t from, size_t count) {
  // Only the destination is bounded here: the caller must make sure that src holds from + count
  // characters.
  size_t n = count < Q_APP_LCD_TEXT - 1 ? count : Q_APP_LCD_TEXT - 1;
  std::memcpy(app->lcd_line[i], src + from, n);
  app->lcd_line[i][n] = 0;
}
}  // namespace

// ---------------------------------------------------------------- the display

int q_app_cm_ind_max_char_in_line() { return MAXCHARINLINE; }
int q_app_cm_ind_log_where() { return log_where; }

// Asks for the whole window to be repainted, since boxes that move or shrink would leave old
// digits beside them. It matters only on the pre-dial screen. FLTK draws later from its event
// loop, so the call may come before the boxes are moved.
void clearDigitLcd() {
  _QApp* app = q_app_get_handle();
  if (app->current_window != Q_APP_STATE_ENBLOC) return;
  Fl_Window* w = wm_get_current_window();
  if (w) w->redraw();
}

// Chooses the largest digits with which the text fits: up to 12 characters take two lines of 6, 13
// to 24 three lines of 8, and longer text lines of 10. A length of 0 also takes the 10-character
// layout.
void adjustBigLcd(_QApp* app, int n) {
  int chars = (n >= 1 && n <= 12) ? 6 : (n >= 13 && n <= 24) ? 8 : 10;
  // With the layout unchanged the boxes stay put, so typing one more digit does not repaint the
  // whole window.
  if (MAXCHARINLINE == chars) return;
  clearDigitLcd();
  MAXCHARINLINE = chars;
  if (chars == 6) geometry(app, 1, 95, 178, 318, 84, 20);
  else if (chars == 8) geometry(app, 1, 65, 125, 318, 61, 18);
  else geometry(app, 8, 50, 96, 303, 45, 17);
}

// Spreads the dial text over the large lines from the top. 14 characters give lines of 8 and 6 and
// two empty ones; the empty ones are written too, so digits of a longer text before do not remain.
void show_big_lcd(_QApp* app) {
  size_t n = strnlen(app->lcd_text, Q_APP_LCD_TEXT - 1);
  adjustBigLcd(app, (int)n);
  size_t from = 0;
  for (int i = 2; i <= 5; ++i) {
    size_t left = n > from ? n - from : 0;
    size_t take = left < (size_t)MAXCHARINLINE ? left : (size_t)MAXCHARINLINE;
    fill_line(app, i, app->lcd_text, from, take);
    from += take;
    set_line(app, i, 20, -1);
  }
}

// The in-call form of the large display: the two upper lines are emptied, and the call number
// followed by the dialled text fills the two lower ones from the end.
void hide_big_lcd(_QApp* app) {
  for (int i = 2; i <= 3; ++i) {
    app->lcd_line[i][0] = 0;
    set_line(app, i, -1, -1);
  }
  // Large enough for both texts at their longest, 31 and 49 characters, plus the terminator.
  char t[Q_APP_CALL_NUMBER + Q_APP_LCD_TEXT];
  size_t a = strnlen(app->call_number, Q_APP_CALL_NUMBER - 1);
  size_t b = strnlen(app->lcd_text, Q_APP_LCD_TEXT - 1);
  std::memcpy(t, app->call_number, a);
  std::memcpy(t + a, app->lcd_text, b);
  size_t len = a + b;
  t[len] = 0;
  // 11 is a value adjustBigLcd does not set, so changing between the two forms in either direction
  // lays the boxes out again. The geometry is the one used for 10 characters.
  if (MAXCHARINLINE != 11) {
    clearDigitLcd();
    MAXCHARINLINE = 11;
    geometry(app, 8, 50, 96, 303, 45, 17);
  }
  size_t end = len;
  for (int i = 5; i >= 4; --i) {
    size_t take = end >= 11 ? 11 : end;
    fill_line(app, i, t, end - take, take);
    if (end >= 11) vx::printf("len >= MAX [%d] =%s\n ", (int)end, app->lcd_line[i]);
    else vx::printf("len < MAX [%d] =%s\n ", (int)end, app->lcd_line[i]);
    end -= take;
    set_line(app, i, 24, 17);
  }
}

// Shows the two small lines again with the texts already in app. It is also handed to the window
// switch by q_app_cm_ind_init, so it must work without a new indication.
void show_small_lcd(_QApp* app) {
  for (int i = 0; i <= 1; ++i) set_line(app, i, -1, -1);
}

void hide_small_lcd(_QApp* app) {
  for (int i = 0; i <= 1; ++i)
    if (app->lcd_box[i]) app->lcd_box[i]->hide();
}

void q_app_cm_ind_lcd(_QApp* app, const char* line1, const char* line2) {
  // One null line refuses the whole indication, so the display does not mix a new line with an old
  // one.
  if (!line1 || !line2) {
    vx::printf("[ERROR] %s: NULL string is not allowed\n", __func__);
    return;
  }
  copy_text(app->lcd_line[0], Q_APP_LCD_TEXT, line1);
  copy_text(app->lcd_line[1], Q_APP_LCD_TEXT, line2);
  show_small_lcd(app);
  // The cursor is placed after the texts and for protocol type 1 alone.
  if (get_protocol_type() == 1) place_cursor(app);
}

// Takes the dial text and picks the display form. A non-zero hide gives the in-call form of
// hide_big_lcd; otherwise the pre-dial form is shown, with the dialling prompts visible only while
// there is no text.
void q_app_cm_ind_big_lcd(_QApp* app, const char* text, int hide) {
  if (!text) {
    vx::printf("[ERROR] %s: NULL string is not allowed\n", __func__);
    return;
  }
  copy_text(app->lcd_text, Q_APP_LCD_TEXT, text);
  if (hide) {
    q_app_call_hide_dial_text();
    hide_big_lcd(app);
  } else {
    dbg_cmPrint(__FILE__, __LINE__, 2, "[2line LCD process]%s(%d)", app->lcd_text, (int)std::strlen(app->lcd_text));
    if (app->lcd_text[0]) {
      q_app_call_hide_dial_text();
      show_big_lcd(app);
      q_app_call_hide_press_dial();
    } else {
      // An empty text is stored as one blank. Its length of 1 selects the 6-character layout,
      // ready for the first digit, instead of the 10-character one that length 0 would give.
      copy_text(app->lcd_text, Q_APP_LCD_TEXT, " ");
      q_app_call_show_dial_text();
      show_big_lcd(app);
      q_app_call_show_press_dial();
    }
  }
  if (get_protocol_type() == 1) place_cursor(app);
}

// Changes only the font of the two small lines: 21 for 24 characters per line, 13 for any other
// value. Their texts are left alone.
void q_app_cm_ind_char_per_line(_QApp* app, int n) {
  for (int i = 0; i <= 1; ++i) {
    Fl_Widget* b = app->lcd_box[i];
    if (!b) continue;
    b->labelfont((Fl_Font)(n == 24 ? 21 : 13));
    b->redraw();
  }
}

// ---------------------------------------------------------------- PC link

int q_app_mirel2ipp_pbook(_QApp* app) {
  // Each companion file is checked whole before it replaces its store
  // (q_app_pbook_import); a missing or bad file leaves that store as it was.
  bool ok = q_app_pbook_import(1, "/configs/kv-pbook-mirel-ind.dat") == 0;
  // The import stands before && ok so that it runs even when an earlier file failed. Swapping the
  // operands would skip the remaining stores after the first failure.
  ok = (q_app_pbook_import(0, "/configs/kv-pbook-mirel-dat.dat") == 0) && ok;
  ok = (q_app_pbook_import(2, "/configs/kv-pbook-mirel-grp.dat") == 0) && ok;
  // Success is reported only when all three imports succeeded. An error answer does not mean that
  // nothing changed, as a good file has already replaced its own store.
  if (ok) {
    static char title[64], text[128];
    copy_text(title, sizeof title, _q_strs_get(8));
    copy_text(text, sizeof text, _q_strs_get(30));
    q_dialog_info(title, text, nullptr, 2, DIALOG_ICON_INFO_SILENT, 0, 0, 10, 4, 0);
    q_app_cm_req_mirel_ok(app);
  } else {
    q_app_cm_req_mirel_err(app);
  }
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------- dispatch

void q_app_cm_ind_register_screens(const QAppIndScreens* s) {
  if (!s) {
    g_screens = QAppIndScreens{};
    return;
  }
// Copies an entry only when it is set, so several screens can register one after the other without
// erasing each other's factories. A new field of QAppIndScreens needs its own TAKE line.
#define TAKE(f) \
  if (s->f) g_screens.f = s->f
  TAKE(spot_choice_window);
  TAKE(pclink_window);
  TAKE(hotdesk_login_window);
#undef TAKE
}

// Puts the call and display state back to its starting values. The dialog pointer is dropped
// without destroying the dialog; the indication count and the registered screens are kept.
void q_app_cm_ind_power_on_reset() {
  log_where = -1;
  MAXCHARINLINE = 10;
  is_upgrade_dialog_open = 0;
  _upgrade = nullptr;
}

// Registers just one entry; the null ones are passed over and do not remove what other screens
// registered.
int q_app_cm_ind_init() {
  QAppScreens s{};
  s.show_small_lcd = show_small_lcd;
  q_app_register_screens(&s);
  return 0;
}

uint32_t q_app_cm_ind_count() { return __atomic_load_n(&g_count, __ATOMIC_RELAXED); }

// Checks one record and runs its handler. 0 means the record was refused before the switch; 1
// means it reached its case, even if that case then ignored it, for example a status while the
// phone is not registered. A null app is reported and replaced by the one handle, while a null msg
// ends the call.
int q_app_cm_ind_command(_QApp* app, const uint8_t* msg, int n) {
  if (!app) {
    q_assert_failed("app", __FILE__, __LINE__);
    app = q_app_get_handle();
  }
  if (!msg) {
    q_assert_failed("msg", __FILE__, __LINE__);
    return 0;
  }
  __atomic_add_fetch(&g_count, 1, __ATOMIC_RELAXED);
  uint32_t id = 0;
  // n is tested as a signed number first: a negative length cast to size_t would look like a huge
  // record.
  if (n < 4 || !q_cm_decode_id(msg, (size_t)n, &id)) {
    dbg_cmPrint(__FILE__, __LINE__, 4, "[APP] indication of %d bytes has no id", n);
    return 0;
  }
  // This log line comes before the range check, so it must guard the name table itself.
  dbg_cmPrint(__FILE__, __LINE__, 2, "APP <---- CM  :%d: %s ", (int)id, id < 62 ? kNames[id] : "");
  if (id >= (uint32_t)Q_KV_CM_IND_COUNT) {
    dbg_cmPrint(__FILE__, __LINE__, 2, "APP <---- CM  : Unknown CM_IND_COMMAND [%d] ", (int)id);
    return 0;
  }
  // Key events come as records that q_app_cm_read_key reads from its own descriptor, so here they
  // are refused along with Q_KV_CM_IND_DHCP_EXPIRE.
  if (id == Q_KV_CM_IND_DHCP_EXPIRE || id == Q_KV_CM_IND_KEY_EVENT) {
    q_assert_failed("not an indication of this pipe", __FILE__, __LINE__);
    return 0;
  }
  // a record shorter than its id's is not read at all
  if (n < q_cm_ind_length(id)) {
    dbg_cmPrint(__FILE__, __LINE__, 4, "[APP] indication %d of %d bytes, %d expected: dropped", (int)id, n,
                q_cm_ind_length(id));
    return 0;
  }
  if (id < 62) dbg_cmPrint(__FILE__, __LINE__, 2, "APP <---- CM  : %s ", kNames[id]);
  // The const is cast away only because the mailbox call takes a plain pointer. From here on the
  // length has been checked against the id, which is why the cases below use their decoders
  // without testing the results.
  uint8_t* data = const_cast<uint8_t*>(msg);
  int family = get_protocol_type();
  switch (id) {
    case Q_KV_CM_IND_BIG_LCD: {
      QCmIndBigLcd r;
      q_cm_decode_ind_big_lcd(msg, (size_t)n, &r);
      q_app_cm_ind_big_lcd(app, r.digits, (int)r.done);
      break;
    }
    case Q_KV_CM_IND_LCD: {
      QCmIndLcd r;
      q_cm_decode_ind_lcd(msg, (size_t)n, &r);
      q_app_cm_ind_lcd(app, r.line1, r.line2);
      break;
    }
    case Q_KV_CM_IND_REGIST: {
      QCmIndRegist r;
      q_cm_decode_ind_regist(msg, (size_t)n, &r);
      post("cm-regist", r.registered ? C('o', 'n', '_', 0) : C('o', 'f', 'f', 0), data, n);
      break;
    }
    case Q_KV_CM_IND_RESPONSE:
      if (app->registered) _q_app_cm_ind_response(app, value4(msg, n));
      break;
    case Q_KV_CM_IND_IDLE_SCREEN:
      // A null idle_win stands for the executive/secretary status screen, and this indication does
      // not switch to it.
      if (app->current_window != Q_APP_STATE_IDLE && app->idle_win) q_app_change_window(app, Q_APP_STATE_IDLE);
      break;
    case Q_KV_CM_IND_ENBLOC_START:
      // A non-zero value opens the pre-dial screen and then arms its time-out; 0 stops the
      // animation before going back to idle.
      if (value4(msg, n)) {
        q_app_change_window(app, Q_APP_STATE_ENBLOC);
        q_app_set_screensaver(app);
      } else {
        q_app_change_animation(app, -1);
        q_app_change_window(app, Q_APP_STATE_IDLE);
      }
      break;
    case Q_KV_CM_IND_STATUS:
      if (app->registered) _q_app_cm_ind_status(app, value4(msg, n));
      break;
    case Q_KV_CM_IND_SOFT_LIST:
      _q_app_cm_ind_soft_list(app, value4(msg, n));
      break;
    case Q_KV_CM_IND_PROGRAM_MENU:
      post("cm-aom", C('l', 'i', 's', 't'), nullptr, 0);
      break;
    case Q_KV_CM_IND_TEXT_RECV:
      if (family == 1) {
        QCmIndTextRecv r;
        q_cm_decode_ind_text_recv(msg, (size_t)n, &r);
        q_app_bossmsg_recv_msg(app, r.number, r.text);
      }
      break;
    case Q_KV_CM_IND_TEXT_START: {
      int v = value4(msg, n);
      if (v) {
        if (family == 1) q_app_bossmsg_start(app, v, 1);
      } else {
        // The end of a text message: the short-message state becomes idle by assignment, then the
        // switch to the current window runs, so any other screen is entered again where it was.
        if (app->current_window == Q_APP_STATE_SHORT) q_app_set_current_window(app, Q_APP_STATE_IDLE);
        q_app_change_window(app, app->current_window);
      }
      break;
    }
    // The message cases skip the four id bytes, so the "call-sms" mailbox gets the bare record.
    case Q_KV_CM_IND_SMS_RECV: post("call-sms", C('r', 'e', 'c', 'v'), data + 4, Q_CM_SMS_RX_SIZE); break;
    case Q_KV_CM_IND_SMS_TEXT: post("call-sms", C('k', 'e', 'e', 'p'), data + 4, n - 4); break;
    case Q_KV_CM_IND_SMS_ALLREQ: post("call-sms", C('a', 'l', 'l', 0), data + 4, 1); break;
    case Q_KV_CM_IND_SMS_OPEN: post("call-sms", C('o', 'p', 'e', 'n'), data + 4, Q_CM_SMS_RX_SIZE); break;
    case Q_KV_CM_IND_SMS_SEND: post("call-sms", C('s', 'e', 'n', 'd'), data + 4, Q_CM_SMS_RX_SIZE); break;
    case Q_KV_CM_IND_SMS_CLEAR: post("call-sms", C('c', 'l', 'r', 0), data + 4, Q_CM_SMS_RX_SIZE); break;
    case Q_KV_CM_IND_SMS_CANCEL: post("call-sms", C('c', 'n', 'c', 'l'), data + 4, Q_CM_SMS_RX_SIZE); break;
    case Q_KV_CM_IND_CONF_INIT:
      post("conference", C('i', 'n', 'i', 't'), nullptr, 0);
      q_app_change_window(app, Q_APP_STATE_CONFERENCE);
      q_app_set_screensaver(app);
      break;
    case Q_KV_CM_IND_CONF_START:
      // With the direction set to 1, a disconnect after the conference is logged with it and does
      // not raise the missed-call count.
      log_where = 1;
      post("conference", C('s', 't', 'r', 't'), data, 104);
      break;
    case Q_KV_CM_IND_CONF_END: post("conference", C('e', 'n', 'd', 0), data, 28); break;
    case Q_KV_CM_IND_CONF_GROUP: post("conference", C('g', 'r', 'p', 0), data, n); break;
    case Q_KV_CM_IND_CONF_STATUS: post("conference", C('s', 't', 'a', 't'), data, 104); break;
    case Q_KV_CM_IND_CONF_TRANS: post("conference", C('t', 'r', 'a', 'n'), data, 8); break;
    case Q_KV_CM_IND_CALL_LOG: _q_app_cm_ind_call_log(app, msg, n); break;
    case Q_KV_CM_IND_CALL_WINDOW:
      post("cm-aom", C('h', 'i', 'd', 'e'), nullptr, 0);
      q_app_change_window(app, Q_APP_STATE_CALL);
      break;
    case Q_KV_CM_IND_SET_ICON: {
      QCmIndIcon r;
      q_cm_decode_ind_icon(msg, (size_t)n, &r);
      if (r.icon <= 10) dbg_cmPrint(__FILE__, __LINE__, 2, "icon = %s", kIconNames[r.icon]);
      else dbg_cmPrint(__FILE__, __LINE__, 2, "icon = ???? \n");
      if (r.state > 1) {
        q_assert_failed("state == 0 || state == 1", __FILE__, __LINE__);
        break;
      }
      // Icon 8 and numbers above 10 are logged but do not reach the status icons.
      if (r.icon == 8 || r.icon > 10) break;
      q_app_show_icon(app, (int)r.icon, (int)r.state);
      break;
    }
    case Q_KV_CM_IND_LED_DATA: post("cm-aom", C('l', 'e', 'd', 0), data, n); break;
    case Q_KV_CM_IND_CALL_DISCONNECT: _q_app_cm_ind_call_disconnect(app, msg, n); break;
    case Q_KV_CM_IND_SPOT_NEWS: {
      QCmIndSpotNews r;
      q_cm_decode_ind_spot_news(msg, (size_t)n, &r);
      static char text[sizeof r.text];
      copy_text(text, sizeof text, r.text);
      // Modes 1 and 0 switch the news on and off and send length 0; any other mode carries the
      // text with its real length.
      if (r.mode == 1) post("cm-spot", C('o', 'n', '_', 0), text, 0);
      else if (r.mode == 0) post("cm-spot", C('o', 'f', 'f', 0), text, 0);
      else post("cm-spot", C('n', 'e', 'w', 's'), text, (int)std::strlen(text));
      break;
    }
    case Q_KV_CM_IND_SPOT_CALL:
    case Q_KV_CM_IND_SPOT_INFO: {
      QCmIndAddress r;
      q_cm_decode_ind_address(msg, (size_t)n, &r);
      // The record holds the address of a text, not the text itself. A null address is sent as an
      // empty text, and the length is limited to ZN_POPUP_TEXT_MAX.
      const char* t = r.text ? r.text : "";
      int len = (int)strnlen(t, ZN_POPUP_TEXT_MAX);
      post("cm-spot", id == Q_KV_CM_IND_SPOT_CALL ? C('c', 'a', 'l', 'l') : C('c', 'h', 'o', 0),
           const_cast<char*>(t), len);
      break;
    }
    case Q_KV_CM_IND_SPOT_CHOICE:
      if (g_screens.spot_choice_window) {
        // Uses the forced form of adding a window, unlike open_window, and leaves current_window
        // as it is.
        Fl_Window* w = wm_add_app_force(g_screens.spot_choice_window, nullptr);
        if (w) {
          wm_add_app_attr(w, 0, 1, nullptr);
          wm_set_focus(w);
        }
      } else {
        dbg_cmPrint(__FILE__, __LINE__, 2, "[APP] no spot-news choice window registered");
      }
      break;
    case Q_KV_CM_IND_DURATION: post("duration", 0, data, n); break;
    case Q_KV_CM_IND_PC_LINK:
      if (value4(msg, n)) open_window(g_screens.pclink_window, Q_APP_STATE_PCLINK);
      else q_app_change_window(app, Q_APP_STATE_IDLE);
      break;
    case Q_KV_CM_IND_REGIST_COUNT: {
      QCmIndRegistCount r;
      q_cm_decode_ind_regist_count(msg, (size_t)n, &r);
      _q_app_cm_ind_regist_count(app, (int)r.peer, r.code);
      break;
    }
    case Q_KV_CM_IND_HOTEL_SCREEN:
      if (app->current_window == Q_APP_STATE_IDLE) {
        // phone_setup is null before the first registration, and the ordinary idle window is then
        // chosen. Switching to idle again makes the new choice visible; on any other screen the
        // indication changes nothing.
        app->idle_win = (app->phone_setup && app->phone_setup->idle_screen) ? app->hotel_win : app->default_idle_win;
        q_app_change_window(app, Q_APP_STATE_IDLE);
      }
      break;
    case Q_KV_CM_IND_IP_DUP: post("cm-net", C('i', 'p', 'd', 'p'), data, n); break;
    case Q_KV_CM_IND_CHANGE_ALIAS:
      for (const char* box : {"cm-spot", "cm-aom", "cm-hotel", "cm-call"}) post(box, C('a', 'l', 'i', 'a'), nullptr, 0);
      break;
    case Q_KV_CM_IND_EXEC_STATUS:
      // Idle with a null idle_win is the executive/secretary status screen, which is entered again
      // to show the new status. Protocol type 0 also refreshes that state on the idle screen and
      // the main menu.
      if (app->current_window == Q_APP_STATE_IDLE && !app->idle_win) q_app_change_window(app, Q_APP_STATE_IDLE);
      if (family == 0 && (app->current_window == Q_APP_STATE_IDLE || app->current_window == Q_APP_STATE_MAINMENU))
        app_boss_refresh_state();
      break;
    case Q_KV_CM_IND_SMS_SENDED: post("call-sms", C('s', 'd', 'e', 'd'), data + 4, Q_CM_SMS_RX_SIZE); break;
    case Q_KV_CM_IND_VOL_SET: post("cm-volume", 0, data, n); break;
    case Q_KV_CM_IND_SMS_CANCELED:
      dbg_cmPrint(__FILE__, __LINE__, 2, "[APP] Q_KV_CM_IND_SMS_CANCELED");
      post("call-sms", C('c', 'n', 'e', 'd'), data + 4, Q_CM_SMS_RX_SIZE);
      break;
    case Q_KV_CM_IND_NET_BIND: post("cm-net", C('n', 'e', 'b', 'n'), data, n); break;
    case Q_KV_CM_IND_UPGRADE: _q_app_cm_ind_upgrade(app, msg, n); break;
    case Q_KV_CM_IND_CHANGE_DATE: q_app_alarm_init(); break;
    case Q_KV_CM_IND_KEY_MODE: post("cm-call", C('k', 'e', 'y', 'm'), data, n); break;
    case Q_KV_CM_IND_ANIMATION: _q_app_cm_ind_anim_change(app, value4(msg, n)); break;
    case Q_KV_CM_IND_SPEED_DIAL: _q_app_cm_ind_speed_dial(msg, n); break;
    case Q_KV_CM_IND_REDIAL: post("idle-pb", C('l', 'o', 'n', 'g'), nullptr, 0); break;
    case Q_KV_CM_IND_RING_VOLUME: _q_app_cm_ind_ring_volume(msg, n); break;
    case Q_KV_CM_IND_VIDEO_WINDOW:
      q_app_change_window(app, value4(msg, n) ? 8 : Q_APP_STATE_IDLE);
      break;
    case Q_KV_CM_IND_ERROR_MESSAGE: vantel_error_dialog(value4(msg, n)); break;
    case Q_KV_CM_IND_MIREL_OPEN: q_app_mirel_window(app, 1); break;
    case Q_KV_CM_IND_MIREL_CLOSE: q_app_mirel_window(app, 0); break;
    case Q_KV_CM_IND_MIREL_PBOOK: q_app_mirel2ipp_pbook(app); break;
    case Q_KV_CM_IND_MIREL_BG_UPDATE:
      // The idle window is told of the new background before the switch back to it.
      post("idle-win", C('c', 'h', 'i', 'd'), nullptr, 0);
      q_app_mirel_window(app, 0);
      break;
    case Q_KV_CM_IND_MIREL_BELL_UPDATE: vx::printf("[APP] Q_KV_CM_IND_MIREL_BELL_UPDATE\n"); break;
    case Q_KV_CM_IND_HOTDESK_LOGOUT:
      vx::printf("[APP] Q_KV_CM_IND_HOTDESK_LOGOUT\n");
      q_app_hotdesk_window(app, 1);
      break;
    case Q_KV_CM_IND_HOTDESK_IND:
      vx::printf("[APP] Q_KV_CM_IND_HOTDESK_IND\n");
      q_app_show_HotDesk_PopUp(value4(msg, n));
      break;
    case Q_KV_CM_IND_CHAR_PER_LINE: q_app_cm_ind_char_per_line(app, value4(msg, n)); break;
    default: break;
  }
  return 1;
}

// Reads one key record: 1 for a key, 0 for a record that is no key event, -1 when the pipe gave
// nothing or failed. The outputs are written only with the answer 1, and either pointer may be
// null.
int q_app_cm_read_key(int fd, uint32_t* state, uint32_t* code) {
  uint8_t rec[Q_CM_IF_MSG_MAX];
  int n = q_vxworks_pipe_receive(fd, rec, sizeof rec);
  if (n < 1) return -1;
  QCmIndKeyEvent key;
  if (!q_cm_decode_ind_key_event(rec, (size_t)n, &key)) return 0;
  if (state) *state = key.state;
  if (code) *code = key.code;
  return 1;
}
