// The engineer menu (see xol-app-setup-engineer.h): the password gate in
// front of it, its ten items, the server dialogs, the string-database and
// user-data transfers, the restart and the recording switch. The script
// download and the upgrade screen have files of their own.
#include "app/xol-app-setup-engineer.h"

#include <FL/Fl.H>

#include <cstdio>
#include <cstring>

#include "app/xol-app-easyinstall/xol_app_easy_install.h"
#include "app/xol-app-main/xol_app_cm_ind.h"
#include "app/xol-app-myphone/xol_app_myphone_protect.h"
#include "app/xol-app-setup-engineer-int.h"
#include "app/xol-app-setup-lang.h"
#include "bsp/flash/sys_env.h"
#include "cm/xol-cm-task/xol_cm_key_event.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"
#include "gui/gui-widget/varesco/src/zn_text_input.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "pform/application/main/reboot.h"
#include "pform/application/main/userdata.h"
#include "pform/application/main/voice_services.h"
#include "pform/application/prov/upgrade_script.h"
#include "target/boot.h"
#include "vx_io.h"

namespace {

constexpr int kStrPassword = 93, kStrWrong = 94;
constexpr const char* kQstrFile = "qstr.bin";

char* engineer_title_str[Q_APP_ENGINEER_ITEMS] = {
    const_cast<char*>("Download ALL"),       const_cast<char*>("Download image/sound"),
    const_cast<char*>("Download main program"), const_cast<char*>("Download Text file"),
    const_cast<char*>("System Reboot"),      const_cast<char*>("Network Setup"),
    const_cast<char*>("Server Setup"),       const_cast<char*>("UserData Upload"),
    const_cast<char*>("UserData Download"),  const_cast<char*>("Recording Option"),
};
char* record_submenu[2] = {const_cast<char*>("OFF"), const_cast<char*>("ON")};

int download_kind = ENGINEER_DOWN_ALL;
char serveripstr[ENGINEER_SERVER_LEN];
char cfg_result_msg[128];

int g_last_row = 0;   // the item chosen last, where the focus comes back
// The menu, its gate and the open chooser.
Zn_App_Sub_Menu* g_menu = nullptr;
bool g_unlocked = false;
Zn_App_Dialog_Input* g_passwd = nullptr;
Zn_App_Dialog_Input* g_server_dialog = nullptr;
Zn_App_Dialog_RadioChoice* gdestroy = nullptr;

// The menu of the power-on before a restart in this process: no window
// manager holds it any longer, and the next start-up deletes it (watched,
// so that it is never deleted twice).
Fl_Widget* g_stale_menu = nullptr;

// A restart of the target in this process forgets the menu as a power-on does.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             if (g_menu && !g_stale_menu) {
                               g_stale_menu = g_menu;
                               Fl::watch_widget_pointer(g_stale_menu);
                             }
                             g_menu = nullptr;
                             g_unlocked = false;
                             g_passwd = nullptr;
                             g_server_dialog = nullptr;
                             gdestroy = nullptr;
                             serveripstr[0] = 0;
                             download_kind = ENGINEER_DOWN_ALL;
                             g_last_row = 0;
                             recording_option = 0;   // not stored: off after every start
                           }),
                           true);

void wipe(char* p, size_t n) {
  volatile char* v = p;
  for (size_t i = 0; i < n; ++i) v[i] = 0;
}

// ---------------------------------------------------------------- the gate
char g_typed[Q_APP_PASSWD_LEN + 1];
int g_typed_escape = 0;

void passwd_gone(Fl_Widget* w) {
  if (w == g_passwd) g_passwd = nullptr;
}

void leave_menu() {
  if (g_menu && wm_get_current_window() == g_menu) wm_restore_window();
}

void unlock() {
  g_unlocked = true;
  if (!g_menu) return;
  // open now, the menu stays while the windows it opens are in front
  wm_add_app_attr(g_menu, 0, 0, nullptr);
  if (Zn_Scroll* s = g_menu->scroll()) {
    s->show();
    if (s->children() > 0) s->scroll_to_index(0);
  }
  g_menu->redraw();
}

