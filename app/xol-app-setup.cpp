// The Setup menu (see xol-app-setup.h).
#include "app/xol-app-setup.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-absmsg/xol_app_absmsg.h"
#include "app/xol-app-bossmsg/xol_app_bossmsg_sel.h"
#include "app/xol-app-call/xol_app_call.h"
#include "app/xol-app-easyinstall/xol_app_easy_install.h"
#include "app/xol-app-forward.h"
#include "app/xol-app-idle/xol_app_idle_more.h"
#include "app/xol-app-int/xol_app_cm_req.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "app/xol-app-myphone-status.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app/xol-app-setup-sub.h"
#include "app/xol-app-spot/xol_app_spot.h"
#include "app_lib/xol-app-pbook/q_app_dialnum.h"
#include "app_lib/xol-app-pbook/q_app_store.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-state/xol_cm_call.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_choice.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "pform/application/prov/setting_access.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "target/boot.h"
#include "vx_io.h"

// Builds the Setup menu and runs what its items open: value choosers, the out-code entry, the
// password prompt before the network window, and the add-on module page. app_setup_window numbers
// the items for the current protocol, and setupbtn_callback sends a selection on by those numbers.
// Choosers write one field of phone_setup under its lock, then a confirmation pop-up's callback
// sends the record to the PBX; the out-code goes to a file and the module page to the
// configuration store. Choosers and the out-code dialog share the gdestroy slot, and dialog
// callbacks leave closing to zero-delay timers.
int Q_APP_PM_REPLY_MODE = -1, Q_APP_ABSENT_MESG = -1, Q_APP_EXT_BUTTON = -1, Q_APP_AOM_SCREEN = -1,
    Q_APP_DIAL_MODE = -1, Q_APP_ONOFF_DISP = -1, Q_APP_OUTCODE_SETUP = -1, Q_APP_SET_NETWORK = -1,
    Q_APP_SETUP_MAX_ELEMENT = 0;

