// The pre-dial window, where the number being dialled before a call is set
// up shows in four large digit lines, with a prompt and a small animation
// while nothing is dialled yet; and the call starters, the mailboxes through
// which the other applications ask for a call or another call-manager
// action ("pb-call", "bell-call", "sms-call", "conf-call", "spot-call",
// "text-call", "boss-call").
#pragma once
#include <cstdint>

struct _QApp;
class Fl_Widget;
class Fl_Window;

// A call request between applications: the number (at most 31 characters
// and its NUL, the rest of the 32 bytes zero) and the flag of CALL_START.
constexpr int Q_APP_CALL_REQ_NUMBER = 32;
constexpr int Q_APP_CALL_REQ_SIZE = 33;

Fl_Window* app_enbloc_call_window(void*);
void enbloc_call_register_simplemsg(_QApp* app);
void q_app_call_hide_dial_text();
void q_app_call_show_dial_text();
void q_app_call_show_press_dial();
void q_app_call_hide_press_dial();
void q_app_call_enbloc_initialize();
int enbloc_msg_box(_QApp* app, int which);
int _enbloc_call_event_handle(Fl_Widget* w, void*);

// The prompt's parts, for the tests.
struct QAppEnblocView {
  Fl_Window* window;
  Fl_Widget* prompt;
  Fl_Widget* animation;
  const char* prompt_text;
};
QAppEnblocView q_app_enbloc_view();