void passwd_result(void* dialog) {
  if (dialog != g_passwd || !g_passwd) return;
  g_passwd->destroy();
  g_passwd = nullptr;
  if (g_typed_escape) {
    leave_menu();
    return;
  }
  const int match = compare_password(g_typed);
  wipe(g_typed, sizeof g_typed);
  if (match == 0) {
    unlock();
    return;
  }
  leave_menu();
  engineer_popup(kStrError, _q_strs_get(kStrWrong), 2, nullptr);
}

void passwd_field_cb(Fl_Widget* w, void*) {
  const int key = Fl::event_key();
  if (key != (int)Q_KEY_ENTER && key != (int)Q_KEY_ESCAPE) return;
  auto* t = static_cast<Zn_Text*>(w);
  g_typed_escape = key == (int)Q_KEY_ESCAPE;
  wipe(g_typed, sizeof g_typed);
  if (!g_typed_escape) std::strncpy(g_typed, t->get_text(), Q_APP_PASSWD_LEN);
  t->clear_text();
  engineer_defer(passwd_result, g_passwd);
}

void ask_password(void* menu) {
  if (menu != g_menu || !g_menu || g_unlocked) return;
  // a locked menu that is left goes with it: it never comes back without the prompt
  wm_add_app_attr(g_menu, 0, 1, nullptr);
  if (g_passwd) g_passwd->destroy();
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, const_cast<char*>(_q_strs_get(kStrPassword)), nullptr);
  Zn_Text* t = d->textbox1();
  t->set_maxbytes(Q_APP_PASSWD_LEN);
  t->set_style(ZN_TEXT_STYLE_PASSWORD);
  t->set_mode(ZN_MODE_NUMBER);
  t->telephone_input(1);
  t->set_mode_window_enable(0);
  d->mode_window_enable(0);
  d->add_textbox1_callback(passwd_field_cb, nullptr);
  d->dialog_destructor_callback(passwd_gone);
  g_passwd = d;
  d->end();
  d->show();
  t->take_focus();
}

// The menu's keys wait behind the gate.
int menu_key_hook(Fl_Widget*, void*) { return g_unlocked ? 0 : 1; }

// ---------------------------------------------------------------- server dialogs
void server_gone(Fl_Widget* w) {
  if (w == g_server_dialog) g_server_dialog = nullptr;
}

void close_server_dialog(void* dialog) {
  if (dialog == g_server_dialog && g_server_dialog) g_server_dialog->destroy();
}

void text_dialog_destroy_cb(Fl_Widget*, void*);
void configup_dialog_destroy_cb(Fl_Widget*, void*);
void configdown_dialog_destroy_cb(Fl_Widget*, void*);

// What Enter with a server does for each kind of dialog.
void image_sound_go(void*) { engineer_script_download_start(); }
void text_go(void*) { engineer_popup(kStrInfo, "Downloading...", 2, text_dialog_destroy_cb); }
void configup_go(void*) { engineer_popup(kStrInfo, "Uploading...", 2, configup_dialog_destroy_cb); }
void configdown_go(void*) { engineer_popup(kStrInfo, "Downloading...", 2, configdown_dialog_destroy_cb); }

// The common part of the four callbacks: Escape closes, an empty text is
// refused with the dialog staying, a text is taken and the dialog closes.
}  // namespace

bool engineer_server_taken(Fl_Widget* text, void* dialog) {
  const int key = Fl::event_key();
  if (key == (int)Q_KEY_ESCAPE) {
    engineer_defer(close_server_dialog, dialog);
    return false;
  }
  if (key != (int)Q_KEY_ENTER) return false;
  const char* typed = static_cast<Zn_Text*>(text)->get_text();
  if (!typed || !*typed) {
    engineer_popup(kStrInfo, _q_strs_get(kStrEnterNumber), 2, nullptr);
    return false;
  }
  std::snprintf(serveripstr, sizeof serveripstr, "%s", typed);
  engineer_defer(close_server_dialog, dialog);
  return true;
}

