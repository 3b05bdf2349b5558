// The installation wizard: the start menu, the network-mode chooser, the
// static-address and PPPoE windows, the network information and the restart
// question (see xol_app_easy_install.h). Each window keeps its widgets in
// file-scope pointers that the next build of its factory replaces and its
// destruction clears.
#include "app/xol-app-easyinstall/xol_app_easy_install.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-easyinstall/xol_app_easy_fields.h"
#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_label.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "pform/application/main/reboot.h"
#include "pform/application/prov/setting_access.h"

using easy_install::str;

namespace {
// Builds the wizard's windows and stores what is entered in them through the settings accessors.
// The start menu leads to the mode chooser or to the read-only information window; the chooser
// stores DHCP at once and opens a further window for static addresses or PPPoE. Factories fill the
// file-scope widget pointers, callbacks read them and the window destructors clear them. An entry
// window is left through easy_install::later, after the event that asked for it, and a successful
// store leaves it when its pop-up closes. A restart needs the yes/no question and then a timer.
enum {
  kStrInvalid = 32, kStrNetInfo = 570, kStrNetSetup = 578, kStrNetInfoTitle = 579, kStrIp = 580, kStrMask = 581,
  kStrGateway = 582, kStrServer = 583, kStrDns = 594, kStrMode = 595, kStrStartTitle = 722, kStrModeHelp = 725,
  kStrStored = 726, kStrPppoeHelp = 727, kStrModeTitle = 728, kStrStaticItem = 729, kStrDhcpItem = 730,
  kStrPppoe = 731, kStrStaticTitle = 732, kStrRowIp = 733, kStrRowGateway = 734, kStrRowMask = 735,
  kStrRowDns = 736, kStrStaticHelp = 737, kStrPppoeText = 739, kStrDhcpText = 740, kStrStaticText = 741,
  kStrLogin = 743, kStrPassword = 744, kStrRestart = 745,
};
// Values of the network-mode setting. The chooser numbers its items differently (PPPoE is mode 3
// but item 0), so the two sets must be mapped and not mixed.
enum { kModeStatic = 1, kModeDhcp = 2, kModePppd = 3 };
enum { kItemPppoe = 0, kItemDhcp = 1, kItemStatic = 2, kItems = 3 };
// Four rows of four fields each.
constexpr int kFields = 16;
constexpr int kLoginMax = 16;
constexpr double kRestartDelay = 2.0;
constexpr const char* kRestartReason = "[easyinstall_reboot_cb]Easy Wizard";
constexpr Fl_Color kColour = 60;

// A black line across the screen and the help text under it.
void help_line(int text_id) {
  // Both boxes join FLTK's current group, so this must be called between the creation of a window
  // and its end().
  auto* line = new Fl_Box(0, 194, 320, 1);
  line->box(FL_FLAT_BOX);
  line->color(FL_BLACK);
  auto* help = new Fl_Box(29, 207, 243, 18, str(text_id));
  help->labelfont(10);
  help->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
}

// ---- the start menu ----
char* _start_labels[2];
// The item indexes that app_easy_main_callback receives as its data.
void* _start_args[2] = {reinterpret_cast<void*>(0), reinterpret_cast<void*>(1)};

void app_easy_main_callback(Fl_Widget*, void* index) {
  Fl_Window* w = (intptr_t)index == 0 ? wm_add_app_force(easy_install_network_mode_window, nullptr)
                                      : wm_add_app(network_info_window);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
}

// ---- the network-mode window ----
Zn_Choice* _mode_choice = nullptr;
Zn_Box_Base* _mode_text = nullptr;
char* _mode_items[kItems];

// Clears the pointers on destruction, so show_description, block_key_cb and the view functions
// find null instead of deleted widgets.
class Mode_Window : public easy_install::FocusWindow<Zn_App_Window> {
 public:
  using FocusWindow::FocusWindow;
  ~Mode_Window() override {
    _mode_choice = nullptr;
    _mode_text = nullptr;
  }
};

const char* item_text(int item) {
  return str(item == kItemPppoe ? kStrPppoeText : item == kItemDhcp ? kStrDhcpText : kStrStaticText);
}

// Takes the text from the item now in focus, so it has to run after the choice has moved.
void show_description() {
  if (!_mode_choice || !_mode_text) return;
  _mode_text->label(item_text(_mode_choice->get_item_focus()));
  _mode_text->redraw();
}

void _q_app_netmode_cb(Fl_Widget*, void*) {
  int key = Fl::event_key();
  if (key == (int)Q_KEY_LEFT || key == (int)Q_KEY_RIGHT) show_description();
}

void back_before_mode_window() { wm_restore_window(); }
// The pop-up is still closing when this runs, so leaving the mode window waits for the next round
// of the loop.
void dhcp_stored_closed(Fl_Widget*, void*) { easy_install::later(back_before_mode_window); }

// Window key hook: 1 takes the key and 0 passes it on, as it does for events with a non-zero key
// status. Escape and call-end do not leave the window here but ask the restart question.
int block_key_cb(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0) return 0;
  int key = Fl::event_key();
  if (key == (int)Q_KEY_ESCAPE || key == (int)Q_KEY_CALL_END) {
    reboot_dialog();
    return 1;
  }
  if (key != (int)Q_KEY_ENTER || !_mode_choice) return 0;
  switch (_mode_choice->get_item_focus()) {
    case kItemPppoe: easy_install_open_network_pppoe_window(); break;
    case kItemDhcp:
      // DHCP needs no further input, so it is stored right here. The accessor reports success as
      // 1, and any other result shows the failure pop-up.
      if (setNetworkMode(kModeDhcp) == 1) easy_install::info_popup(str(kStrStored), dhcp_stored_closed);
      else easy_install::store_failed_popup();
      break;
    default: easy_install_open_network_static_window(); break;
  }
  return 1;
}

