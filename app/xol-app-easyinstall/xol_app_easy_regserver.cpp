// The server set-up window (the PBX's address, the phone ID and password,
// stored as the first server's and followed by a restart) and the extension
// login window (the hot-desk ID and password, stored and followed by a
// registration as a hot desk). See xol_app_easy_install.h.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-easyinstall/xol_app_easy_fields.h"
#include "app/xol-app-easyinstall/xol_app_easy_install.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "app/xol-app-main/xol_app_main.h"
#include "app/xol-app-regist/xol_app_regist.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req_regist.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_label.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "pform/application/main/reboot.h"
#include "pform/application/prov/setting_access.h"

namespace {
// Limits both what the fields accept and the copies made from them. The copies are declared one
// byte longer, for the terminator: 16 digits need 17 bytes.
constexpr int kIdMax = 16;
constexpr Fl_Color kColour = 60;
constexpr const char* kRestartReason = "[reboot_cb]System Command";

// A digits field of the two windows: font 10, at most 16 bytes, no
// input-mode indicator.
Zn_Text* digits_field(int x, int y, int w, int h, bool masked) {
  // The field joins whichever FLTK group is open, so the factories call this before w->end().
  auto* t = new Zn_Text(x, y, w, h);
  t->set_font(10);
  t->set_mode(ZN_MODE_NUMBER);
  t->set_mode_window_enable(0);
  t->symbol_enable(0);
  t->set_maxbytes(kIdMax);
  t->set_style(masked ? ZN_TEXT_STYLE_PASSWORD : ZN_TEXT_STYLE_LINE);
  return t;
}

// ---- the server set-up ----
enum { kAddr = 0, kId = 4, kPassword = 5, kServerFields = 6 };
// Indexed by the enum above: slots 0..3 hold the address from left to right, so i + 1 and i - 1
// are the neighbouring fields. The key callbacks, server_confirm and the test accessor share this
// table.
Zn_Text* _server_fields[kServerFields];

class Server_Window : public easy_install::FocusWindow<Zn_App_Sub_Menu> {
 public:
  using FocusWindow::FocusWindow;
  // The widgets go with their window, so the table is emptied here and
  // easy_install_regserver_field answers null afterwards.
  ~Server_Window() override {
    for (Zn_Text*& f : _server_fields) f = nullptr;
  }
};

// Turns the widget a callback receives into its place in the table, e.g. 5 for the password. A
// widget not found gives -1, which the callers' range tests turn into doing nothing.
int server_field_of(Fl_Widget* w) {
  for (int i = 0; i < kServerFields; ++i)
    if (_server_fields[i] == w) return i;
  return -1;
}

void focus_server(int i) { easy_install::focus_field(_server_fields[i]); }
// Gives easy_install::later a plain function to run once the key has been handled.
void leave_window() { wm_restore_window(); }

// Runs at the right end of an address field. Field 1 leads to 2, and field 3 to 4, which is kId.
void next_input_field_cb(Fl_Widget* w) {
  int i = server_field_of(w);
  if (i >= 0 && i < 4) focus_server(i + 1);   // from the last address field: the phone ID
}

void prev_input_field_cb(Fl_Widget* w) {
  int i = server_field_of(w);
  // Moving left stays inside the address: from field 2 to 1, and from field 0 round to field 3.
  if (i >= 0 && i < 4) focus_server(i == 0 ? 3 : i - 1);
}

void escape_input_field_cb(Fl_Widget* w) {
  int i = server_field_of(w);
  if (i == 0) easy_install::later(leave_window);   // the field's own handling goes on first
  else if (i > 0 && i < 4) focus_server(i - 1);
}

// Empties the whole address, whichever of its four fields had the long press. The phone ID and the
// password keep their text.
void escapelong_input_field_cb(Fl_Widget*) {
  for (int i = kAddr; i < kAddr + 4; ++i)
    if (_server_fields[i]) {
      _server_fields[i]->clear_text();
      _server_fields[i]->redraw();
    }
}

// Handed to the completion pop-up by server_confirm, so a set-up that was refused or not stored
// does not reach the reset.
void restart_cb(Fl_Widget*, void*) { app_hw_reset(kRestartReason); }

// Checks the address first, then the ID and password, and stores the three together. Each refusal
// returns before setServer, so the stored server stays as it was.
void server_confirm() {
  char address[SETTING_ADDR_LEN];
  if (easy_install::read_address(&_server_fields[kAddr], address, sizeof address) != easy_install::ADDRESS_OK) {
    easy_install::invalid_entry_popup();
    return;
  }
  // The password buffer has the setting's length and not the field's, because getServer may write
  // the stored password into it below.
  char id[kIdMax + 1], password[SETTING_PASS_LEN];
  std::snprintf(id, sizeof id, "%s", _server_fields[kId]->get_text());
  std::snprintf(password, sizeof password, "%s", _server_fields[kPassword]->get_text());
  if (!*password) {
    // an empty password field keeps the password of the server in use
    char now_address[SETTING_ADDR_LEN], now_id[SETTING_ID_LEN];
    // getServer fills all three buffers. The address and ID go into spare ones, so that what was
    // typed is not overwritten by the stored values.
    getServer(now_address, now_id, password);
  }
  // The password can still be empty here if none was stored. The ID has no such fallback: an
  // emptied ID field is refused.
  if (!*id || !*password) {
    std::memset(password, 0, sizeof password);
    easy_install::invalid_entry_popup();
    return;
  }
  bool stored = setServer(address, id, password) == 1;
  // The local copy is cleared before either pop-up is opened, as it is on the refusal above.
  std::memset(password, 0, sizeof password);
  if (stored) easy_install::info_popup("Setup is completed.\nSystem is restarting.", restart_cb);
  else easy_install::store_failed_popup();
}

// Callback of all six fields. Enter confirms from any of them. Escape steps back from the password
// to the phone ID, and from there to the last address field; the address fields have their own
// escape callback.
void easy_install_regserver_window_cb(Fl_Widget* w, void*) {
  if (ZnFl::event_key_status() != 0) return;
  int key = Fl::event_key();
  if (key == (int)Q_KEY_ENTER) {
    server_confirm();
  } else if (key == (int)Q_KEY_ESCAPE) {
    int i = server_field_of(w);
    if (i == kId) focus_server(kAddr + 3);
    else if (i == kPassword) focus_server(kId);
  }
}

// Adds Up and Down for the first address field, as if the form were a ring: Up goes to the
// password at the bottom, Down skips the rest of the address to the phone ID. It returns 1 for a
// key it has used and 0 for the others.
int window_cb(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0) return 0;
  int key = Fl::event_key();
  if (key == (int)Q_KEY_CALL_END) return 0;
  // The first test matters when nothing has the focus: a null focus would otherwise equal a null
  // table entry.
  if (Fl::focus() && Fl::focus() == _server_fields[kAddr]) {
    if (key == (int)Q_KEY_UP) {
      focus_server(kPassword);
      return 1;
    }
    if (key == (int)Q_KEY_DOWN) {
      focus_server(kId);
      return 1;
    }
  }
  return 0;
}

