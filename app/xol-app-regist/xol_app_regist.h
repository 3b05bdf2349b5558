// The registration screens: the registering window (the connecting
// animation and the line "telephone -> PBX"), its retry and address-conflict
// notices, the unregistered window, and the mailbox "cm-regist" to which
// the dispatcher hands the call manager's registration. The first
// registration takes over the call manager's shared records, switches the
// language and builds the permanent windows; later ones refresh them; a
// loss of registration clears the status icons.
#pragma once
#include <cstdint>

#include "app/xol-app-main/xol_app.h"

class Fl_Window;

// Registers "cm-regist" (once); 0.
int q_app_regist_init();
int32_t _q_app_regist_cb(intptr_t source, intptr_t data, uint32_t code, void* payload, int32_t length);

// `record` is the REGIST indication as it came on the pipe.
void q_app_regist_on(_QApp* app, const uint8_t* record, int length);
void q_app_regist_off(_QApp* app, const uint8_t* record, int length);
void q_app_regist_count(int count);
void q_app_regist_retry(int ip, int count);
void q_app_ip_dup_screen(int ip, int count);

// The window factories (the argument is not read).
Fl_Window* app_registering_window(void* argument);
Fl_Window* app_unregist_window(void* argument);

// The permanent windows the first registration builds, each by the factory
// its screen registers (a slot already set, or without a factory, stays).
struct QAppPermanentWindows {
  QAppFactory call_window;
  QAppFactory enbloc_call_window;
  QAppFactory mainmenu_window;
  QAppFactory video_window;
  QAppFactory speeddial_window;
  QAppFactory cal_window;      // the default idle window
  QAppFactory hotel_window;
  QAppFactory aom_window;
  QAppFactory soft_window;
};
// Takes the non-null entries; null forgets every entry.
void q_app_regist_register_windows(const QAppPermanentWindows* windows);

// What the registering window shows, for the tests and the shell.
struct QAppRegistView {
  int is_registered;     // 1 from the first registration on
  int animating;         // the connecting animation exists
  int fail_shown;        // the failure picture is up
  int address_shown;     // the line "telephone -> PBX" is shown
  const char* address;   // its text
  const char* notice;    // the retry count or the conflict text ("" for none)
};
QAppRegistView q_app_regist_view();
// Back to the power-on state (a restart of the target in this process).
void q_app_regist_power_on_reset();