// ---- the static-address window ----
Zn_Text* _static_fields[kFields];
char* _row_labels[4];

class Static_Window : public easy_install::FocusWindow<Zn_App_Sub_Menu> {
 public:
  using FocusWindow::FocusWindow;
  ~Static_Window() override {
    for (Zn_Text*& f : _static_fields) f = nullptr;
  }
};

// Gives the position of a widget among the 16 fields, or -1 for one that is not among them, which
// the callbacks then ignore.
int find_event_widget(Fl_Widget* w) {
  for (int i = 0; i < kFields; ++i)
    if (_static_fields[i] == w) return i;
  return -1;
}

// Moves on from the right end of a field and wraps at the last one: from field 15, (15 + 1) % 16
// is 0.
void next_input_field_cb(Fl_Widget* w) {
  int i = find_event_widget(w);
  if (i >= 0) easy_install::focus_field(_static_fields[(i + 1) % kFields]);
}

void prev_input_field_cb(Fl_Widget* w) {
  int i = find_event_widget(w);
  // kFields is added before the subtraction result is reduced so that the dividend stays
  // non-negative: from field 0, (0 + 16 - 1) % 16 is 15.
  if (i >= 0) easy_install::focus_field(_static_fields[(i + kFields - 1) % kFields]);
}

void leave_window() { wm_restore_window(); }

// Escape steps back one field at a time and does not wrap; in field 0 it leaves the window.
void escape_input_field_cb(Fl_Widget* w) {
  int i = find_event_widget(w);
  if (i < 0) return;
  // the field's own handling goes on after this: the window goes afterwards
  if (i == 0) easy_install::later(leave_window);
  else easy_install::focus_field(_static_fields[i - 1]);
}

void back_to_mode_window(Fl_Widget*, void*) { easy_install::later(leave_window); }

