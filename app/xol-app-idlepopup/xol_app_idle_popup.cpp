// The idle pop-up (see xol_app_idle_popup.h).
#include "app/xol-app-idlepopup/xol_app_idle_popup.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/fltk-ext/zn_text.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "target/boot.h"
#include "vx_time.h"

namespace {
// Keeps the counts of missed calls, short messages and server messages and shows them in one
// dialog of three buttons, indexed throughout as 0 messages, 1 calls, 2 server messages. The call
// count is kept here, while the other two are read again from the phone setup. A button press
// stores its index and goes on from a zero timeout, through the password prompt if the setting
// asks for it, to the action of that index. All state is file-wide, so there is one pop-up at a
// time, and its destructor callback clears the pointers into it.
constexpr int kEscape = 0xF809, kCallEnd = 0xF80A, kMenu = 0xF807, kEnter = 0xF806;

int call_cnt = 0, sms_cnt = 0, inter_cnt = 0;
// Set when something new arrives. They choose the button focused at the next opening and are what
// get_abs_call_status() reports.
int is_change_call_cnt = 0, is_change_sms_cnt = 0;
int is_dialog = 0;
Zn_App_Dialog* dialog = nullptr;
// Both arrays point at widgets inside the dialog and are valid only while it exists; the
// destructor callback nulls them.
Fl_Box* txt_box[3] = {};
Popup_Button* buttons[3] = {};
// The buttons keep a pointer to these texts, not a copy, so the storage has to outlast them.
char title_msg[3][30];
// Fl_Box::label() keeps the pointer it is given, so the counter texts live here and are rewritten
// in place.
char counter_txt[3][10];
int _popup_index = 0;
Zn_App_Dialog_Input* passwd_dialog = nullptr;
QAppIdlePopupLists g_lists{};
// Passed by address to the call log's factory, hence static; the title is filled in just before
// the window opens.
QAppIdlePopupClogArg g_clog_arg{4, 0, nullptr};

const char* const kImages[3] = {"09_idlePopup01", "09_idlePopup03", "09_idlePopup02"};
// First index the button, second the picture: 0 and 1 normal, 2 and 3 selected. Popup_Button
// stores these pointers.
char image_path_img[3][4][96];

QCmPhoneSetup* setup() { return q_app_get_handle()->phone_setup; }

// Leaves call_cnt alone, as the phone setup is not its source. Without a setup both counts become
// 0.
void read_counts() {
  QCmPhoneSetup* s = setup();
  sms_cnt = s ? (int)s->sms_count : 0;
  inter_cnt = s ? (int)s->server_msg_count : 0;
}

void q_app_idlepopup_draw_txt() {
  const int values[3] = {sms_cnt, call_cnt, inter_cnt};
  for (int i = 0; i < 3; ++i) {
    // Language 4 shows the bare number, so 3 gives "[03]"; the others put string 246 before the
    // bracket. Anything beyond 9 bytes is cut.
    if (ZnFl::language() == 4) std::snprintf(counter_txt[i], sizeof counter_txt[i], "[%02d]", values[i]);
    else std::snprintf(counter_txt[i], sizeof counter_txt[i], "[%02d%s]", values[i], _q_strs_get(246));
    if (txt_box[i]) {
      txt_box[i]->label(counter_txt[i]);
      txt_box[i]->redraw();
    }
  }
}

void close_popup() {
  // The file's own state is not touched here; q_app_idle_popup_destructor_cb() does that.
  if (dialog) dialog->destroy();
}

void q_app_idle_popup_destructor_cb(Fl_Widget*) {
  is_dialog = 0;
  dialog = nullptr;
  for (auto*& b : txt_box) b = nullptr;
  for (auto*& b : buttons) b = nullptr;
  // Ends the state that button_pressed() set with 1 when it asked for the password.
  JwCmProtectDialogSet(0);
}

int q_app_idle_popup_key_cb(Fl_Widget*, void*) {
  if (Fl::event() != FL_KEYBOARD && Fl::event() != FL_SHORTCUT) return 0;
  int key = Fl::event_key();
  if (key == kEscape || key == kCallEnd) {
    // Leaving by ESCAPE or call end counts as having seen the missed calls, so they alone will not
    // open the pop-up again. The message counts stay, since they come from the phone setup.
    is_change_call_cnt = is_change_sms_cnt = 0;
    call_cnt = 0;
    close_popup();
    return 1;
  }
  // MENU is swallowed without effect while the pop-up is up; other keys are left to the normal
  // handling.
  return key == kMenu ? 1 : 0;
}

// Opens a registered list window, gives it its release function and the focus. With `force` the
// release function is registered without `arg`, otherwise together with it.
void open_with(QAppFactory f, void (*free_fn)(void*), void* arg, bool force) {
  if (!f) {
    dbg_cmPrint(__FILE__, __LINE__, 2, "[APP] idle pop-up: no list window registered");
    return;
  }
  Fl_Window* w = force ? wm_add_app_force(f, arg) : wm_add_app_with_arg(f, arg);
  if (!w) return;
  if (free_fn) {
    if (force) wm_add_app_free_handle(w, free_fn);
    else wm_add_app_free_handle_with_arg(w, free_fn, arg);
  }
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  _QApp* app = q_app_get_handle();
  app->menu_timer_on = 1;
}

// Runs the action of the stored button index, once any password has been accepted. A button whose
// count is 0 does nothing and the pop-up stays.
void q_app_idle_popup_key_in_cb() {
  _QApp* app = q_app_get_handle();
  switch (_popup_index) {
    case 1:
      if (call_cnt == 0) return;
      is_change_call_cnt = is_change_sms_cnt = 0;
      // The count is dropped and the pop-up closed before the log opens, so the log's window is
      // the one left with the focus.
      call_cnt = 0;
      close_popup();
      g_clog_arg.title = _q_strs_get(108);
      open_with(g_lists.show_clog, g_lists.clog_free, &g_clog_arg, false);
      q_app_cm_req_prog_busy(app, 1, 2);
      break;
    case 0:
      if (sms_cnt == 0) return;
      // The argument is the plain number 2 carried in a pointer, not an address. The message count
      // is not cleared here: it follows the phone setup.
      open_with(g_lists.mesg_sub_store, g_lists.mesg_sub_store_free, reinterpret_cast<void*>(intptr_t{2}), true);
      q_app_cm_req_prog_busy(app, 1, 2);
      break;
    case 2: {
      if (inter_cnt == 0) return;
      static char title[64], text[128];
      std::snprintf(title, sizeof title, "%s", _q_strs_get(8));
      std::snprintf(text, sizeof text, "%s", _q_strs_get(641));
      Zn_App_Dialog* d = q_dialog_info(title, text, nullptr, 2, DIALOG_ICON_INFO, 0, 0, 10, 4, 1);
      if (d) {
        d->key_enabled(0);
        d->end();
        d->show();
      }
      break;
    }
    default: break;
  }
}

void q_app_idle_popup_passwd();

// Once the notice of a wrong password closes, the prompt is built anew, so the user can try until
// the password fits or the prompt is cancelled.
void passwd_error_closed(Fl_Widget*, void*) { q_app_idle_popup_passwd(); }

// The typed password, checked once the text field's own key handling is over
// (the dialog goes with it).
void passwd_entered(void*) {
  // ENTER can be queued both by the text field and by the window callback; the second run finds
  // the pointer null and stops here.
  if (!passwd_dialog) return;
  char typed[8] = {};
  const char* t = passwd_dialog->textbox1() ? passwd_dialog->textbox1()->get_text() : nullptr;
  if (t) std::snprintf(typed, sizeof typed, "%s", t);
  int r = compare_password(typed) == 0 ? 1 : 0;
  std::memset(typed, 0, sizeof typed);
  // The prompt goes before the list or the notice appears, and the null pointer tells a second
  // queued call that it is done.
  passwd_dialog->destroy();
  passwd_dialog = nullptr;
  if (r == 1) {
    q_app_idle_popup_key_in_cb();
    return;
  }
  static char title[64], text[128];
  std::snprintf(title, sizeof title, "%s", _q_strs_get(7));
  std::snprintf(text, sizeof text, "%s", _q_strs_get(94));
  // the notice stays 2 s, or as long as the wait after repeated wrong tries
  int wait = int((q_app_passwd_hold_ms() + 999) / 1000);
  // The hold time is rounded up to whole seconds: 4500 ms gives (4500 + 999) / 1000 = 5, while 0
  // ms gives 0 and so the minimum of 2.
  q_dialog_info(title, text, passwd_error_closed, wait > 2 ? wait : 2, DIALOG_ICON_ALERT, 0, 0, 10, 4, 0);
}

void passwd_closed(void*) {
  // Only the prompt is closed; the pop-up under it stays, and no list opens.
  if (passwd_dialog) passwd_dialog->destroy();
  passwd_dialog = nullptr;
}

// The text field's callback: ENTER checks, ESCAPE (on an empty field) closes.
void passwd_text_cb(Fl_Widget*, void*) {
  int key = Fl::event_key();
  if (key == kEnter) ZnFl::add_timeout(0.0, passwd_entered);
  else if (key == kEscape) ZnFl::add_timeout(0.0, passwd_closed);
}

// Catches ENTER and ESCAPE when they reach the window and not the text field. The work is deferred
// here too, because it destroys the dialog whose callback is running.
int passwd_key_cb(Fl_Widget*, void*) {
  if (Fl::event() != FL_KEYBOARD && Fl::event() != FL_SHORTCUT) return 0;
  int key = Fl::event_key();
  if (key == kEscape) {
    ZnFl::add_timeout(0.0, passwd_closed);
    return 1;
  }
  if (key == kEnter) {
    ZnFl::add_timeout(0.0, passwd_entered);
    return 1;
  }
  return 0;
}

void q_app_idle_popup_passwd() {
  static char title[64], caption[] = "";
  std::snprintf(title, sizeof title, "%s", _q_strs_get(93));
  passwd_dialog = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, title, caption);
  if (Zn_Text* t = passwd_dialog->textbox1()) {
    // Four bytes at most, which fits the 8-byte buffer in passwd_entered() with its end.
    t->set_maxbytes(4);
    t->set_style(ZN_TEXT_STYLE_PASSWORD);
    t->set_mode(4);
    t->telephone_input(1);
  }
  passwd_dialog->mode_window_enable(0);
  passwd_dialog->add_textbox1_callback(passwd_text_cb, nullptr);
  passwd_dialog->add_window_callback(passwd_key_cb, nullptr);
  passwd_dialog->end();
  passwd_dialog->show();
}

