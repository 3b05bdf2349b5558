// The idle pop-up: after a missed call, a new short message or a server
// message, the idle screen shows a dialog of three image buttons with their
// counters (messages, missed calls, server messages); a button opens its
// list, behind the phone password when the telephone is protected. Also the
// image button Popup_Button, and the phone-password check the pop-up uses.
#pragma once
#include <FL/Fl_Widget.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

#include <cstdint>

#include "app/xol-app-main/xol_app.h"

class Jw_Zn_Pixmap;
class Zn_App_Dialog;

// Show or refresh the pop-up.
void q_app_idle_popup();
// 1 when a missed call or a new message waits to be shown.
int get_abs_call_status();
void add_Call_Count();
void add_Sms_Count();
void remove_Call_Count();
void remove_Sms_Count();
void popup_title_init();
// Registers the pop-up's entries with the window switch; 0.
int q_app_idle_popup_init();

// The lists the pop-up's buttons open, each registered by its screen: the
// call log (opened with QAppIdlePopupClogArg) and a new message store window.
struct QAppIdlePopupLists {
  QAppFactory show_clog;
  void (*clog_free)(void*);
  QAppFactory mesg_sub_store;
  void (*mesg_sub_store_free)(void*);
};
struct QAppIdlePopupClogArg {
  int kind;            // 4: the missed calls
  int index;
  const char* title;   // string 108
};
void q_app_idle_popup_register_lists(const QAppIdlePopupLists* lists);

class Popup_Button : public Zn_Ext<Fl_Widget> {
 public:
  Popup_Button(int x, int y, int w, int h, char* label = nullptr);
  ~Popup_Button() override;
  void draw() override;
  int handle(int event) override;
  // Scheme 0 and 1 normal, scheme 0 and 1 selected.
  void set_image_path(const char* const paths[4]);
  void set_popup_label(char* text) { popup_label = text; }
  void load();
  void unload();

 private:
  char* image_path[4] = {};
  char* popup_label = nullptr;
  Jw_Zn_Pixmap* image[2] = {};
};

// What the pop-up shows, for the tests and the shell.
struct QAppIdlePopupView {
  int shown;
  int call_cnt, sms_cnt, inter_cnt;
  int focus;                // the focused button, -1 for none
  const char* counter[3];   // the counter texts
  int password_asked;       // the password input is up
};
QAppIdlePopupView q_app_idle_popup_view();

void q_app_idle_popup_power_on_reset();