void easy_install_network_static_window_cb(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0 || Fl::event_key() != (int)Q_KEY_ENTER) return;
  char address[4][SETTING_ADDR_LEN];
  // All four rows are checked before anything is stored, so one bad field leaves the settings as
  // they were.
  for (int row = 0; row < 4; ++row) {
    // Each row is handed over by its first field: row 2 reads fields 8 to 11.
    if (easy_install::read_address(&_static_fields[row * 4], address[row], SETTING_ADDR_LEN) !=
        easy_install::ADDRESS_OK) {
      easy_install::invalid_entry_popup();
      return;
    }
  }
  // rows: address, mask, gateway, DNS; the accessor takes address, gateway, mask, DNS
  bool stored = setNetworkIP(address[0], address[2], address[1], address[3]) == 1;
  // The call stands to the left of &&, so the mode is written even when storing the addresses
  // failed; success is reported only if both worked.
  stored = setNetworkMode(kModeStatic) == 1 && stored;
  if (stored) easy_install::info_popup(str(kStrStored), back_to_mode_window);
  else easy_install::store_failed_popup();
}

// Fills the fields from the current settings and needs the window to be built already. The
// accessor gives the gateway before the mask while the rows show the mask first, hence addr[2]
// ahead of addr[1]. An address that is not four numbers leaves its row empty.
void init_static() {
  char addr[4][SETTING_ADDR_LEN] = {};
  get_network_info(addr[0], addr[2], addr[1], addr[3]);
  for (int row = 0; row < 4; ++row) easy_install::fill_address(&_static_fields[row * 4], addr[row]);
  easy_install::focus_field(_static_fields[0]);
}

// ---- the PPPoE window ----
Zn_Text* _pppoe_login = nullptr;
Zn_Text* _pppoe_password = nullptr;

class Pppoe_Window : public easy_install::FocusWindow<Zn_App_Sub_Menu> {
 public:
  using FocusWindow::FocusWindow;
  ~Pppoe_Window() override { _pppoe_login = _pppoe_password = nullptr; }
};

// Non-empty and plain ASCII.
bool login_text_ok(const char* s) {
  if (!s || !*s) return false;
  // The bytes are read as unsigned because plain char may be signed, and a byte of 0x80 or more
  // would then be negative and pass the test.
  for (const unsigned char* p = (const unsigned char*)s; *p; ++p)
    if (*p >= 0x80) return false;
  return true;
}

void pppoe_escape_cb(Fl_Widget*) { easy_install::later(leave_window); }

// Both texts are checked before any accessor is called, so an invalid entry changes no setting.
void pppoe_confirm() {
  char login[kLoginMax + 1], password[kLoginMax + 1];
  std::snprintf(login, sizeof login, "%s", _pppoe_login ? _pppoe_login->get_text() : "");
  std::snprintf(password, sizeof password, "%s", _pppoe_password ? _pppoe_password->get_text() : "");
  if (!login_text_ok(login) || !login_text_ok(password)) {
    easy_install::invalid_entry_popup();
    return;
  }
  bool stored = setNetworkMode(kModePppd) == 1;
  // As in the static window, both accessors run whatever the first returned, and both must report
  // 1 for success.
  stored = setPPPoE(login, password) == 1 && stored;
  std::memset(password, 0, sizeof password);
  if (stored) easy_install::info_popup(str(kStrStored), back_to_mode_window);
  else easy_install::store_failed_popup();
}

// Shared by the two fields' callbacks and by the window's key hook, which is why it checks the key
// status itself.
void easy_install_network_pppoe_window_cb(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0) return;
  int key = Fl::event_key();
  if (key == (int)Q_KEY_ENTER) pppoe_confirm();
  else if (key == (int)Q_KEY_CALL_END) reboot_dialog();
}

// Handles enter and call-end when they reach the window, with the same result as in a field; other
// keys return 0 and go on.
int pppoe_key_cb(Fl_Widget* w, void*) {
  if (ZnFl::event_key_status() != 0) return 0;
  int key = Fl::event_key();
  if (key != (int)Q_KEY_ENTER && key != (int)Q_KEY_CALL_END) return 0;
  easy_install_network_pppoe_window_cb(w, nullptr);
  return 1;
}

// ---- the restart ----
int _restart_armed = 0;