void button_pressed(void*);

// A button's callback runs inside the button's own key handling: what it
// does (which may close the pop-up and the button with it) runs after it.
void q_app_idle_popup_cb(Fl_Widget*, void* data) {
  // Kept in a file variable because the timeout, and perhaps the password prompt, lie between the
  // press and the action.
  _popup_index = (int)(intptr_t)data;
  ZnFl::add_timeout(0.0, button_pressed);
}

void button_pressed(void*) {
  int protect = (int)q_confs_get(Q_CONFS_MYPHONE_PROTECT);
  // A setting outside 0 and 1 is reported and then treated as 0, the value that asks for the
  // password.
  if (protect < 0 || protect > 1) {
    q_assert_failed("(_protect >= 0) && (_protect <= 1)", __FILE__, __LINE__);
    protect = 0;
  }
  if (protect == 0) {
    JwCmProtectDialogSet(1);
    q_app_idle_popup_passwd();
  } else {
    q_app_idle_popup_key_in_cb();
  }
}

// The bool exists only so that its initializer registers the reset hook at program start.
const bool g_reset_hook = (sim::add_reset_hook([] { q_app_idle_popup_power_on_reset(); }), true);
}  // namespace

// ---------------------------------------------------------------- Popup_Button

Popup_Button::Popup_Button(int x, int y, int w, int h, char* label) : Zn_Ext<Fl_Widget>(x, y, w, h, label) {}
Popup_Button::~Popup_Button() { unload(); }

