// A window of the idle screens whose keys reach its key callback even when
// nothing in it holds the focus (the hotel board's boxes, a grid whose keys
// take no focus): FLTK then offers a key to the window only as a shortcut.
#pragma once
#include <FL/Fl.H>

template <class W>
class QIdleKeyWindow : public W {
 public:
  using W::W;
  int handle(int event) override {
    if (event == FL_SHORTCUT && !Fl::focus()) return W::handle(FL_KEYBOARD);
    return W::handle(event);
  }
};