// The flag is dropped before the reset is requested, so it is 1 only between the confirmation and
// this call.
void easyinstall_reboot_cb(void*) {
  _restart_armed = 0;
  app_hw_reset(kRestartReason);
}

// Index 0 is yes; any other answer does nothing. The restart follows 2 seconds later from the
// timer, not from within this callback.
void reboot_yes_no_dailog_cb(Fl_Widget*, void* index) {
  if ((intptr_t)index != 0) return;
  _restart_armed = 1;
  ZnFl::add_timeout(kRestartDelay, easyinstall_reboot_cb);
}

// ---- the network information ----
enum { kInfoRows = 6 };
// The boxes of the information window point straight at these buffers, since FLTK's label() stores
// the pointer and does not copy the text. They must therefore outlive the window.
char _info_values[kInfoRows][81];
Fl_Box* _info_boxes[kInfoRows];
int _info_built = 0;

// Destruction drops the built flag, so network_info_value stops handing out the old values.
class Info_Window : public QIdleKeyWindow<Zn_App_Window> {
 public:
  using QIdleKeyWindow<Zn_App_Window>::QIdleKeyWindow;
  ~Info_Window() override { _info_built = 0; }
};

// Any mode not listed, an unknown value included, reads as a static address.
const char* mode_text(int mode) {
  switch (mode) {
    case kModeDhcp: return "DHCP";
    // PPPS is PPPoE too
    case kModePppd: case 4: return "PPPoE";
    default: return "Static IP";
  }
}

// Row order must match kLabels in network_info_window: mode, server, address, mask, gateway, DNS.
// get_network_info gives the gateway before the mask, which is why the indexes run 2, 4, 3, 5.
void network_initialize() {
  for (auto& v : _info_values) std::memset(v, 0, sizeof v);
  std::snprintf(_info_values[0], sizeof _info_values[0], "%s", mode_text(getNetworkMode()));
  // getServer delivers the id and password along with the server, but this window shows only the
  // server.
  char id[SETTING_ID_LEN], password[SETTING_PASS_LEN];
  getServer(_info_values[1], id, password);
  std::memset(password, 0, sizeof password);
  get_network_info(_info_values[2], _info_values[4], _info_values[3], _info_values[5]);
}