namespace {

void _q_app_image_sound_upgrade_cb(Fl_Widget* text, void* dialog) {
  if (engineer_server_taken(text, dialog)) engineer_defer(image_sound_go, nullptr);
}
void _q_app_textupgradedialog_cb(Fl_Widget* text, void* dialog) {
  if (engineer_server_taken(text, dialog)) engineer_defer(text_go, nullptr);
}
void _q_app_configup_dialog_cb(Fl_Widget* text, void* dialog) {
  if (engineer_server_taken(text, dialog)) engineer_defer(configup_go, nullptr);
}
void _q_app_configdown_dialog_cb(Fl_Widget* text, void* dialog) {
  if (engineer_server_taken(text, dialog)) engineer_defer(configdown_go, nullptr);
}

void server_dialog(const char* title, Fl_Callback* cb) {
  if (g_server_dialog) g_server_dialog->destroy();
  auto* d = new Zn_App_Dialog_Input(DIALOG_INPUT_ONE, const_cast<char*>(title), nullptr);
  Zn_Text* t = d->textbox1();
  t->set_maxbytes(ENGINEER_SERVER_INPUT_MAX);
  const char* ipa = sys_getenv("IPA_SVR");
  char start[ENGINEER_SERVER_INPUT_MAX + 1];
  std::snprintf(start, sizeof start, "%s", ipa ? ipa : "");
  t->set_text(start);
  t->set_dot_enable(1);
  t->set_mode(ZN_MODE_NUMBER);
  t->telephone_input(1);
  t->set_mode_window_enable(0);
  d->mode_window_enable(0);
  d->add_textbox1_callback(cb, d);
  d->dialog_destructor_callback(server_gone);
  g_server_dialog = d;
  d->end();
  d->show();
  t->take_focus();
}

// ---------------------------------------------------------------- transfers
// A fetched string database replaces the old one only when the loader
// would take it.
bool qstr_ok(const char* part) {
  const char* why = q_strs_file_problem(part);
  if (why) vx::printf("[ENGINEER] downloaded %s refused: %s\n", kQstrFile, why);
  return why == nullptr;
}

void text_dialog_destroy_cb(Fl_Widget*, void*) {
  char path[64];
  std::snprintf(path, sizeof path, "/configs/%s", kQstrFile);
  vx::printf("TFTP DOWN : server [%s] sourcefile [%s]\n", serveripstr, kQstrFile);
  if (tftp_fetch_to_file(serveripstr, kQstrFile, path, "binary", qstr_ok) == 0)
    engineer_popup(kStrInfo, "Download success", 2, nullptr);
  else
    engineer_popup(kStrError, "Cannot Download", 2, nullptr);
}

const char* userdata_error(int result) {
  switch (result) {
    case USERDATA_TIMEOUT: return "TFTP Server\nnot exist!";
    case USERDATA_BAD_SERVER: return "Invalid server\nip address!";
    default: return "TFTP comm.\nError";
  }
}

void configup_dialog_destroy_cb(Fl_Widget*, void*) {
  const int n = upload_userdata(serveripstr);
  if (n >= 1) {
    std::snprintf(cfg_result_msg, sizeof cfg_result_msg, "%d files\nUpload success", n);
    engineer_popup(kStrInfo, cfg_result_msg, 2, nullptr);
  } else {
    engineer_popup(kStrError, n == 0 ? "Local File\nnot exist!" : userdata_error(n), 2, nullptr);
  }
}

void reboot_timeout_cb(void*) {
  char reason[80];
  std::snprintf(reason, sizeof reason, "[%s]reboot from engineer mode", "reboot_timeout_cb");
  app_hw_reset(reason);
}

void configdown_dialog_destroy_cb(Fl_Widget*, void*) {
  const int n = download_userdata(serveripstr);
  if (n >= 1) {
    std::snprintf(cfg_result_msg, sizeof cfg_result_msg, "%d files\nDownload success\nRestarting...", n);
    engineer_popup(kStrInfo, cfg_result_msg, 2, nullptr);
    Fl::add_timeout(3.0, reboot_timeout_cb, nullptr);
  } else {
    engineer_popup(kStrError, n == 0 ? "Remote File\nnot exists" : userdata_error(n), 2, nullptr);
  }
}

// ---------------------------------------------------------------- other items
void chooser_gone(Fl_Widget* w) {
  if (w == gdestroy) gdestroy = nullptr;
}

void close_chooser(void* dialog) {
  if (dialog == gdestroy && gdestroy) gdestroy->destroy();
  engineer_popup(kStrInfo, _q_strs_get(kStrSaved), 2, nullptr);
}

void record_option_sub_callback(Fl_Widget*, void* item) {
  if (!gdestroy) return;
  recording_option = (uint32_t)(intptr_t)item ? 1u : 0u;
  engineer_defer(close_chooser, gdestroy);
}

void recording_chooser() {
  if (gdestroy) gdestroy->destroy();
  auto* d = new Zn_App_Dialog_RadioChoice(const_cast<char*>("Recording Option"), 0);
  d->add_items(record_submenu, 2, recording_option ? 1 : 0);
  d->add_callback(record_option_sub_callback, 8);   // on Enter
  d->dialog_destructor_callback(chooser_gone);
  gdestroy = d;
  d->end();
  d->show();
}

void system_reboot() {
  Zn_App_Dialog* p = engineer_popup(kStrInfo, "System Restarting...", 0, nullptr);
  if (p) p->key_enabled(0);
  Fl::add_timeout(3.0, reboot_timeout_cb, nullptr);
}


void menu_gone(Fl_Window* w) {
  if (w != g_menu) return;
  g_menu = nullptr;
  g_unlocked = false;
  if (g_passwd) g_passwd->destroy();
}

// The menu window: forgets itself however it goes.
class EngineerMenu : public Zn_App_Sub_Menu {
 public:
  using Zn_App_Sub_Menu::Zn_App_Sub_Menu;
  ~EngineerMenu() override { menu_gone(this); }
};

// A pop-up that closes after the dialog it came from (a transfer's result
// after its progress pop-up) finds no widget to give the focus back to:
// the menu's row chosen last takes it again.
void popup_gone(Fl_Widget*) {
  if (Fl::focus() || !g_menu || !g_unlocked || wm_get_current_window() != g_menu) return;
  if (Zn_Scroll* s = g_menu->scroll()) s->scroll_to_index(g_last_row);
}

}  // namespace

