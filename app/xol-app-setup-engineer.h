// The engineer menu: the installers' service menu that the version dialog
// opens with its key sequence. It asks for the phone password before it
// shows anything, then offers the TFTP downloads (download scripts, the
// string database, the main program through the upgrade screen), the
// user-data copies to and from a TFTP server, a restart, the wizard's
// network and server windows, and the call-recording switch. The download
// scripts and the upgrade screen below use the upgrade subsystem's one TFTP
// fetch, script interpreter and image check; nothing here fetches or checks
// on its own.
#pragma once
#include <cstddef>

#include "app/xol-app-main/xol_app.h"

class Fl_Widget;
class Zn_App_Dialog;

// ---- the menu ----
constexpr int Q_APP_ENGINEER_ITEMS = 10;
// What the server dialog was opened for (download_kind).
constexpr int ENGINEER_DOWN_ALL = 0;
constexpr int ENGINEER_DOWN_IMAGE_SOUND = 1;
constexpr int ENGINEER_DOWN_MAIN = 2;
constexpr int ENGINEER_DOWN_TEXT = 3;
constexpr size_t ENGINEER_SERVER_LEN = 50;       // serveripstr
constexpr int ENGINEER_SERVER_INPUT_MAX = 30;    // bytes the server field takes

// The menu's window factory. The window comes up empty, with the phone
// password prompt over it; the items appear only after the right password,
// and ESCAPE or a wrong password leaves the window again. The version
// dialog, which asks for the password after its key sequence itself, is
// given a factory that shows the items at once (q_app_engineer_init).
Fl_Window* q_app_engineer_window(void*);
// The common callback of the items (the item index as the argument).
void q_app_engineer_common_cb(Fl_Widget* w, void* index);
// The menu open now (null: none), and whether its password was given.
Fl_Window* q_app_engineer_menu();
bool q_app_engineer_unlocked();
// The TFTP server last confirmed in a server dialog, and the download kind.
const char* q_app_engineer_server();
int q_app_engineer_download_kind();

// Registers the busy screen of the PC link with the dispatcher and the
// menu with the version dialog; the start-up calls it once.
void q_app_engineer_init();

// ---- the download scripts ----
// Fetches one file from the server into /configs ("<directory>/<file>"
// when a directory is named, else "<file>"); 1, or 0 on failure. Names
// that would leave /configs are refused.
int tftpdown_file(const char* server, const char* file, const char* directory);
// Runs "/configs/down_all.sh" (download kind 0) or "/configs/down.sh" with
// files from the server; 1 when it reached its end, 0 when it cannot be
// opened or a fetch failed.
int read_downsh(const char* server, int kind);
// The two timed steps of the menu's script download; the argument is the
// "Downloading..." pop-up.
void downsh_timeout_cb(void* popup);
void tftpdown_timeout_cb(void* popup);

// ---- the upgrade screen ----
constexpr size_t UPGRADE_SCREEN_BUFFER = 3801107;   // the largest file the screen takes in
constexpr const char* UPGRADE_SCREEN_FILE = "DRN4870W.ldh";
// The server dialog's callback of "Download main program".
void _q_app_upgradedialog_cb(Fl_Widget* text, void* dialog);
// Copies the server and opens the upgrade screen.
void open_upgrade_window(const char* server);
Fl_Window* easy_install_upgrade_window(void*);
// The transfer: 1 when the image was written (the restart pop-up is up and
// the restart follows 3 s later), else 0 with the error pop-up shown.
int upgrade_by_tftp_image(int type, const char* server, const char* file, int);
// The screen's progress bar value and its second text line (for the tests).
int q_app_upgrade_screen_progress();
const char* q_app_upgrade_screen_line2();
Fl_Window* q_app_upgrade_screen();

// ---- the busy screen of the PC link ----
Fl_Window* app_pclink_window(void*);
int _q_app_pclink_key_cb(Fl_Widget* w, void* arg);