// Takes the menu key without acting on it and passes every other key on.
int network_info_window_cb(Fl_Widget*, void*) { return Fl::event_key() == (int)Q_KEY_MENU ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------- factories

Fl_Window* app_easy_install_start_window(void*) {
  // Static, so the title text outlives this call; each build writes it again.
  static char title[64];
  std::snprintf(title, sizeof title, "%s", str(kStrStartTitle));
  _start_labels[0] = str(kStrNetSetup);
  _start_labels[1] = str(kStrNetInfo);
  // Without this the new window would become a child of whatever group FLTK still has open.
  Fl_Group::current(nullptr);
  auto* w = new easy_install::FocusWindow<Zn_App_Sub_Menu>(title, 0, 2, 0);
  w->title()->use_icon_time_label(4, 1);
  w->set_label(_start_labels, 2);
  w->set_common_callback(app_easy_main_callback, 2, _start_args);
  w->end();
  w->first_focus(w->nth_item(0));
  return w;
}

Fl_Window* easy_install_network_mode_window(void*) {
  static char title[64];
  std::snprintf(title, sizeof title, "%s", str(kStrModeTitle));
  Fl_Group::current(nullptr);
  auto* w = new Mode_Window(title, 0);
  w->title()->use_icon_time_label(8, 1);
  _mode_items[kItemPppoe] = str(kStrPppoe);
  _mode_items[kItemDhcp] = str(kStrDhcpItem);
  _mode_items[kItemStatic] = str(kStrStaticItem);
  _mode_choice = new Zn_Choice(36, 74, 244, 24);
  _mode_choice->color(kColour);
  _mode_choice->align(FL_ALIGN_INSIDE);
  // The items are added in the order of the kItem constants because get_item_focus is compared
  // with them.
  for (char* item : _mode_items) _mode_choice->add(item, nullptr, nullptr, nullptr, nullptr);
  _mode_choice->callback(_q_app_netmode_cb);
  _mode_choice->Zn_WidgetExt::when(FL_WHEN_CHANGED);
  auto* frame = new Fl_Box(26, 107, 268, 80);
  frame->box((Fl_Boxtype)14);
  frame->color(kColour);
  _mode_text = new Zn_Box_Base(29, 112, 262, 70);
  _mode_text->box(FL_FLAT_BOX);
  _mode_text->color(kColour);
  _mode_text->labelfont(8);
  _mode_text->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  help_line(kStrModeHelp);
  w->end();
  int mode = getNetworkMode();
  // Maps the stored mode to its item: mode 2 selects item 1, mode 3 item 0, and any other value
  // the static item.
  _mode_choice->set_item_focus(mode == kModeDhcp ? kItemDhcp : mode == kModePppd ? kItemPppoe : kItemStatic, 0);
  // Has to follow set_item_focus, or the text would describe the item that was in focus before.
  show_description();
  w->first_focus(_mode_choice);
  w->add_window_callback(block_key_cb, nullptr);
  return w;
}

Fl_Window* easy_install_network_static_window(void*) {
  static char title[64];
  std::snprintf(title, sizeof title, "%s", str(kStrStaticTitle));
  // The labels follow the same row order as the reading and filling code: address, mask, gateway,
  // DNS.
  _row_labels[0] = str(kStrRowIp);
  _row_labels[1] = str(kStrRowMask);
  _row_labels[2] = str(kStrRowGateway);
  _row_labels[3] = str(kStrRowDns);
  Fl_Group::current(nullptr);
  auto* w = new Static_Window(title, 0, 0, 0);
  w->title()->use_icon_time_label(8, 1);
  for (int row = 0; row < 4; ++row) {
    auto* label = new Zn_Label(15, 67 + 31 * row, 27, 18, _row_labels[row]);
    label->color(kColour);
    for (int c = 0; c < 4; ++c) {
      // Columns are 62 pixels apart and rows 31: row 2, column 1 lands at x 118, y 125 and is
      // stored at index 9.
      Zn_Text* t = easy_install::make_ip_field(56 + 62 * c, 63 + 31 * row, 44, 27);
      t->right_end_callback(next_input_field_cb);
      t->left_end_callback(prev_input_field_cb);
      t->escape_callback(escape_input_field_cb);
      t->callback(easy_install_network_static_window_cb);
      _static_fields[row * 4 + c] = t;
      // The dot fills the gap between two fields: the first field ends at 56 + 44 = 100, and 18
      // pixels further the next begins at 118. The last column has none.
      if (c < 3) new Fl_Box(100 + 62 * c, 63 + 31 * row, 18, 24, ".");
    }
  }
  help_line(kStrStaticHelp);
  w->end();
  w->first_focus(_static_fields[0]);
  // the fields take the keys; the window has no hook of its own
  w->add_window_callback(nullptr, nullptr);
  return w;
}

Fl_Window* easy_install_network_pppoe_window(void*) {
  static char title[64];
  std::snprintf(title, sizeof title, "%s", str(kStrPppoe));
  Fl_Group::current(nullptr);
  auto* w = new Pppoe_Window(title, 0, 0, 0);
  w->title()->use_icon_time_label(8, 1);
  auto* text = new Zn_Box_Base(28, 70, 280, 40, str(kStrPppoeHelp));
  text->labelfont(10);
  text->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  auto* l1 = new Zn_Label(26, 125, 80, 18, str(kStrLogin));
  l1->color(kColour);
  auto* l2 = new Zn_Label(26, 152, 80, 18, str(kStrPassword));
  l2->color(kColour);
  _pppoe_login = new Zn_Text(127, 121, 143, 27);
  _pppoe_password = new Zn_Text(127, 148, 143, 27);
  for (Zn_Text* t : {_pppoe_login, _pppoe_password}) {
    t->set_font(10);
    t->set_style(t == _pppoe_password ? ZN_TEXT_STYLE_PASSWORD : ZN_TEXT_STYLE_SCROLL);
    // The same constant sizes the buffers in pppoe_confirm, so a longer limit here brings longer
    // copies there.
    t->set_maxbytes(kLoginMax);
    t->color(kColour);
    t->set_mode(ZN_MODE_LOWER);
    t->set_mode_window_enable(1);
    t->callback(easy_install_network_pppoe_window_cb);
  }
  _pppoe_login->escape_callback(pppoe_escape_cb);
  w->end();
  w->first_focus(_pppoe_login);
  w->add_window_callback(pppoe_key_cb, nullptr);
  return w;
}

Fl_Window* network_info_window(void*) {
  static char title[64];
  std::snprintf(title, sizeof title, "%s", str(kStrNetInfoTitle));
  static const int kLabels[kInfoRows] = {kStrMode, kStrServer, kStrIp, kStrMask, kStrGateway, kStrDns};
  network_initialize();
  Fl_Group::current(nullptr);
  auto* w = new Info_Window(title, 0);
  w->title()->use_icon_time_label(8, 0);
  for (int i = 0; i < kInfoRows; ++i) {
    // Six rows 30 pixels apart, the last at 60 + 150 = 210.
    int y = 60 + 30 * i;
    auto* label = new Zn_Label(15, y, i < 2 ? 250 : 100, i < 2 ? 20 : 18, str(kLabels[i]));
    label->color(kColour);
    _info_boxes[i] = new Fl_Box(180, y, i == 0 ? 120 : 200, 20, _info_values[i]);
    _info_boxes[i]->labelfont(10);
    _info_boxes[i]->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
  }
  w->end();
  w->menu_ind_enable(0, 7);
  w->add_window_callback(network_info_window_cb, nullptr);
  // Set last, once the values and their boxes exist; until then network_info_value returns null.
  _info_built = 1;
  return w;
}

// ---------------------------------------------------------------- openers

Fl_Window* open_network_mode_window() {
  Fl_Window* w = wm_add_app(easy_install_network_mode_window);
  if (!w) return nullptr;
  wm_set_focus(w);
  // The choice takes the keys itself if showing the window has not already put the focus somewhere
  // inside it.
  if (_mode_choice && !w->contains(Fl::focus())) _mode_choice->take_focus();
  return w;
}

void easy_install_open_network_static_window() {
  Fl_Window* w = wm_add_app(easy_install_network_static_window);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  // Must come after wm_add_app, whose factory creates the fields written here; it ends with the
  // focus in the first field.
  init_static();
}

// Unlike the static window, this one starts with empty fields: nothing stored is read back into
// them.
void easy_install_open_network_pppoe_window() {
  Fl_Window* w = wm_add_app(easy_install_network_pppoe_window);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  easy_install::focus_field(_pppoe_login);
}

// Only asks the question; reboot_yes_no_dailog_cb acts on the answer.
void reboot_dialog() {
  q_dialog_yes_no(str(8), str(kStrRestart), nullptr, nullptr, 0, reboot_yes_no_dailog_cb, 0, 4, 0);
}

// ---------------------------------------------------------------- views

Zn_Text* easy_install_static_field(int i) { return i >= 0 && i < kFields ? _static_fields[i] : nullptr; }
// Null for any other index, and also while no PPPoE window exists, because its destructor clears
// both pointers.
Zn_Text* easy_install_pppoe_field(int i) { return i == 0 ? _pppoe_login : i == 1 ? _pppoe_password : nullptr; }
Zn_Choice* easy_install_mode_choice() { return _mode_choice; }
const char* easy_install_mode_description() { return _mode_text ? _mode_text->label() : nullptr; }
const char* network_info_value(int i) { return _info_built && i >= 0 && i < kInfoRows ? _info_values[i] : nullptr; }
const char* easy_install_popup_text() { return easy_install::popup_text(); }
int easy_install_restart_armed() { return _restart_armed; }
