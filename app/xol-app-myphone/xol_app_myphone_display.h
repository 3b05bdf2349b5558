// The display settings of the Sound & Screen menu: the main menu's type
// (A or B), the colour scheme (blue or orange), both chosen in a window that
// browses their preview pictures, and the LCD brightness, tried live in a
// slider pop-up and kept or put back. Runs in the APP task.
#pragma once
#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Fl_Box;
class Fl_Widget;
class Fl_Window;
class Zn_App_Window;
class Zn_App_Dialog_Msg;
class Zn_Pixmap;

// The window factories of the menu type and of the colour scheme.
Fl_Window* q_app_myphone_set_menutype(void*);
Fl_Window* q_app_myphone_set_bgcolors(void*);
// The stored brightness applied to the panel (1..8; 6 for another value); 1.
int q_app_myphone_set_brightness_init();
// Opens the brightness pop-up.
Zn_App_Dialog_Msg* q_app_bright_popup();
// The level the panel was last given by these settings (tests).
int q_app_brightness_applied();

// The layout of the picture browsers (backgrounds, menu type, colour
// scheme): the two arrow buttons, the picture box drawn by `drawer` and
// the name box under it, made in `w`.
struct QAppPictureBrowser {
  Zn_Box_Base* picture;
  Zn_Box_Base* name;
};
QAppPictureBrowser q_app_picture_browser(Zn_App_Window* w, void (*drawer)(Fl_Box*));
// Draws the image into the box, or the plain box without one.
void q_app_picture_draw(Fl_Box* box, Zn_Pixmap* image);
