// The window the telephone shows while it registers with the PBX. Until the
// registration screens come, it is a plain window of the window manager
// over the whole LCD in the screens' ground colour.
#pragma once

class Fl_Window;

// The window factory (the argument is not read).
Fl_Window* app_registering_window(void* argument);
