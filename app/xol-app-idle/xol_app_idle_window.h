// A window of the idle screens whose keys reach its key callback even when
// nothing in it holds the focus (the hotel board's boxes, a grid whose keys
// take no focus): FLTK then offers a key to the window only as a shortcut.
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>  // the window deleted below is destroyed whole

template <class W>
class QIdleKeyWindow : public W {
 public:
  using W::W;
  int handle(int event) override {
    if (event == FL_SHORTCUT && !Fl::focus()) return W::handle(FL_KEYBOARD);
    return W::handle(event);
  }
};

// A permanent window of these screens lives until the graphical task builds
// its screens again (a restart of the target in this process): the factory
// then deletes the window of the run before, which no window manager holds
// any longer. `kept` is watched, so a window deleted meanwhile is never
// deleted twice.
inline void q_app_idle_keep(Fl_Widget*& kept, Fl_Widget* fresh) {
  if (kept && kept != fresh) {
    Fl_Widget* old = kept;
    Fl::release_widget_pointer(kept);
    kept = nullptr;
    delete old;
  }
  kept = fresh;
  if (kept) Fl::watch_widget_pointer(kept);
}
