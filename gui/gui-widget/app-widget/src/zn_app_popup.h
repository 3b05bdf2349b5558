// The pop-ups every application shows in one call: an information message
// with an icon that closes itself, a yes/no question, a message with up to
// three buttons, a numbered pop-up menu at the bottom right of the screen and
// a message with a row of image buttons. Each returns its dialog; the
// selection callback receives the chosen index, or -1 when the pop-up closes
// without a choice. The report melodies go through the sound hooks the
// shell registers; until then they are counted and dropped.
#pragma once
#include <FL/Enumerations.H>

#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"

class Zn_Pixmap;

enum DialogIconType {
  DIALOG_ICON_NONE = 0,
  DIALOG_ICON_QUESTION = 1,
  DIALOG_ICON_INFO = 2,
  DIALOG_ICON_ALERT = 3,
  DIALOG_ICON_INFO_SILENT = 4,
};

// The sound API the pop-ups play their melodies through: the player
// (path, volume 0..255, mode) and the key-tone volume it is played at.
void zn_popup_set_sound_hooks(void (*play)(const char* path, int volume, int mode), int (*key_tone_volume)());
// Melodies asked for while no player was registered.
int zn_popup_dropped_sounds();

constexpr int ZN_MENU_ROWS_MAX = 10;   // rows a pop-up menu holds (MAX_SUB_MENU)
// The row buttons of the menu open now, and their count.
extern Fl_Widget* submenu_btns[ZN_MENU_ROWS_MAX];
extern int MAX_SUB_MENU;
// The longest message a pop-up keeps and measures (bytes).
constexpr int ZN_POPUP_TEXT_MAX = 1024;

Zn_App_Dialog* q_dialog_message_border(char* title, int max_btn, char** btn_name, int init_val,
                                       void (*cb)(Fl_Widget*, void*), int x, int y, int w, int h);
Zn_App_Dialog* q_dialog_message_normal(char* title, int max_btn, char** btn_name, int init_val,
                                       void (*cb)(Fl_Widget*, void*), DialogIconType icon, char* message, int,
                                       int x, int y, int w, int h, int scroll, Fl_Font font);
Zn_App_Dialog* q_dialog_info(char* title, char* message, void (*cb)(Fl_Widget*, void*), int timeout,
                             DialogIconType icon, int scroll, int, Fl_Font font, int priority, int no_show);
Zn_App_Dialog* q_dialog_yes_no(char* title, char* message, char* yes, char* no, char init_val,
                               void (*cb)(Fl_Widget*, void*), int scroll, int priority, int no_show);
Zn_App_Dialog* q_dialog_select(char* title, char* message, int n, char** names, char init_val,
                               void (*cb)(Fl_Widget*, void*), int scroll, int priority, int no_show);
Zn_App_Dialog* q_dialog_menu(int n, char** items, void (*cb)(Fl_Widget*, void*), int priority, int no_show);
Zn_App_Dialog* q_dialog_pixmap(char* title, char* message, int n, Zn_Pixmap** images, char init_val,
                               void (*cb)(Fl_Widget*, void*), int timeout, int priority, int no_show);

// The message's lines at a width in font 10 under the pop-ups' wrapping
// rule (149), counted no further than `limit`.
int zn_popup_message_lines(const char* message, int width, int limit);