void Popup_Button::set_image_path(const char* const paths[4]) {
  // Only the pointers are stored: the strings must outlive the button, though the array itself may
  // be a local one.
  for (int i = 0; i < 4; ++i) image_path[i] = const_cast<char*>(paths[i]);
  // Drops pictures of the earlier paths; the next draw() loads the new ones.
  unload();
}

void Popup_Button::load() {
  // Each picture is created once, at the first draw, from its pair of scheme paths: 0 and 1
  // normal, 2 and 3 selected.
  if (!image[0] && image_path[0]) image[0] = new Jw_Zn_Pixmap(image_path[0], image_path[1]);
  if (!image[1] && image_path[2]) image[1] = new Jw_Zn_Pixmap(image_path[2], image_path[3]);
}

void Popup_Button::unload() {
  for (auto*& p : image) {
    delete p;
    // Nulled so that load() builds the picture again and a second unload() deletes nothing.
    p = nullptr;
  }
}

void Popup_Button::draw() {
  load();
  bool focused = Fl::focus() == this;
  Jw_Zn_Pixmap* p = image[focused ? 1 : 0];
  if (p) {
    p->load();
    p->draw(x(), y() + 22);
  }
  fl_font(8, 12);
  if (focused) fl_color(7);
  else fl_color(ZnFl::GuiColorScheme() == FL_GUI_COLOR_SCHEME_ORANGE ? fl_rgb_color(66, 0, 0) : fl_rgb_color(0, 51, 102));
  // the toolkit's text drawing: a label wider than the box breaks at its
  // spaces and stays within the button
  if (popup_label) zn_draw_text(popup_label, x(), y() + 35, 85, 17, FL_ALIGN_INSIDE | ZN_ALIGN_WRAP_SPACE);
}

