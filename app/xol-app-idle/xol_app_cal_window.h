// The default idle window, App_Cal_Window: the clock, calendar or picture
// face chosen by the setting BackGround, the spot-news ticker over its
// bottom edge, the refresh timer that ticks the face while the window is in
// front, its keys (the idle shortcuts), and the mailboxes "cm-spot" (spot
// news from the PBX) and "idle-win" (face change, status icons).
#pragma once
#include <cstdint>

#include "app/xol-app-idle/xol_app_idle_window.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Jw_Cal_Group;
class Zn_Scroll_Box;
class Fl_Widget;

// set_spot_news: 0 show the ticker with a new text, 1 hide it, 2 replace the
// text and leave it as it is.
enum _SpotNewsState { SPOT_NEWS_SHOW = 0, SPOT_NEWS_HIDE = 1, SPOT_NEWS_REPLACE = 2 };

class App_Cal_Window : public QIdleKeyWindow<Zn_Window_Base> {
 public:
  App_Cal_Window(int x, int y, int w, int h, const char* label);
  ~App_Cal_Window() override;

  // (Re)builds the face from the settings.
  void change_view();
  void alias(char* text);
  void set_spot_news(char* text, int state);
  // One refresh step: ticks the face when the window is the idle one in front.
  void timer_handler();
  int handle(int event) override;
  void draw() override;

  Jw_Cal_Group* face() const { return face_; }
  int face_type() const { return face_type_; }
  Zn_Scroll_Box* spot_box() const { return spot_box_; }
  double refresh_period() const { return refresh_period_; }

 private:
  static void timer_cb(void* self);

  Jw_Cal_Group* face_ = nullptr;
  int face_type_ = 8;
  Zn_Scroll_Box* spot_box_ = nullptr;
  char* alias_text_ = nullptr;
  double refresh_period_ = 0.5;
};

// What a face of BackGround 4 and up needs to be built: the screens that
// own those faces register one builder per value; a value with none shows
// the digital face.
struct QAppFaceBuild {
  Jw_Cal_Group* face;        // null: build the digital face instead
  double refresh_period;     // seconds
  Fl_Color ticker_color, ticker_text;
};
typedef QAppFaceBuild (*QAppFaceBuilder)(int background, int font_color, Zn_Scroll_Box* spot_box);
// background 4..7; a null builder forgets the value's.
void q_app_cal_register_face(int background, QAppFaceBuilder builder);

// What the idle window calls of applications built elsewhere (the
// spot-news contents window, the status icons of the messages and the
// e-diary, the picture faces' preview). Each registers its entries; an
// entry not registered is skipped.
struct QAppIdleHooks {
  Fl_Window* (*spot_news_window)(void* text);       // the spot-news contents window
  void (*status_icons)();                           // message and alarm icons brought up to date
  // the preview of the picture faces' looks (one of three user pictures),
  // and the look it shows now
  Fl_Widget* (*font_color_view)(int picture);
  int (*font_color_value)(Fl_Widget* view);
  // the user picture the background settings show again on return
  void (*set_bg_restore_index)(int picture);
};
// Takes the non-null entries; null forgets them all.
void q_app_idle_register_hooks(const QAppIdleHooks* hooks);

// Hands the default idle window's factory to the registration screens,
// which build it at the first registration, and its shortcuts to the phone
// lock, which replays a held key to them; 0.
int q_app_cal_window_init();
// The window factory (the argument is not read): registers the mailboxes,
// builds the one window and returns it.
Fl_Window* app_cal_window(void*);
// The one default idle window, null until it is built.
App_Cal_Window* q_app_cal_window();
// Forces the next change_view to rebuild the face.
void set_background_change(int on);
void _q_app_cal_change_alias();
int32_t _q_app_spot_news(intptr_t source, intptr_t data, uint32_t command, void* payload, int32_t length);
int32_t _q_app_idle_window(intptr_t source, intptr_t data, uint32_t command, void* payload, int32_t length);
// The window's key callback: every key is consumed (1).
int _idle_event_handle(Fl_Widget* widget, void* arg);
// The idle shortcuts: 1 when the key posted its message, 0 otherwise.
int _cal_event_handle_sub_routine(int key, int state);
// The window in which the user picks the look of the picture faces for a
// user picture (the argument, 0..2): ENTER stores the look
// (UserDefinedFontColor, committed at once) and rebuilds the idle face,
// ESCAPE goes back.
Fl_Window* app_user_define_window(void* picture);
// The current spot-news text.
const char* q_app_spot_news_text();
