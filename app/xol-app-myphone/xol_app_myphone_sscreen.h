// The Sound & Screen menu of the main menu: ring type, key tone, volumes,
// idle background, menu type, colour scheme, brightness and the screen
// saver, which sets when the backlight goes off (after 10, 30 or 60 minutes,
// or after a minute in a night window of the user's hours). Runs in the APP
// task.
#pragma once

class Fl_Widget;
class Fl_Window;
class Zn_Choice;
class Zn_Text;

constexpr int Q_APP_SOUND_SCREEN_ITEMS = 8;

Fl_Window* app_sound_screen_main_window(void*);
void q_app_sound_screen_main_init();
void app_sound_screen_main_callback(Fl_Widget* widget, void* item);
int _q_app_sound_screen_window_cb(Fl_Widget*, void*);

// The screen-saver window.
Fl_Window* screen_saver_window(void*);
// Checks and stores the window's choice; 1 stored, 0 refused (string 32).
int save_screensaver();
// Shows (mode 3) or greys (0..2) the hour fields.
void set_content(int mode);

// The screen-saver window's widgets while it is open (tests).
Zn_Choice* q_app_screensaver_choice();
Zn_Text* q_app_screensaver_field(int until);
