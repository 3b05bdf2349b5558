// The call window, the permanent screen of every call: under the title bar
// a framed panel with the PBX's two display lines and the call duration,
// and below it one of two key panels, the PBX's soft keys for calls (three a
// page, with the call-state animation at their left) or the programmable
// line keys with their LEDs (six a page). It takes its data through the hub
// mailboxes "cm-call", "cm-aom" and "duration", and turns presses of its
// keys into SOFT_KEY and PROG_KEY requests. Also the one start-up call that
// builds the call and pre-dial windows into the application handle.
#pragma once
#include <FL/Fl_Group.H>

#include <cstdint>

#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"

struct _QApp;
class Fl_Window;
class Fl_Widget;
class Zn_AOM_Button;
class Zn_Button;
class Zn_Scroll;
class Zn_Time_Counter;
class Zn_Title_Label;

constexpr int Q_APP_CALL_SOFT_KEYS = 18;
constexpr int Q_APP_CALL_AOM_KEYS = 100;
constexpr int Q_APP_CALL_AOM_KEYS_IAP = 64;
constexpr int Q_APP_CALL_TITLE_STRING = 58;

// The framed group of the call window's panels.
class Call_Group : public Zn_Group_Base {
 public:
  Call_Group(int x, int y, int w, int h, char* label = nullptr);
  void draw() override;
  void draw_outline();
  void draw_outline(int on) { outline_ = on; }
  int outline() const { return outline_; }

 private:
  int outline_ = 0;
};

// Builds the call window and the pre-dial window once (idempotent) into the
// handle's slots, registers their mailboxes, the pre-dial reset of the
// window switch and the APP task's end of the call manager's panel switch.
// Called by the APP task when it builds its first windows.
void q_app_call_init(_QApp* app);

Fl_Window* app_call_window(void*);
void call_register_simplemsg(_QApp* app);
// The key panel: 1 the line keys, 0 the soft keys; then the view.
void call_change_aom_soft(int aom);
// The same from another task (the call manager's): carried to the APP task.
void call_change_aom_soft_async(int aom);
void q_app_call_change_view();
void call_aom_enable(int n);
// Applies the LED states of an LED indication to the line keys; 0.
int call_aom_led(_QApp* app, const QCmIndLedData* data);
int call_soft_list(_QApp* app, int);
int call_soft_list_init(_QApp* app);
int call_aom_list(_QApp* app);
int _call_event_handle_sub_routine(int key, int state);
int call_from_pbook(_QApp* app);

void call_soft_btn_cb(Fl_Widget* w, void* index);
void call_aom_btn_cb(Fl_Widget* w, void* position);
void call_soft_scroll_cb(Fl_Widget* w, void*);
void call_aom_scroll_cb(Fl_Widget* w, void* app);
void call_window_hide_cb(Fl_Widget* w, void*);
int call_window_cb(Fl_Widget* w, void*);
int call_aom_key_cb(Fl_Widget* w, void*);
void call_lang_chg_cb(QLangInfo* info, void* window);

// The window's parts, for the screens that look at it and for the tests.
struct QAppCallView {
  Fl_Window* window;
  Zn_Title_Label* title;
  Call_Group* lcd_panel;
  Zn_Time_Counter* duration;
  Call_Group* soft_panel;
  Zn_Scroll* soft_scroll;
  Zn_Button* const* soft_btns;
  Call_Group* aom_panel;
  Zn_Scroll* aom_scroll;
  Zn_AOM_Button* const* aom_btns;
  int aom_key_max;
  int aom_page;
  const char* title_text;
};
QAppCallView q_app_call_view();