namespace {
// Capacity of etitle, not the number of items shown; assign_ids hands out at most eight.
constexpr int kItems = 16;
constexpr int kOutcodeBytes = 4;   // the characters the file keeps
constexpr int kOutcodeRead = 6;    // what a reader takes of it
constexpr int kFont = 10, kPriority = 4;
// String database ids. Loops add an index to kStrReply0 (417 to 419) and kStrAomMode0 (474 to
// 479), so those texts must stay consecutive.
enum {
  kStrError = 7, kStrInfo = 8, kStrSaved = 23, kStrCleared = 25, kStrNotRegistered = 39, kStrPassword = 93,
  kStrWrongPassword = 94, kStrTitle = 401, kStrReply = 415, kStrReply0 = 417, kStrExtButton = 432,
  kStrNumber = 434, kStrName = 435, kStrAbsence = 437, kStrDialMode = 446, kStrDial0 = 447, kStrDial1 = 448,
  kStrDial2 = 449, kStrOnOff = 453, kStrOutcode = 461, kStrAom = 473, kStrAomMode0 = 474, kStrAomText = 480,
  kStrNetwork = 569, kStrAomHint = 725,
};

char* etitle[kItems];
char* str_sub_dialmode[3];
char* str_sub_responsemd[3];
char* str_sub_dssmode[2];
char* _mode_str[6];
// smenu and setup_mainwindow refer to the same window under two types, so they are set and cleared
// together.
Zn_App_Sub_Menu* smenu = nullptr;
Fl_Window* setup_mainwindow = nullptr;
// The one chooser or out-code dialog now held. The password dialog has its own pointer, g_passwd,
// and fl_destroy does not touch it.
Zn_App_Dialog_Base* gdestroy = nullptr;
Zn_Choice* aom_choice = nullptr;
Zn_Box_Base* content_box = nullptr;

const bool g_reset_hook = (sim::add_reset_hook([] {
                             smenu = nullptr;
                             setup_mainwindow = nullptr;
                             gdestroy = nullptr;
                             aom_choice = nullptr;
                             content_box = nullptr;
                           }),
                           true);

char* str(int id) { return const_cast<char*>(_q_strs_get(id)); }

void info(int text, void (*cb)(Fl_Widget*, void*), int seconds) {
  q_dialog_info(str(kStrInfo), str(text), cb, seconds, DIALOG_ICON_INFO, 0, 0, kFont, kPriority, 0);
}

bool is_kp() { return get_protocol_type() == Q_CM_PROTOCOL_KP; }

// Does nothing when fl_destroy has already cleared the slot or a newer dialog is held.
void held_gone(Fl_Widget* w) {
  if (w == gdestroy) gdestroy = nullptr;
}

// The menu window forgets itself however it goes.
class SetupMenuWindow : public Zn_Pbook_Window<Zn_App_Sub_Menu> {
 public:
  using Zn_Pbook_Window<Zn_App_Sub_Menu>::Zn_Pbook_Window;
  ~SetupMenuWindow() override {
    // A later menu window may already own both pointers, and then they must stay.
    if (setup_mainwindow == this) {
      setup_mainwindow = nullptr;
      smenu = nullptr;
    }
  }
};

// Numbers the items without gaps. On KP reply mode is 0, absence 1, on/off 5 and network 7, which
// makes 8 items; otherwise absence is 0 and network 5, which makes 6, and the two KP items get -1.
void assign_ids() {
  const bool kp = is_kp();
  int n = 0;
  Q_APP_PM_REPLY_MODE = kp ? n++ : -1;
  Q_APP_ABSENT_MESG = n++;
  Q_APP_EXT_BUTTON = n++;
  Q_APP_AOM_SCREEN = n++;
  Q_APP_DIAL_MODE = n++;
  Q_APP_ONOFF_DISP = kp ? n++ : -1;
  Q_APP_OUTCODE_SETUP = n++;
  Q_APP_SET_NETWORK = n++;
  Q_APP_SETUP_MAX_ELEMENT = Q_APP_SET_NETWORK + 1;
}

// Must follow assign_ids, because the item numbers index etitle. Outside KP two of them are -1, so
// their titles are set only inside the kp branch.
void _q_app_setup_init() {
  const bool kp = is_kp();
  for (char*& t : etitle) t = nullptr;
  if (kp) {
    etitle[Q_APP_PM_REPLY_MODE] = str(kStrReply);
    etitle[Q_APP_ONOFF_DISP] = str(kStrOnOff);
  }
  etitle[Q_APP_ABSENT_MESG] = str(kStrAbsence);
  etitle[Q_APP_EXT_BUTTON] = str(kStrExtButton);
  etitle[Q_APP_AOM_SCREEN] = str(kStrAom);
  etitle[Q_APP_DIAL_MODE] = str(kStrDialMode);
  etitle[Q_APP_OUTCODE_SETUP] = str(kStrOutcode);
  etitle[Q_APP_SET_NETWORK] = str(kStrNetwork);
  for (int i = 0; i < 3; ++i) str_sub_responsemd[i] = str(kStrReply0 + i);
  str_sub_dssmode[0] = str(kStrNumber);
  str_sub_dssmode[1] = str(kStrName);
  // the same texts in another order: the index is what the PBX stores
  if (kp) {
    // Index 0 is text 447 on KP but 448 otherwise. KP has two modes, so its third slot stays null
    // and the dialogs pass a count of 2.
    str_sub_dialmode[0] = str(kStrDial0);
    str_sub_dialmode[1] = str(kStrDial1);
    str_sub_dialmode[2] = nullptr;
  } else {
    str_sub_dialmode[0] = str(kStrDial1);
    str_sub_dialmode[1] = str(kStrDial0);
    str_sub_dialmode[2] = str(kStrDial2);
  }
}

// A null window from the window manager ends the call before any attribute or focus is set.
void open_window(QAppFactory f, bool force) {
  Fl_Window* w = force ? wm_add_app_force(f, nullptr) : wm_add_app(f);
  if (!w) return;
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
}

// ---------------------------------------------------------------- the value dialogs
struct ValueDialog {
  // A pointer to member lets one pair of functions read and write whichever phone_setup field a
  // dialog is for.
  uint32_t QCmPhoneSetup::*field;
  int item;         // the menu item whose label titles the dialog
  char** texts;
  int count;        // choices in this family
};

// Runs as the callback of the "saved" pop-up, so the PBX request follows the confirmation.
void _set_ok_cb(Fl_Widget*, void*) { q_app_cm_req_phone_setup(q_app_get_handle()); }

// A choice stored: the chooser goes (after the key that chose has been
// handled) and the confirmation pop-up follows.
void close_and_confirm(void*) {
  fl_destroy(0);
  info(kStrSaved, _set_ok_cb, 1);
}

// Shared end of the three choosers. An index outside 0 to count - 1 is reported with the check
// text and neither stored nor confirmed.
void store_choice(uint32_t QCmPhoneSetup::*field, int index, int count, const char* check) {
  _QApp* app = q_app_get_handle();
  if (!app->phone_setup) return;
  if (index < 0 || index >= count) {
    q_assert_text(check);
    return;
  }
  {
    // The inner block releases the mutex before the timer is set up.
    QAppCmLocked lock(app);
    app->phone_setup->*field = (uint32_t)index;
  }
  Fl::add_timeout(0.0, close_and_confirm, nullptr);
}

// The count must match the one qapp_sub_dialmode opens with: index 2 is accepted outside KP and
// refused on KP.
void _q_app_dial_set_cb(Fl_Widget*, void* index) {
  store_choice(&QCmPhoneSetup::dial_mode, (int)(intptr_t)index, is_kp() ? 2 : 3, "index < dial modes");
}
void combo_sub3_callback(Fl_Widget*, void* index) {
  store_choice(&QCmPhoneSetup::answer_mode, (int)(intptr_t)index, 3, "index <= 2");
}
void combo_sub9_callback(Fl_Widget*, void* index) {
  store_choice(&QCmPhoneSetup::dsskey_disp, (int)(intptr_t)index, 2, "index <= 1");
}

// Relies on setupbtn_callback having found phone_setup non-null; only the handle and its mutex are
// checked here.
void open_value_dialog(const ValueDialog& v, Fl_Callback* cb) {
  _QApp* app = q_app_get_handle();
  if (!app || !app->app_cm_mutex) {
    q_assert_text("app->app_cm_mutex");
    return;
  }
  uint32_t value;
  {
    // The value is copied out and the lock released before any dialog is built.
    QAppCmLocked lock(app);
    value = app->phone_setup->*v.field;
  }
  // A stored value the family does not offer would leave no item to focus. On KP a dial_mode of 2
  // with a count of 2 shows error 400, is reset to 0 and is sent to the PBX, and no chooser opens.
  if (value >= (uint32_t)v.count) {
    vantel_error_dialog(400);
    {
      QAppCmLocked lock(app);
      app->phone_setup->*v.field = 0;
    }
    q_app_cm_req_phone_setup(app);
    return;
  }
  // Empties the slot before the new dialog is built, since q_app_setup_hold_dialog overwrites
  // gdestroy without closing what it held.
  fl_destroy(0);
  auto* d = new Zn_App_Dialog_RadioChoice(etitle[v.item], 0);
  d->add_items(v.texts, v.count, (int)value);
  d->add_callback(cb, 8);
  d->end();
  q_app_setup_hold_dialog(d);
  d->show();
  d->set_item_focus((int)value);
}

void qapp_sub_dialmode() {
  open_value_dialog({&QCmPhoneSetup::dial_mode, Q_APP_DIAL_MODE, str_sub_dialmode, is_kp() ? 2 : 3},
                    _q_app_dial_set_cb);
}
void qapp_sub_reply_mode() {
  open_value_dialog({&QCmPhoneSetup::answer_mode, Q_APP_PM_REPLY_MODE, str_sub_responsemd, 3}, combo_sub3_callback);
}
void qapp_sub_ext_button() {
  open_value_dialog({&QCmPhoneSetup::dsskey_disp, Q_APP_EXT_BUTTON, str_sub_dssmode, 2}, combo_sub9_callback);
}

// ---------------------------------------------------------------- out-code
struct OutcodeEntry {
  // Carries the key and text from the field's callback to the timer step, so outcode_done needs no
  // access to the field.
  int escape;
  char text[kOutcodeBytes + 1];
};
OutcodeEntry g_outcode;

// The dialog argument is only compared with gdestroy. If the dialog was closed or replaced before
// the timer fired, the entry is dropped.
void outcode_done(void* dialog) {
  if (dialog != gdestroy || !gdestroy) return;
  if (g_outcode.escape) {
    // with text left, Escape only edits it
    if (!g_outcode.text[0]) fl_destroy(0);
    return;
  }
  write_file(Q_OUTCODE_FILE, g_outcode.text);
  fl_destroy(0);
  info(g_outcode.text[0] ? kStrSaved : kStrCleared, nullptr, 1);
}

// strncpy copies at most four characters into a zeroed five-byte buffer, so the text keeps its
// closing NUL even when all four are used.
void _q_app_outcode_setup_cb(Fl_Widget* w, void* dialog) {
  auto* t = static_cast<Zn_Text*>(w);
  g_outcode.escape = Fl::event_key() == (int)Q_KEY_ESCAPE;
  std::memset(g_outcode.text, 0, sizeof g_outcode.text);
  std::strncpy(g_outcode.text, t->get_text(), kOutcodeBytes);
  Fl::add_timeout(0.0, outcode_done, dialog);
}

// The file is read before the old dialog is closed and the new one built, so the field opens with
// the current out-code. The field accepts up to four bytes.
void qapp_outcode_setup() {
  char current[kOutcodeRead + 1];
  q_app_setup_read_outcode(current, sizeof current);
  fl_destroy(0);
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, str(kStrOutcode), nullptr);
  Zn_Text* t = d->textbox1();
  t->set_maxbytes(kOutcodeBytes);
  t->set_mode(4);
  t->set_mode_window_enable(0);
  d->mode_window_enable(0);
  t->set_text(current);
  d->add_textbox1_callback(_q_app_outcode_setup_cb, d);
  d->end();
  q_app_setup_hold_dialog(d);
  d->show();
  t->take_focus();
}