// ---- the extension login ----
Zn_Text* _hotdesk_id = nullptr;
// Both pointers are set by hotdesk_login_window and cleared together by the window's destructor;
// text_cb_ex does not act on Enter unless both are there.
Zn_Text* _hotdesk_password = nullptr;

class Hotdesk_Window : public easy_install::FocusWindow<Zn_App_Sub_Menu> {
 public:
  using FocusWindow::FocusWindow;
  ~Hotdesk_Window() override { _hotdesk_id = _hotdesk_password = nullptr; }
};

// A one-pixel frame just outside a field.
void makeRectCtrl(Fl_Widget* f) {
  const Fl_Color c = fl_rgb_color(132, 158, 181);
  const int x = f->x(), y = f->y(), w = f->w(), h = f->h();
  // Top and bottom are two pixels wider than the field to cover the corners. For the ID field at
  // 94,110 sized 204 by 27, the top is at 93,109 with width 206, and the right side is at x 298.
  const int sides[4][4] = {{x - 1, y - 1, w + 2, 1}, {x - 1, y + h, w + 2, 1}, {x - 1, y, 1, h}, {x + w, y, 1, h}};
  for (const auto& s : sides) {
    auto* b = new Fl_Box(s[0], s[1], s[2], s[3]);
    b->box(FL_FLAT_BOX);
    b->color(c);
  }
}

