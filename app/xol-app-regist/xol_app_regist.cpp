// The registering window (see xol_app_regist.h).
#include "app/xol-app-regist/xol_app_regist.h"

#include <FL/Fl_Window.H>

#include "gui/gui-widget/fltk-ext/zn_ext.h"

namespace {
constexpr Fl_Color kGround = 60;   // a scheme colour: light grey-blue, or cream
}  // namespace

Fl_Window* app_registering_window(void*) {
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  // the screens' light ground of the current colour scheme
  w->box(FL_FLAT_BOX);
  w->color(kGround);
  w->end();
  return w;
}
