// The video window: a permanent application window for video calls with a
// small option menu (picture-in-picture on or off, display information, call
// information, close). It is built with the other permanent windows at the
// first registration and kept in video_win of the application handle; no
// window switch brings it to the front by itself.
#pragma once

class Fl_Widget;
class Fl_Window;

// The window factory.
Fl_Window* vantel_video_window(void* argument);
int vantel_video_window_key_cb(Fl_Widget* widget, void* data);
void vantel_video_submenu_key_cb(Fl_Widget* widget, void* item);
void vantel_video_pip_change_cb(Fl_Widget* widget, void* answer);
void vantel_video_info_cb(Fl_Widget* widget, void* data);

// Picture-in-picture: 1 on, 0 off (0 at power-on).
int vantel_video_pip_mode();
// The option list as the menu shows it now (four texts).
const char* vantel_video_option(int item);
// Forgets the choice (a fresh power-on).
void vantel_video_reset();
