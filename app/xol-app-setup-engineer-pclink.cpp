// The busy screen shown while the PC-link companion works with the
// telephone (see xol-app-setup-engineer.h): a full-screen picture with a
// small animation that takes every key. The dispatcher opens it when the
// call manager reports the link and goes back to the idle screen when the
// link ends, which replaces it.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>

#include <cstdio>

#include "app/xol-app-idle/xol_app_idle_window.h"
#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-setup-engineer.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_animate_pixmap.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"
#include "vx_io.h"

namespace {
constexpr const char* kPicture = "/configs/images/korvane/app/pclink/pclink_01.jpg";
constexpr int kFrames = 5;   // pclink_02.bmp .. pclink_06.bmp
}  // namespace

int _q_app_pclink_key_cb(Fl_Widget*, void*) { return 1; }

Fl_Window* app_pclink_window(void*) {
  vx::printf("app_pclink_window: the PC link is busy\n");
  // the screen stands for the PC-link state whichever indication opened it,
  // so that the call manager keeps the keys from calls while it is up
  q_app_set_current_window(q_app_get_handle(), Q_APP_STATE_PCLINK);
  Fl_Group::current(nullptr);
  auto* w = new QIdleKeyWindow<Zn_App_Window>(0, 0, 320, 240, nullptr);
  auto* back = new Zn_Box_Base(0, 0, 320, 240);   // deletes its picture with itself
  back->box(FL_NO_BOX);
  (new Zn_Pixmap(const_cast<char*>(kPicture)))->label(back);
  auto* a = new Zn_Animate_Pixmap(126, 95, 67, 12);
  for (int i = 0; i < kFrames; ++i) {
    char path[80];
    std::snprintf(path, sizeof path, "/configs/images/korvane/app/pclink/pclink_%02d.bmp", i + 2);
    a->add_pixmap(path);
  }
  a->set_animate_interval(0.5);
  a->set_animate_enable(1);
  w->add_window_callback(_q_app_pclink_key_cb, nullptr);
  w->end();
  return w;
}
