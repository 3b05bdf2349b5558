// The main menu: the permanent window the MENU key opens from the idle
// screen, offering the eight applications either as a grid of eight picture
// buttons (menu type A) or as one full-screen animated picture per entry
// (menu type B), as the setting MenuType says; the table of applications its
// entries open; and the mailbox "idle-menu" through which the idle screens'
// shortcut keys open applications directly. The applications themselves are
// other screens: each registers its window factory here when it starts, and
// an entry whose application is not registered shows an information pop-up.
#pragma once
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <cstdint>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

class Jw_Zn_Pixmap;

constexpr int MAX_BTN = 8;
// The entries, in button order, and the my-phone status window that the
// "home" shortcut opens.
enum QAppMenuApp {
  Q_APP_MENU_PHONEBOOK = 0,
  Q_APP_MENU_EDIARY = 1,
  Q_APP_MENU_MESSAGE = 2,
  Q_APP_MENU_SOUND_SCREEN = 3,
  Q_APP_MENU_CONFERENCE = 4,
  Q_APP_MENU_FORWARD = 5,
  Q_APP_MENU_MYPHONE = 6,
  Q_APP_MENU_SETUP = 7,
  Q_APP_MENU_MYPHONE_STATUS = 8,
  Q_APP_MENU_APPS = 9,
};
// The type-B animation's step (seconds).
constexpr double Q_APP_MENU_ANI_INTERVAL = 0.4;
// The string of the pop-up an entry without its application shows.
constexpr int Q_APP_MENU_STR_NOT_BUILT = 696;

typedef Fl_Window* (*QAppMenuFactory)(void*);

class A_Menu_Button : public Zn_Ext<Fl_Widget> {
 public:
  A_Menu_Button(int x, int y, int w, int h);
  ~A_Menu_Button() override;
  // Eight paths: the four of the unselected image, then the four of the
  // selected one (blue, blue, orange, orange).
  void set_image_path(char* const paths[8]);
  void set_label_title(char* title);
  void load();
  void unload();
  void draw() override;
  int handle(int event) override;
  bool loaded() const { return image_[0] != nullptr; }

 private:
  char* image_path_[8] = {};
  Jw_Zn_Pixmap* image_[2] = {};
  char* label_title_ = nullptr;
};

class B_Menu_Panel : public Zn_Ext<Fl_Widget> {
 public:
  B_Menu_Panel(int x, int y, int w, int h);
  ~B_Menu_Panel() override;
  // Per entry its four frames: the entry picture twice, then the two
  // animation frames.
  void set_image_path(char* const paths[MAX_BTN][4]);
  void load();
  void unload();
  void set_focus(int i);
  int get_focus() const;
  void timer_handler();
  void draw_animation(int menu, int frame);
  void draw() override;
  int handle(int event) override;
  int ani_index() const { return ani_index_; }
  int timer_on() const { return timer_on_; }
  bool loaded() const { return image_[0][0] != nullptr; }

 private:
  static void timer_cb(void* self);
  void draw_title();
  char* image_path_[MAX_BTN][4] = {};
  Jw_Zn_Pixmap* image_[MAX_BTN][4] = {};
  int ani_index_ = 0;
  double interval_ = Q_APP_MENU_ANI_INTERVAL;
  int timer_on_ = 0;
  int focus_changed_ = 0;
};

class MainMenu_Window : public Zn_Window_Base {
 public:
  MainMenu_Window(int x, int y, int w, int h);
  ~MainMenu_Window() override;
  char menu_type() const { return (char)menu_type_; }
  void menu_type(char t);
  void create_buttons(char* const paths_a[MAX_BTN][8], char* const paths_b[MAX_BTN][4],
                      void (*cb)(Fl_Widget*, void*));
  void load(char type, int focus);
  void unload(char type);
  int handle(int event) override;
  void show() override;
  A_Menu_Button* button(int i) const { return i >= 0 && i < MAX_BTN ? buttons_[i] : nullptr; }
  B_Menu_Panel* panel() const { return panel_; }
  // The focused button's index (type A), -1 when none has the focus.
  int focused_button() const;

 private:
  unsigned char menu_type_ = 255;   // 0 type A, 1 type B, 255 before the first choice
  A_Menu_Button* buttons_[MAX_BTN] = {};
  B_Menu_Panel* panel_ = nullptr;
  Fl_Widget* pending_focus_ = nullptr;   // the focus a type change chose while hidden
};

// The window factory (built once, at the first registration).
Fl_Window* app_mainmenu_window(void* argument);
// menu_type(type > 0) on the menu window; the menu-type setting calls it.
void set_mainmenu_type(int type);
// Called by the window switch before the menu is focused: the type-B focus
// back to entry 0, the titles again from the string database.
void mainmenu_index_init();
void mainmenu_name_init();
// Registers "idle-menu" and the menu's hooks of the window switch; 0.
int q_app_mainmenu_init();
// Registers the window factory of an application (QAppMenuApp); null
// forgets it.
void q_app_mainmenu_register_app(int app, QAppMenuFactory factory);
// Forgets every registered application (a fresh start of the screens).
void q_app_mainmenu_forget_apps();

void mainmenu_btns_callback(Fl_Widget* widget, void* index);
int q_app_mainmenu_key_in_cb(Fl_Widget* widget, void* data);
void _q_app_mainmenu_timeout(void* data);
int32_t _q_short_key_menu_cb(intptr_t source, intptr_t data, uint32_t code, void* payload, int32_t length);

// What the tests and the shell read.
MainMenu_Window* q_app_mainmenu_window();
// The type-B entry in focus (focus_index_).
int q_app_mainmenu_focus_index();
// The title of an entry as the menu shows it now.
const char* q_app_mainmenu_name(int index);