// The registering window replaces the login (which is then deleted: not
// while its field handles the key) and the registration is asked for.
void hotdesk_register() {
  _QApp* app = q_app_get_handle();
  Fl_Window* w = wm_add_app(app_registering_window);
  if (w) {
    wm_add_app_attr(w, 0, 1, nullptr);
    wm_set_focus(w);
  }
  // Asked for even if the registering window could not be added: the window shows the progress,
  // the request does the work.
  q_app_cm_req_regist(app);
}

// Callback of both login fields. Enter in either one submits the pair; Escape in the password goes
// back to the ID, and in the ID does nothing.
void text_cb_ex(Fl_Widget* w, void*) {
  if (ZnFl::event_key_status() != 0) return;
  int key = Fl::event_key();
  if (key == (int)Q_KEY_ESCAPE) {
    if (w == _hotdesk_password) easy_install::focus_field(_hotdesk_id);
    return;
  }
  if (key != (int)Q_KEY_ENTER || !_hotdesk_id || !_hotdesk_password) return;
  char id[kIdMax + 1], password[kIdMax + 1];
  std::snprintf(id, sizeof id, "%s", _hotdesk_id->get_text());
  std::snprintf(password, sizeof password, "%s", _hotdesk_password->get_text());
  if (!*id || !*password) {
    std::memset(password, 0, sizeof password);
    easy_install::invalid_entry_popup();
    return;
  }
  bool stored = setHotdeskLoginInfo(id, password) == 1;
  std::memset(password, 0, sizeof password);
  // A failed store ends here, before the hot-desk mark is set and the registration asked for.
  if (!stored) {
    easy_install::store_failed_popup();
    return;
  }
  // the call manager registers this one as a hot desk
  q_cm_set_hotdesk_window_regist(1);
  easy_install::later(hotdesk_register);
}

// With two fields, Up and Down do the same thing: they swap the focus, or give it to the ID if
// neither field has it.
int hotdesk_login_window_cb(Fl_Widget*, void*) {
  int key = Fl::event_key();
  if (ZnFl::event_key_status() == 0 && (key == (int)Q_KEY_UP || key == (int)Q_KEY_DOWN))
    easy_install::focus_field(Fl::focus() == _hotdesk_id ? _hotdesk_password : _hotdesk_id);
  return 1;   // no key leaves the window
}

}  // namespace

