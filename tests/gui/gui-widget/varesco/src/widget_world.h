// What the widget tests share: a full-screen window to fill, keys injected
// through the graphics server, a count of failed assertions, and images of
// the seed by their /configs path.
#pragma once
#include "support/gui_world.h"

#include <memory>
#include <string>

#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/varesco/src/zn_pixmap.h"

class WidgetWorld : public GuiToolkitTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The window the test's widgets go into (open for adding until show()).
  Zn_Window_Base* screen() { return win_.get(); }
  void show() {
    win_->end();
    win_->show();
    pump();
  }
  static void key(int code, int state = 0) {
    GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, (uint32_t)state, 0);
    pump(1);
  }
  static Zn_Pixmap* image(const std::string& path) { return new Zn_Pixmap(const_cast<char*>(path.c_str())); }
  // Failed assertions since the test began.
  static int asserts();
  std::unique_ptr<Zn_Window_Base> win_;
};