// ---------------------------------------------------------------- shared helpers
Zn_App_Dialog* engineer_popup(int title_id, const char* text, int timeout, void (*cb)(Fl_Widget*, void*)) {
  static char texts[4][160];
  static int next = 0;
  char* t = texts[next];
  next = (next + 1) % 4;
  std::snprintf(t, sizeof texts[0], "%s", text ? text : "");
  vx::printf("[ENGINEER] pop-up: %s\n", t);
  const DialogIconType icon = title_id == kStrError ? DIALOG_ICON_ALERT : DIALOG_ICON_INFO;
  Zn_App_Dialog* d = q_dialog_info(const_cast<char*>(_q_strs_get(title_id)), t, cb, timeout, icon, 0, 0, 10, 4, 0);
  if (d && !d->dialog_destructor_callback()) d->dialog_destructor_callback(popup_gone);
  return d;
}

void engineer_defer(void (*fn)(void*), void* arg) { Fl::add_timeout(0.0, fn, arg); }

// ---------------------------------------------------------------- the menu
// The installer's chooser, opened from the menu, goes when it is left (the
// installer's own opener keeps it for the wizard's flow).
void open_setwork_setup_window() {
  if (Fl_Window* w = open_network_mode_window()) wm_add_app_attr(w, 0, 1, nullptr);
}
void open_server_setup_window() { open_regserver_window(); }