// ---------------------------------------------------------------- network
Zn_App_Dialog_Input* g_passwd = nullptr;
// Same hand-over as OutcodeEntry, with room for four characters and the NUL.
struct PasswdEntry {
  int escape;
  char text[5];
};
PasswdEntry g_passwd_entry;

// The password dialog holds the call manager's protect-dialog counter raised.
void passwd_gone(Fl_Widget* w) {
  JwCmProtectDialogSet(0);
  if (w == g_passwd) g_passwd = nullptr;
}

void network_passwd();

// Asks again once the wrong-password notice has gone; Escape in the prompt ends the round.
void network_passwd_err_cb(Fl_Widget*, void*) { network_passwd(); }

void open_network_info_window() { open_window(network_info_window, false); }

// The prompt is destroyed before the result is looked at, so neither the network window nor the
// error notice opens with it still up.
void passwd_done(void* dialog) {
  if (dialog != g_passwd || !g_passwd) return;
  g_passwd->destroy();
  if (g_passwd_entry.escape) return;
  const int match = compare_password(g_passwd_entry.text);
  // The typed password is wiped right after the comparison, and only the result is kept.
  std::memset(g_passwd_entry.text, 0, sizeof g_passwd_entry.text);
  if (match == 0) {
    open_network_info_window();
    return;
  }
  q_dialog_info(str(kStrError), str(kStrWrongPassword), network_passwd_err_cb, 2, DIALOG_ICON_ALERT, 0, 0, kFont,
                kPriority, 0);
}

