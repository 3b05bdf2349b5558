// The Setup menu before the first registration: every item answers with
// the not-registered dialog and opens nothing.
#include <gtest/gtest.h>

#include "app/xol-app-setup.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/app_screen_world.h"

namespace {

class SetupUnregistered : public AppScreenTest {};

TEST_F(SetupUnregistered, EveryItemShowsTheNotRegisteredDialog) {
  Fl_Window* menu = wm_add_app(app_setup_window);
  ASSERT_NE(menu, nullptr);
  wm_add_app_attr(menu, 0, 1, nullptr);
  wm_set_focus(menu);
  pump();
  app->phone_setup = nullptr;
  for (int i = 0; i < Q_APP_SETUP_MAX_ELEMENT; ++i) {
    SCOPED_TRACE(i);
    setupbtn_callback(nullptr, (void*)(intptr_t)i);
    pump();
    EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the not-registered dialog";
    EXPECT_EQ(wm_get_current_window(), menu);
    EXPECT_EQ(q_app_setup_held_dialog(), nullptr) << "no chooser";
    key(ZN_KEY_ENTER);
    EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
  }
}

}  // namespace