void q_app_engineer_common_cb(Fl_Widget*, void* index) {
  if (!g_unlocked) return;
  const int item = (int)(intptr_t)index;
  g_last_row = item;
  switch (item) {
    case 0:
      download_kind = ENGINEER_DOWN_ALL;
      server_dialog("TFTP Server IP", _q_app_image_sound_upgrade_cb);
      break;
    case 1:
      download_kind = ENGINEER_DOWN_IMAGE_SOUND;
      server_dialog("TFTP Server IP", _q_app_image_sound_upgrade_cb);
      break;
    case 2:
      download_kind = ENGINEER_DOWN_MAIN;
      server_dialog("TFTP Server IP", _q_app_upgradedialog_cb);
      break;
    case 3:
      download_kind = ENGINEER_DOWN_TEXT;
      server_dialog("TFTP Server IP", _q_app_textupgradedialog_cb);
      break;
    case 4: system_reboot(); break;
    case 5: open_setwork_setup_window(); break;
    case 6: open_server_setup_window(); break;
    case 7:
      download_kind = ENGINEER_DOWN_TEXT;
      server_dialog("TFTP Server IP(Config-Up)", _q_app_configup_dialog_cb);
      break;
    case 8:
      download_kind = ENGINEER_DOWN_TEXT;
      server_dialog("TFTP Server IP(Config-Down)", _q_app_configdown_dialog_cb);
      break;
    case 9: recording_chooser(); break;
    default: break;
  }
}

namespace {
// The menu window; `checked`: the phone password was already given on the
// way here, so the items show at once.
Fl_Window* build_menu(bool checked) {
  if (g_menu) {
    Fl_Window* old = g_menu;
    g_menu = nullptr;
    old->hide();
  }
  g_unlocked = false;
  Fl_Group::current(nullptr);
  auto* w = new EngineerMenu(const_cast<char*>("Engineer Mode"), 1, Q_APP_ENGINEER_ITEMS, 0);
  w->set_label(engineer_title_str, Q_APP_ENGINEER_ITEMS);
  if (w->title()) w->title()->use_icon_time_label(8, 1);
  void* args[Q_APP_ENGINEER_ITEMS];
  for (int i = 0; i < Q_APP_ENGINEER_ITEMS; ++i) args[i] = (void*)(intptr_t)i;
  w->set_common_callback(q_app_engineer_common_cb, Q_APP_ENGINEER_ITEMS, args);
  if (Zn_Scroll* s = w->scroll()) {
    s->add_window_callback(menu_key_hook, nullptr);
    s->hide();   // nothing of the menu shows before the password
  }
  w->end();
  g_menu = w;
  if (checked) engineer_defer([](void* menu) { if (menu == g_menu) unlock(); }, w);
  else engineer_defer(ask_password, w);
  return w;
}

// The factory the version dialog opens after its key sequence and its own
// phone-password prompt.
Fl_Window* engineer_window_checked(void*) { return build_menu(true); }
}  // namespace

Fl_Window* q_app_engineer_window(void*) { return build_menu(false); }

Fl_Window* q_app_engineer_menu() { return g_menu; }
bool q_app_engineer_unlocked() { return g_unlocked; }
const char* q_app_engineer_server() { return serveripstr; }
int q_app_engineer_download_kind() { return download_kind; }

void q_app_engineer_init() {
  q_app_setup_lang_register_engineer(engineer_window_checked);
  if (g_stale_menu) {
    Fl_Widget* old = g_stale_menu;
    Fl::release_widget_pointer(g_stale_menu);
    g_stale_menu = nullptr;
    delete old;
  }
  QAppIndScreens s{};
  s.pclink_window = app_pclink_window;
  q_app_cm_ind_register_screens(&s);
}
