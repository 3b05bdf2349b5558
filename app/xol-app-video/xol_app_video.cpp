// The video window (see xol_app_video.h): its option menu, the
// picture-in-picture question and the two information pop-ups.
#include "app/xol-app-video/xol_app_video.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdint>
#include <cstdio>

#include "app/xol-app-main/xol_app.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "target/boot.h"

namespace {
// Builds the video window and routes its keys: Menu raises a dialog of four options whose answer
// is an option index, and Escape gives the focus to the idle window. The answer opens the
// picture-in-picture question or one of the information pop-ups, or leaves for the idle window as
// Escape does. The choice itself is one flag, video_pip_mode, from which build_options derives the
// first option's text. The list is therefore rebuilt before each use and after each change of the
// flag.
constexpr int kKeyMenu = 0xF807;
constexpr int kKeyEscape = 0xF809;
constexpr int kOptions = 4;
constexpr int kInfoSeconds = 60;
constexpr int kPriority = 4;

int video_pip_mode = 0;
// Points at the static texts below, so the entries stay valid while a menu dialog is up.
char* video_option[kOptions];
Zn_App_Window* videoAppSubMenu = nullptr;
Fl_Window* videoWindow = nullptr;

char kPipOn[] = "PIP ON";
char kPipOff[] = "PIP OFF";
char kDisplayInfo[] = "DISPLAY INFO";
char kCallInfo[] = "CALL INFO";
char kClose[] = "CLOSE";

// The first option names the action and not the state: with the mode at 1 it reads "PIP OFF".
void build_options() {
  video_option[0] = video_pip_mode == 1 ? kPipOff : kPipOn;
  video_option[1] = kDisplayInfo;
  video_option[2] = kCallInfo;
  video_option[3] = kClose;
}

// The application window of the video call: it has no child that takes
// the focus, so the window itself takes it (and with it the keys) whenever
// it comes to the front.
class Video_Window : public Zn_App_Window {
 public:
  Video_Window(char* title, int list) : Zn_App_Window(title, list) {}
  int handle(int event) override {
    // The base class still sees the event, but its answer is dropped: FLTK gives the focus only to
    // a widget that returns 1 here.
    if (event == FL_FOCUS) {
      Zn_App_Window::handle(event);
      return 1;
    }
    return Zn_App_Window::handle(event);
  }
  void show() override {
    Zn_App_Window::show();
    // Comes after show(), since FLTK refuses the focus to a widget that is not visible.
    take_focus();
  }
};

// picture-in-picture is off at every power-on
const bool g_reset_hook = (sim::add_reset_hook([] {
                             video_pip_mode = 0;
                             videoAppSubMenu = nullptr;
                             videoWindow = nullptr;
                           }),
                           true);

void focus_idle() {
  _QApp* app = q_app_get_handle();
  if (app->idle_win) wm_set_focus(app->idle_win);
}
}  // namespace

int vantel_video_pip_mode() { return video_pip_mode; }

// An index outside 0 to 3 gives an empty text, not null.
const char* vantel_video_option(int item) {
  build_options();
  return item >= 0 && item < kOptions ? video_option[item] : "";
}

void vantel_video_reset() { video_pip_mode = 0; }

Fl_Window* vantel_video_window(void*) {
  build_options();
  Fl_Group::current(nullptr);
  static char title[] = "TestVideo";
  auto* w = new Video_Window(title, 1);
  if (Zn_Title_Label* t = w->title()) {
    t->labelcolor(3);
    t->use_icon_time_label(7, 1);
  }
  w->add_window_callback(vantel_video_window_key_cb, w);
  w->menu_ind_enable(1, 7);
  w->end();
  videoAppSubMenu = w;
  videoWindow = w->window();
  return videoWindow;
}

// 1 tells the caller that the key is used up; 0 lets the other keys go on.
int vantel_video_window_key_cb(Fl_Widget*, void*) {
  build_options();
  switch (Fl::event_key()) {
    case kKeyMenu:
      q_dialog_menu(kOptions, video_option, vantel_video_submenu_key_cb, kPriority, 0);
      return 1;
    case kKeyEscape:
      focus_idle();
      return 1;
    default:
      return 0;
  }
}

void vantel_video_submenu_key_cb(Fl_Widget*, void* data) {
  int item = (int)(intptr_t)data;
  // Static, so the text is still valid after this function returns. Both information pop-ups share
  // it, and the later one overwrites it.
  static char text[96];
  switch (item) {
    case 0: {
      static char title[] = "PIP Mode";
      static char ask_off[] = "PIP Feature OFF?";
      static char ask_on[] = "PIP Feature ON?";
      q_dialog_yes_no(title, video_pip_mode == 1 ? ask_off : ask_on, nullptr, nullptr, 0, vantel_video_pip_change_cb,
                      0, kPriority, 0);
      break;
    }
    case 1: {
      static char title[] = "Display Information";
      std::snprintf(text, sizeof text, "Resolution : 320X240");
      q_dialog_info(title, text, vantel_video_info_cb, kInfoSeconds, DIALOG_ICON_INFO, 0, 0, 10, kPriority, 0);
      break;
    }
    case 2: {
      // the other party as the call screens know it: its number
      static char title[] = "Opponent Information";
      const char* number = q_app_get_handle()->call_number;
      // The precision is the size of the field, so a number that fills it without a NUL is not
      // read past its end. An empty number shows as "-".
      std::snprintf(text, sizeof text, "Number : %.*s", (int)sizeof q_app_get_handle()->call_number,
                    number[0] ? number : "-");
      q_dialog_info(title, text, vantel_video_info_cb, kInfoSeconds, DIALOG_ICON_INFO, 0, 0, 10, kPriority, 0);
      break;
    }
    case 3:
      // Only the focus moves; the window is not destroyed.
      focus_idle();
      break;
    default:
      break;   // the menu closed without a choice
  }
}

void vantel_video_pip_change_cb(Fl_Widget*, void* answer) {
  // button 0 is Yes
  if ((int)(intptr_t)answer != 0) return;
  // A Yes always means the opposite of the present mode, matching the question that was asked: 1
  // becomes 0, 0 becomes 1.
  video_pip_mode = video_pip_mode == 1 ? 0 : 1;
  build_options();
}

void vantel_video_info_cb(Fl_Widget*, void*) {}