Fl_Window* easy_install_regserver_window(void*) {
  static char title[] = "Server Setup";
  // FLTK adds a new widget to the current group. Clearing it keeps this window from becoming a
  // child of a group still open; the widgets made up to w->end() then join the window.
  Fl_Group::current(nullptr);
  auto* w = new Server_Window(title, 0, 0, 0);
  w->title()->use_icon_time_label(8, 0);
  static char l_ip[] = "Serv. IP", l_id[] = "Phone ID", l_pw[] = "Password";
  (new Zn_Label(3, 67, 80, 18, l_ip))->color(kColour);
  (new Zn_Label(3, 103, 100, 18, l_id))->color(kColour);
  (new Zn_Label(3, 129, 100, 18, l_pw))->color(kColour);
  // Fields are 56 pixels apart and 44 wide. Field 0 covers 82..125, its dot 126..135, and field 1
  // starts at 138; the last field has no dot.
  for (int i = 0; i < 4; ++i) {
    Zn_Text* t = easy_install::make_ip_field(82 + 56 * i, 63, 44, 27);
    t->right_end_callback(next_input_field_cb);
    t->left_end_callback(prev_input_field_cb);
    t->escape_callback(escape_input_field_cb);
    t->escape_long_callback(escapelong_input_field_cb);
    _server_fields[kAddr + i] = t;
    if (i < 3) new Fl_Box(126 + 56 * i, 63, 10, 24, ".");
  }
  _server_fields[kId] = digits_field(127, 99, 160, 27, false);
  _server_fields[kPassword] = digits_field(127, 134, 160, 27, true);
  // Replaces the line style that digits_field has just set; the password keeps its masked style.
  _server_fields[kId]->set_style(ZN_TEXT_STYLE_SCROLL);
  for (Zn_Text* t : _server_fields) {
    t->color(kColour);
    t->callback(easy_install_regserver_window_cb);
  }
  auto* line = new Fl_Box(0, 194, 320, 1);
  line->box(FL_FLAT_BOX);
  line->color(FL_BLACK);
  static char help[] = "Enter data, then press OK";
  auto* h = new Fl_Box(29, 207, 243, 18, help);
  h->labelfont(10);
  h->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  w->end();
  // the stored values of the server in use; the password is never shown
  char address[SETTING_ADDR_LEN], id[SETTING_ID_LEN], password[SETTING_PASS_LEN];
  getServer(address, id, password);
  // getServer hands over the password along with the address and ID, so it is cleared here and its
  // field is left empty.
  std::memset(password, 0, sizeof password);
  easy_install::fill_address(&_server_fields[kAddr], address);
  _server_fields[kId]->set_text(id);
  w->first_focus(_server_fields[kAddr]);
  w->add_window_callback(window_cb, nullptr);
  return w;
}

Fl_Window* hotdesk_login_window(void*) {
  static char title[] = "EXTENSION LOGIN";
  Fl_Group::current(nullptr);
  auto* w = new Hotdesk_Window(title, 0, 0, 0);
  w->title()->use_icon_time_label(8, 0);
  static char line[] = "[Enter your ID and Password]", l_id[] = "ID", l_pw[] = "PASSWORD";
  auto* head = new Fl_Box(20, 58, 280, 24, line);
  head->box(FL_FLAT_BOX);
  head->color(61);
  head->labelfont(10);
  head->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
  for (auto* l : {new Fl_Box(10, 110, 80, 24, l_id), new Fl_Box(10, 170, 80, 24, l_pw)}) {
    l->box(FL_FLAT_BOX);
    l->color(kColour);
    l->labelfont(10);
    l->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  }
  _hotdesk_id = digits_field(94, 110, 204, 27, false);
  _hotdesk_password = digits_field(94, 170, 204, 27, true);
  for (Zn_Text* t : {_hotdesk_id, _hotdesk_password}) {
    makeRectCtrl(t);
    t->callback(text_cb_ex);
  }
  w->end();
  w->first_focus(_hotdesk_id);
  w->add_window_callback(hotdesk_login_window_cb, nullptr);
  return w;
}

void open_regserver_window() {
  Fl_Window* w = wm_add_app(easy_install_regserver_window);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  // The focus goes to the first address field after the window has it, since the table is filled
  // by the factory that wm_add_app is given.
  focus_server(kAddr);
}

Zn_Text* easy_install_regserver_field(int i) { return i >= 0 && i < kServerFields ? _server_fields[i] : nullptr; }
Zn_Text* easy_install_hotdesk_field(int i) { return i == 0 ? _hotdesk_id : i == 1 ? _hotdesk_password : nullptr; }

// The same login factory goes to both registries: the start-up's and that of the call manager's
// indications. Value-initialising the structures leaves their other members null or zero.
int q_app_easy_install_init() {
  QAppStartScreens start{};
  start.hotdesk_login_window = hotdesk_login_window;
  q_app_register_start_screens(&start);
  QAppIndScreens ind{};
  ind.hotdesk_login_window = hotdesk_login_window;
  q_app_cm_ind_register_screens(&ind);
  return 0;
}
