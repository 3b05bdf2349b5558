// What the wizard's and the server set-up's windows share: the numeric
// address fields (four fields of at most three digits, one address), their
// reading and filling, the pop-ups of a confirmation, and the calls that
// must wait for the next round of the loop because they delete the window
// whose key is being handled. Not a screen of its own.
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

class Zn_Text;

namespace easy_install {

// A window of these screens that gives its first widget the keys when it
// is shown (no window system hands a shown window the focus here).
template <class W>
class FocusWindow : public W {
 public:
  using W::W;
  void first_focus(Fl_Widget* w) { first_ = w; }
  int handle(int event) override {
    int r = W::handle(event);
    if (event == FL_SHOW && first_ && !this->contains(Fl::focus())) first_->take_focus();
    return r;
  }

 private:
  Fl_Widget* first_ = nullptr;
};

// One numeric address field of the given place (font 10, colour 60, at
// most three digits, the cursor shown, no input-mode indicator).
Zn_Text* make_ip_field(int x, int y, int w, int h);

// What read_address found in four fields.
enum AddressResult { ADDRESS_OK = 0, ADDRESS_EMPTY = -1, ADDRESS_RANGE = -2 };
// Reads the four fields as "%d.%d.%d.%d" into `out` (at least 16 bytes):
// each a decimal number ("010" is 10) of 0..255.
AddressResult read_address(Zn_Text* const* fields, char* out, int size);
// Writes a dotted address into four fields; a text that is not four numbers
// leaves them empty.
void fill_address(Zn_Text* const* fields, const char* address);

// Gives a field the focus with its cursor after its last character.
void focus_field(Zn_Text* field);
// The field among `n` fields that holds the focus, or -1.
int focused_field(Zn_Text* const* fields, int n);

// The information pop-up of these screens (title string 8, 2 seconds); its
// callback runs when it closes.
void info_popup(const char* text, void (*closed)(Fl_Widget*, void*));
// The invalid-entry pop-up (string 32, no callback).
void invalid_entry_popup();
// The pop-up of a store that failed (title string 7: the error look).
void store_failed_popup();

// The text of the last of these pop-ups while it is open, else null.
const char* popup_text();

// Runs fn at the next round of the loop (after the key being handled).
void later(void (*fn)());

// The string database's text as the widgets take it.
char* str(int id);

}  // namespace easy_install
