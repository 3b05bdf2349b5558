// The absence-message window opened by the my-phone status window: Escape
// goes back to it, whose absence-message row shows the message in force
// again.
#include <gtest/gtest.h>

#include <cstring>

#include "app/xol-app-absmsg/xol_app_absmsg.h"
#include "app/xol-app-myphone-status.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "support/app_screen_world.h"

namespace {

class AbsMsgStatus : public AppScreenTest {
 protected:
  void TearDown() override {
    app->program_msg = nullptr;
    AppScreenTest::TearDown();
  }
  uint8_t names_[340] = {};
};

TEST_F(AbsMsgStatus, EscapeReturnsToTheStatusWindowWithTheMessageInForce) {
  std::strcpy(reinterpret_cast<char*>(names_), "In a meeting");
  std::strcpy(reinterpret_cast<char*>(names_ + 17), "Out for lunch");
  app->program_msg = names_;
  setup_.prog_msg = 1;
  Fl_Window* status = wm_add_app(app_myphone_status_window);
  ASSERT_NE(status, nullptr);
  wm_add_app_attr(status, 0, 0, nullptr);
  wm_set_focus(status);
  pump();
  EXPECT_STREQ(q_app_myphone_status_value(2), "In a meeting");
  Fl_Window* w = wm_add_app_force(app_absmsg_window, (void*)1);
  ASSERT_NE(w, nullptr);
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  pump();
  EXPECT_STREQ(q_app_absmsg_button(1)->label(), "Out for lunch");
  setup_.prog_msg = 2;   // the PBX's answer to a choice
  key(ZN_KEY_ESCAPE);
  pump();
  EXPECT_EQ(wm_get_current_window(), status);
  EXPECT_STREQ(q_app_myphone_status_value(2), "Out for lunch") << "row 2 taken again";
}

}  // namespace