void network_passwd_cb(Fl_Widget* w, void* dialog) {
  auto* t = static_cast<Zn_Text*>(w);
  const int key = Fl::event_key();
  // the field's own callback also runs for a short Escape in the empty field
  g_passwd_entry.escape = key == (int)Q_KEY_ESCAPE;
  // Other keys leave the dialog open and set no timer.
  if (!g_passwd_entry.escape && key != (int)Q_KEY_ENTER) return;
  std::memset(g_passwd_entry.text, 0, sizeof g_passwd_entry.text);
  std::strncpy(g_passwd_entry.text, t->get_text(), 4);
  Fl::add_timeout(0.0, passwd_done, dialog);
}

// Replaces a prompt that is still open. The destructor callback is installed before the counter is
// raised, so the raise has its matching release in place.
void network_passwd() {
  if (g_passwd) g_passwd->destroy();
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, str(kStrPassword), nullptr);
  Zn_Text* t = d->textbox1();
  t->set_maxbytes(4);
  t->set_style(ZN_TEXT_STYLE_PASSWORD);
  t->set_mode(4);
  t->set_mode_window_enable(0);
  d->mode_window_enable(0);
  d->add_textbox1_callback(network_passwd_cb, d);
  d->dialog_destructor_callback(passwd_gone);
  d->end();
  JwCmProtectDialogSet(1);
  g_passwd = d;
  d->show();
  t->take_focus();
}


// ---------------------------------------------------------------- add-on module
void _aom_dialog_cb(Fl_Widget*, void*) { wm_restore_window(); }

// A normal press of Enter stores the chooser's page size.
void aom_apply() {
  const int n = aom_choice->get_item_focus();
  q_confs_set(Q_CONFS_SETUP_AOM_PAGE, n);
  xol_app_confs_flush(1);
  aom_page_set(n);
  call_aom_enable(n);
  info(kStrSaved, _aom_dialog_cb, 2);
}

// Handles Enter when the window sees the key itself. It returns 1 after applying and 0 for keys it
// leaves alone.
int aom_key_cb(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() != 0 || Fl::event_key() != (int)Q_KEY_ENTER || !aom_choice) return 0;
  aom_apply();
  return 1;
}

