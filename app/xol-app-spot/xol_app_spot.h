// The spot-news windows: the choice list of up to twenty items that the PBX
// offers (the call manager's spot_choice record, read under app_cm_mutex),
// whose chosen item's 8-byte key goes back to the PBX through the call
// window's "spot-call" mailbox; and the contents window that shows one
// notice in a scrolling box. Neither is left by Menu, Escape or Call end:
// the shell or the idle window replaces them. Runs in the APP task.
#pragma once
#include <FL/Fl_Window.H>

class Fl_Widget;

constexpr int Q_APP_SPOT_ITEMS = 20;

// The choice window's factory (the dispatcher opens it, forced).
Fl_Window* app_spot_choice_window(void*);
// The contents window's factory; the argument is the notice's text.
Fl_Window* app_spot_contents_window(void* text);
// Registers both with the dispatcher and the idle window.
void q_app_spot_init();
// What the tests read: the choice window's item count and button i.
int q_app_spot_choice_count();
Fl_Widget* q_app_spot_choice_button(int i);
