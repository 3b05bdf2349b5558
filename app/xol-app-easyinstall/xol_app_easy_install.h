// The installer's screens: the installation wizard (how the telephone takes
// its LAN address: DHCP, a static address or PPPoE; the current network
// settings; the restart that makes a new choice take effect), the server
// set-up (the PBX's address, the phone ID and its password, then a restart)
// and the extension (hot-desk) login, which stores an extension ID and
// password and asks the call manager to register as a hot desk.
//
// Every choice is stored at once through the setting accessors; nothing is
// applied to the running network. A store that fails shows an error pop-up
// instead of the stored one, and no restart follows it. Addresses are four
// numbers of 0..255. The server set-up never shows the stored PBX password:
// its masked field starts empty, and an empty field keeps the password.
#pragma once

class Fl_Window;
class Zn_Text;
class Zn_Choice;

// Registers the extension login with the start-up and the dispatcher; 0.
// (The engineer menu opens the chooser and the server set-up through
// their openers.)
int q_app_easy_install_init();

// ---- the installation wizard (the argument of a factory is not read) ----
Fl_Window* app_easy_install_start_window(void*);
Fl_Window* easy_install_network_mode_window(void*);
Fl_Window* easy_install_network_static_window(void*);
Fl_Window* easy_install_network_pppoe_window(void*);
Fl_Window* network_info_window(void*);
// Openers: the window added, its attributes set and focused.
// open_network_mode_window returns the chooser's window (null: none).
Fl_Window* open_network_mode_window();
void easy_install_open_network_static_window();
void easy_install_open_network_pppoe_window();
// The restart question of the wizard.
void reboot_dialog();

// ---- the server set-up and the extension login ----
Fl_Window* easy_install_regserver_window(void*);
Fl_Window* hotdesk_login_window(void*);
// Opens the server set-up as the engineer menu does.
void open_regserver_window();

// ---- what the screens show, for the tests and the shell ----
// Field i of the static-address window (row * 4 + column, 0..15), of the
// server set-up (0..3 the address, 4 the phone ID, 5 the password), of the
// PPPoE window (0 login name, 1 password) and of the extension login (0 ID,
// 1 password); null when that window is not built.
Zn_Text* easy_install_static_field(int i);
Zn_Text* easy_install_regserver_field(int i);
Zn_Text* easy_install_pppoe_field(int i);
Zn_Text* easy_install_hotdesk_field(int i);
// The network-mode chooser and its description text (null when not built).
Zn_Choice* easy_install_mode_choice();
const char* easy_install_mode_description();
// The network information window's six values (mode, server, address, mask,
// gateway, DNS); null when the window is not built or i is out of range.
const char* network_info_value(int i);
// The text of the screens' pop-up while it is open (stored, invalid entry,
// failed store, completed), else null.
const char* easy_install_popup_text();
// 1 while the restart is armed (the question answered Yes).
int easy_install_restart_armed();
