// What the phonebook's windows share among themselves: strings, bounded
// copies that never split a two-byte character, the notices, the result of
// a store change, the password prompt, the key state and the dial request.
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <cstddef>

#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/varesco/src/zn_scroll.h"

struct QLangInfo;

char* pbook_str(int id);
// Copies at most size - 1 bytes of the text (a two-byte character whole or
// not at all) and terminates; a null text gives an empty one.
void pbook_copy(char* out, size_t size, const char* text);
// A 2 s notice titled "Error" (string 7) with the text of string id.
void pbook_error_notice(int id, void (*cb)(Fl_Widget*, void*), DialogIconType icon = DIALOG_ICON_ALERT);
// A 2 s notice titled "Information" (string 8) with the text of string id.
void pbook_info_notice(int id, void (*cb)(Fl_Widget*, void*));
// The report of a store change: the success text when it was saved, else the
// error notice that the phonebook could not be saved; cb runs either way.
void pbook_result(bool saved, int success_id, void (*cb)(Fl_Widget*, void*));
// The phonebook's password prompt: the callback gets (1, null) for ESCAPE
// on the empty field, (0, typed text) for ENTER.
void pbook_popup_passwd(void (*done)(int escape, const char* typed));
// The state of the key being handled (0 press, 3 long, 4 continuous).
int pbook_key_state();
// The dial request on "pb-call": the number (at most 31 characters) and
// call type 2.
void pbook_dial(const char* number);
// The language change of the group store: group 0 takes its name in the
// new language.
void pbook_grp_lang_cb(QLangInfo* info, void* arg);
// Runs fn(arg) once the key handling now running is over.
void pbook_defer(void (*fn)(void*), void* arg);

// A phonebook window: when it is shown without the focus inside, its list
// scrolls to the row `focus_row` and gives it the focus (a window without
// a list takes the focus itself); `gone` runs when
// the window is destroyed, however it goes.
template <class Base>
class Zn_Pbook_Window : public Base {
 public:
  template <class... A>
  explicit Zn_Pbook_Window(A... a) : Base(a...) {}
  ~Zn_Pbook_Window() override {
    if (gone) gone(this);
  }
  void show() override {
    Base::show();
    Fl_Widget* f = Fl::focus();
    if (f && this->contains(f)) return;
    auto* s = this->scroll();
    if (s && focus_row >= 0 && focus_row < s->children()) s->scroll_to_index(focus_row);
    else if (!s) Fl::focus(this);   // a window without a list takes its keys itself
  }
  int focus_row = 0;
  void (*gone)(Fl_Window*) = nullptr;
};