int Popup_Button::handle(int event) {
  do_event_callback(event);
  switch (event) {
    case FL_FOCUS:
    // FLTK gives the focus only to a widget that answers FL_FOCUS with 1; the redraw switches
    // between normal and selected picture.
    case FL_UNFOCUS: redraw(); return 1;
    case FL_KEYBOARD:
      // Without a callback ENTER is not consumed and goes on to the base class.
      if (Fl::event_key() == kEnter && callback()) {
        do_callback();
        return 1;
      }
      break;
    default: break;
  }
  return base_handle(event);
}

// ---------------------------------------------------------------- the pop-up

void popup_title_init() {
  // The string ids stand in button order: messages, calls, server messages.
  const int ids[3] = {538, 104, 489};
  for (int i = 0; i < 3; ++i) std::snprintf(title_msg[i], sizeof title_msg[i], "%s", _q_strs_get(ids[i]));
}

void q_app_idle_popup() {
  _QApp* app = q_app_get_handle();
  (void)app;
  read_counts();
  if (call_cnt == 0 && sms_cnt == 0 && inter_cnt == 0) return;
  // An open pop-up only gets new counter texts; its focus and the change flags stay as they are.
  if (is_dialog && dialog) {
    q_app_idlepopup_draw_txt();
    dialog->redraw();
    return;
  }
  is_dialog = 1;
  static char title[64];
  std::snprintf(title, sizeof title, "%s", _q_strs_get(640));
  dialog = new Zn_App_Dialog(title, 14, 48, 292, 159);
  popup_title_init();
  for (int i = 0; i < 3; ++i) {
    // k & 1 picks the scheme folder and k >= 2 the selected picture: i = 1, k = 3 gives
    // ".../idle05/1/09_idlePopup03_select.bmp".
    for (int k = 0; k < 4; ++k)
      std::snprintf(image_path_img[i][k], sizeof image_path_img[i][k], "/configs/images/korvane/app/idle05/%d/%s%s.bmp",
                    k & 1, kImages[i], k >= 2 ? "_select" : "");
    const char* paths[4] = {image_path_img[i][0], image_path_img[i][1], image_path_img[i][2], image_path_img[i][3]};
    // A step of 91 with a width of 86 puts the buttons at x = 12, 103 and 194 with 5 pixels
    // between them.
    buttons[i] = new Popup_Button(91 * i + 12, 18, 86, 86);
    buttons[i]->set_image_path(paths);
    buttons[i]->callback(q_app_idle_popup_cb, reinterpret_cast<void*>((intptr_t)i));
    buttons[i]->set_popup_label(title_msg[i]);
    txt_box[i] = new Fl_Box(FL_FLAT_BOX, 91 * i + 12, 127, 82, 17, nullptr);
    txt_box[i]->color(60);
    txt_box[i]->labelfont(8);
  }
  int focus = -1;
  if (is_change_call_cnt) focus = 1;
  // Tested last, so a new message wins over a missed call. With neither flag no button is focused
  // explicitly.
  if (is_change_sms_cnt) focus = 0;
  // The call flag lasts as long as missed calls are counted, whereas the message flag is used up
  // by this one opening.
  if (!call_cnt) is_change_call_cnt = 0;
  is_change_sms_cnt = 0;
  q_app_idlepopup_draw_txt();
  dialog->add_window_callback(q_app_idle_popup_key_cb, nullptr);
  dialog->dialog_destructor_callback(q_app_idle_popup_destructor_cb);
  dialog->end();
  dialog->show();
  if (focus >= 0) buttons[focus]->take_focus();
}

