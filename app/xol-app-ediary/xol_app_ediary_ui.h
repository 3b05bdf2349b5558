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