// The chooser keeps the Enter key it has the focus with.
void aom_choice_cb(Fl_Widget*, void*) {
  if (ZnFl::event_key_status() == 0 && Fl::event_key() == (int)Q_KEY_ENTER && aom_choice) aom_apply();
}

// A window without a list takes its keys itself.
using KeyWindow = Zn_Pbook_Window<Zn_App_Window>;

class AomWindow : public Zn_App_Window {
 public:
  using Zn_App_Window::Zn_App_Window;
  void show() override {
    Zn_App_Window::show();
    // Focus moves to the chooser only if it is not already on a widget inside this window.
    Fl_Widget* f = Fl::focus();
    if ((!f || !contains(f)) && aom_choice) aom_choice->take_focus();
  }
  // a window built anew before this one is deleted keeps its own widgets
  ~AomWindow() override {
    // Runs before the base destructor deletes the child widgets, so aom_choice can still be traced
    // to its window.
    if (aom_choice && contains(aom_choice)) {
      aom_choice = nullptr;
      content_box = nullptr;
    }
  }
};
}  // namespace

// ---------------------------------------------------------------- menu
Fl_Window* app_setup_window(void*) {
  assign_ids();
  _q_app_setup_init();
  Fl_Group::current(nullptr);
  auto* w = new SetupMenuWindow(str(kStrTitle), 1, Q_APP_SETUP_MAX_ELEMENT, 0);
  w->title()->use_icon_time_label(8, 1);
  w->set_label(etitle, Q_APP_SETUP_MAX_ELEMENT);
  w->set_common_callback(setupbtn_callback, Q_APP_SETUP_MAX_ELEMENT, nullptr);
  w->end();
  smenu = w;
  setup_mainwindow = w;
  return w;
}

// The item argument is the row number, compared with the numbers from the last assign_ids call.
// Without a phone_setup record a "not registered" message replaces every item, even those that do
// not use the record.
void setupbtn_callback(Fl_Widget*, void* item) {
  _QApp* app = q_app_get_handle();
  const int i = (int)(intptr_t)item;
  dump_phone_setup();
  if (!app->phone_setup) {
    auto* d = new Zn_App_Dialog_Msg(DIALOG_MSG_OK, str(kStrInfo), str(kStrNotRegistered));
    d->end();
    d->show();
    return;
  }
  const bool kp = is_kp();
  if (kp && i == Q_APP_PM_REPLY_MODE) qapp_sub_reply_mode();
  else if (kp && i == Q_APP_ONOFF_DISP) open_window(q_app_sub_onoff_window, false);
  else if (i == Q_APP_ABSENT_MESG) {
    Fl_Window* w = wm_add_app_force(app_absmsg_window, nullptr);
    if (w) {
      wm_add_app_attr(w, 0, 1, nullptr);
      wm_set_focus(w);
    }
  } else if (i == Q_APP_EXT_BUTTON) qapp_sub_ext_button();
  else if (i == Q_APP_DIAL_MODE) qapp_sub_dialmode();
  else if (i == Q_APP_OUTCODE_SETUP) qapp_outcode_setup();
  else if (i == Q_APP_SET_NETWORK) network_passwd();
  else if (i == Q_APP_AOM_SCREEN) open_window(setup_aom_window, false);
}

// Has no effect while no Setup menu is open.
void set_setupmenuitem_focus(int item) {
  if (smenu) Zn_App_Sub_Menu::set_focus_index(smenu, item);
}

// Kinds 0 and 1 act alike; another value is reported and closes nothing.
void fl_destroy(int kind) {
  if (kind != 0 && kind != 1) {
    q_assert_text("kind == 0 || kind == 1");
    return;
  }
  if (!gdestroy) return;
  Zn_App_Dialog_Base* d = gdestroy;
  // Cleared before destroy(), so the slot is already free when held_gone runs and a repeated call
  // finds nothing to close.
  gdestroy = nullptr;
  d->destroy();
}

// Takes over the slot but does not close its previous dialog; the callers here run fl_destroy(0)
// beforehand. Null empties the slot.
void q_app_setup_hold_dialog(Zn_App_Dialog_Base* dialog) {
  gdestroy = dialog;
  if (dialog) dialog->dialog_destructor_callback(held_gone);
}

Zn_App_Dialog_Base* q_app_setup_held_dialog() { return gdestroy; }

void dump_phone_setup() {}

