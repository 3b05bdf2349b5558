// What the e-diary's windows share among themselves: strings, the result
// pop-ups, the picture paths of the colour scheme, the deferred actions of
// key handlers and the dates in the language's order.
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

#include <cstddef>

#include "app/xol-app-pbook/xol_app_pbook_ui.h"
#include "app_lib/xol-app-ediary/q_app_alarm.h"

class Zn_App_Dialog;

char* ediary_str(int id);
// An information pop-up of 2 s (icon 2, font 10, priority 4) titled by
// string `title` with the text of string `text`; cb runs when it goes.
Zn_App_Dialog* ediary_result(int title, int text, void (*cb)(Fl_Widget*, void*));
// "/configs/images/korvane/app/ediary/<scheme>/<name>" of the colour scheme now.
const char* ediary_image(const char* name, char* out, size_t size);
// Runs fn(arg) once the key handling now running is over.
void ediary_defer(void (*fn)(void*), void* arg);
// The local time now.
tagALARMTIME ediary_now();
// Year, month and day in the language's order: "%04d%02d%02d" when the
// year comes first, else "%02d%02d%04d".
void ediary_date_digits(int year, int month, int day, char* out, size_t size);
// The reverse of ediary_date_digits: eight digits back into the date
// (atoi of each group; a group that is not digits gives 0).
void ediary_date_parse(const char* digits, int* year, int* month, int* day);
// Opens a window of the e-diary: attributes (0, 1, prev) and the focus; a
// null window is reported and nothing opens. The window, or null.
Fl_Window* ediary_open(Fl_Window* w, Fl_Window* (*prev)(void*));

// A widget whose keys a function of the window sees first: `tap` gets the
// widget and the key, and a non-zero answer consumes the key.
template <class Base>
class Ediary_Keyed : public Base {
 public:
  template <class... A>
  Ediary_Keyed(int (*tap)(Fl_Widget*, int), A... a) : Base(a...), tap_(tap) {}
  int handle(int event) override {
    if (event == FL_KEYBOARD && tap_ && tap_(this, Fl::event_key())) return 1;
    return Base::handle(event);
  }

 private:
  int (*tap_)(Fl_Widget*, int);
};

// A window of the e-diary (the phonebook's tracked window): `gone` runs when
// it is destroyed, and when it is shown without the focus on one of its
// widgets, `first_focus` takes it.
template <class Base>
class Ediary_Window : public Zn_Pbook_Window<Base> {
 public:
  template <class... A>
  explicit Ediary_Window(A... a) : Zn_Pbook_Window<Base>(a...) {}
  void show() override {
    Zn_Pbook_Window<Base>::show();
    Fl_Widget* f = Fl::focus();
    if (first_focus && (!f || f == this || !this->contains(f))) first_focus->take_focus();
  }
  Fl_Widget* first_focus = nullptr;
};

// Four digits of a time field, hour then minute (blanks allowed); a group
// that is missing or holds another character gives -1.
void ediary_hhmm(const char* digits, int* hour, int* minute);

// A row of a set-up or entry window: the icon of the colour scheme in a
// 25 x 23 box at (9, y) and the label, left aligned, at (label_x, y).
void ediary_row(int y, const char* icon, int label_x, int label_w, char* label);

// A pop-up menu opened by the MENU key: the key hook of a list or view whose
// argument is the menu.
struct Ediary_Menu {
  int n;
  char** items;
  void (*cb)(Fl_Widget*, void*);
};
int ediary_menu_key(Fl_Widget*, void* menu);

// A numbered sub-menu of the e-diary (title icon 2, the clock unless
// `no_clock`): the rows' callback and focus observer get the row's
// position; a list (`list` 1) has the menu indicator and, with `keys`, the
// MENU pop-up, and shows the row `focus` first.
struct Ediary_List {
  char* title;
  int list;
  int n;
  char** labels;
  int type;  // 4: rows with check marks
  void (*cb)(Fl_Widget*, void*);
  void (*focus_cb)(Fl_Widget*, int, void*);
  Ediary_Menu* keys;
  int focus;
  int no_clock;
};
class Zn_App_Sub_Menu;
Zn_App_Sub_Menu* ediary_sub_menu(const Ediary_List& l);
