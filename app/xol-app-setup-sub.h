// The on/off display window of the Setup menu (KP only): the ten station
// features built in and up to ten more that the PBX names in the call
// manager's onoff_disp record, each switched on or off in phone_setup under
// app_cm_mutex and sent to the PBX with one PHONE_SETUP request when the
// switch's pop-up goes. Runs in the APP task.
#pragma once
#include <FL/Fl_Window.H>

class Fl_Widget;

constexpr int Q_APP_ONOFF_BUILT_IN = 10;
constexpr int Q_APP_ONOFF_MAX = 20;

// The factory (null without the application handle's records).
Fl_Window* q_app_sub_onoff_window(void*);
// Fills the list's labels and values from the two records; the number of
// non-empty PBX names.
int _q_app_onoff_init();
// Stores a value (0 or 1) into the feature at list position 0..19 under
// app_cm_mutex; another position is reported and stores nothing.
void _q_app_onoff_phonedb0_set(int position, int value);
// What the tests read: the buttons of the open window (null past the count),
// their count, and the title now shown.
Fl_Widget* q_app_onoff_button(int position);
int q_app_onoff_count();
const char* q_app_onoff_title();