// Looks at the change flags, not the counts, so a server message alone gives 0.
int get_abs_call_status() { return (is_change_call_cnt || is_change_sms_cnt) ? 1 : 0; }

void add_Call_Count() {
  ++call_cnt;
  is_change_call_cnt = 1;
  dbg_cmPrint(__FILE__, __LINE__, 2, "[add_Call_Count] call_cnt : %d", call_cnt);
}

// Only marks the news; the number itself is read from the phone setup when the pop-up is drawn.
void add_Sms_Count() { is_change_sms_cnt = 1; }

void remove_Call_Count() {
  call_cnt = 0;
  // Closes the whole pop-up, even when messages are still counted.
  if (is_dialog) close_popup();
}

void remove_Sms_Count() {
  read_counts();
  if (!is_dialog) return;
  // With no short message left the pop-up closes, otherwise its counters are rewritten.
  if (sms_cnt == 0) {
    close_popup();
    return;
  }
  q_app_idlepopup_draw_txt();
  if (dialog) dialog->redraw();
}

int q_app_idle_popup_init() {
  QAppScreens s{};
  s.get_abs_call_status = get_abs_call_status;
  s.idle_popup = q_app_idle_popup;
  s.remove_call_count = remove_Call_Count;
  q_app_register_screens(&s);
  return 0;
}

void q_app_idle_popup_register_lists(const QAppIdlePopupLists* l) {
  if (!l) {
    g_lists = QAppIdlePopupLists{};
    return;
  }
  // Only the entries given are replaced, so the call log and the message store can register
  // separately without erasing each other.
  if (l->show_clog) g_lists.show_clog = l->show_clog;
  if (l->clog_free) g_lists.clog_free = l->clog_free;
  if (l->mesg_sub_store) g_lists.mesg_sub_store = l->mesg_sub_store;
  if (l->mesg_sub_store_free) g_lists.mesg_sub_store_free = l->mesg_sub_store_free;
}

QAppIdlePopupView q_app_idle_popup_view() {
  QAppIdlePopupView v{};
  v.shown = is_dialog && dialog;
  v.call_cnt = call_cnt;
  v.sms_cnt = sms_cnt;
  v.inter_cnt = inter_cnt;
  v.focus = -1;
  for (int i = 0; i < 3; ++i) {
    if (buttons[i] && Fl::focus() == buttons[i]) v.focus = i;
    // Points into the live counter buffers, so the text changes with the next redraw of the
    // counters.
    v.counter[i] = counter_txt[i];
  }
  v.password_asked = passwd_dialog != nullptr;
  return v;
}

// ---------------------------------------------------------------- the password

void q_app_idle_popup_power_on_reset() {
  // Pointers are only forgotten here, not destroyed; the registered lists are kept.
  call_cnt = sms_cnt = inter_cnt = 0;
  is_change_call_cnt = is_change_sms_cnt = 0;
  is_dialog = 0;
  dialog = nullptr;
  passwd_dialog = nullptr;
  for (auto*& b : txt_box) b = nullptr;
  for (auto*& b : buttons) b = nullptr;
}