Fl_Window* q_app_setup_menu_window() { return setup_mainwindow; }

// ---------------------------------------------------------------- out-code file
void q_app_setup_read_outcode(char* out, int size) {
  if (!out || size <= 0) return;
  std::memset(out, 0, (size_t)size);
  int fd = q_io_fs_open(Q_OUTCODE_FILE, Q_IO_O_RDONLY, 0);
  if (fd < 0) return;
  char buf[kOutcodeRead] = {};
  int n = q_io_fs_read(fd, buf, kOutcodeRead);
  q_io_fs_close(fd);
  for (int i = 0; i < n && i < size - 1 && buf[i]; ++i) out[i] = buf[i];
}

// Writes exactly four bytes, padded with zeros: "12" becomes '1', '2', 0, 0, and an empty or null
// text becomes four zeros. Characters past the fourth are dropped. Returns 1 on success and 0 on
// failure.
int write_file(const char* path, const char* text) {
  uint8_t bytes[kOutcodeBytes] = {};
  for (int i = 0; text && i < kOutcodeBytes && text[i]; ++i) bytes[i] = (uint8_t)text[i];
  // a new file replaces the old one, so a cut leaves the old out-code or the new
  std::string fresh = q_app_store_new_path(path);
  // The synchronous flag makes the write wait for the data, so the new file is stored before it
  // takes the old one's place.
  int fd = q_io_fs_open(fresh.c_str(), Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC | Q_IO_O_SYNC, 0600);
  bool ok = fd >= 0 && q_io_fs_write(fd, bytes, kOutcodeBytes) == kOutcodeBytes;
  // A failed close counts as a failed write, and the old file is then left in place.
  if (fd >= 0 && q_io_fs_close(fd) != 0) ok = false;
  if (ok) ok = q_app_store_replace(path) == 1;
  if (!ok) {
    vx::printf("write_file error...\n");
    // Removes the unfinished new file so that it is not left beside the old one.
    q_io_fs_unlink(fresh.c_str());
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------- windows
Fl_Window* setup_aom_window(void*) {
  for (int i = 0; i < 6; ++i) _mode_str[i] = str(kStrAomMode0 + i);
  Fl_Group::current(nullptr);
  auto* w = new AomWindow(str(kStrAom), 0);
  w->title()->use_icon_time_label(8, 1);
  content_box = new Zn_Box_Base(45, 74, 235, 70, str(kStrAomText));
  content_box->color(60);
  content_box->align((Fl_Align)(FL_ALIGN_WRAP | FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  aom_choice = new Zn_Choice(45, 144, 224, 24);
  aom_choice->color(60);
  for (char* t : _mode_str) aom_choice->add(t, nullptr, nullptr, nullptr, nullptr);
  int page = (int)q_confs_get(Q_CONFS_SETUP_AOM_PAGE);
  // A stored value outside the six choices falls back to item 2; the store itself changes only
  // when the user presses Enter.
  if (page < 0 || page > 5) page = 2;
  aom_choice->set_item_focus(page, 0);
  // Enter can arrive by two ways: through this callback when the chooser has the focus, or through
  // aom_key_cb on the window. Both end in aom_apply.
  aom_choice->callback(aom_choice_cb, nullptr);
  aom_choice->Zn_WidgetExt::when(FL_WHEN_ENTER_KEY);
  auto* line = new Zn_Box_Base(0, 194, 320, 1);
  line->box(FL_FLAT_BOX);
  line->color(FL_BLACK);
  auto* hint = new Zn_Box_Base(29, 207, 243, 18, str(kStrAomHint));
  hint->align((Fl_Align)(FL_ALIGN_LEFT | FL_ALIGN_INSIDE));
  w->end();
  w->add_window_callback(aom_key_cb, nullptr);
  return w;
}


// ---------------------------------------------------------------- start-up
void q_app_setup_init() {
  // The length given is the four bytes that write_file puts in the file, so the two must change
  // together.
  q_app_store_take_new(Q_OUTCODE_FILE, kOutcodeBytes);
  q_app_mainmenu_register_app(Q_APP_MENU_SETUP, app_setup_window);
  q_app_mainmenu_register_app(Q_APP_MENU_FORWARD, app_forward_window);
  q_app_spot_init();
  q_app_bossmsg_sel_init();
  // The braces zero the whole structure, so a member not assigned below stays zero or null.
  QAppStatusScreens status{};
  status.forward_window = app_forward_window;
  status.absence_window = app_absmsg_window;
  q_app_myphone_status_register_screens(&status);
}
