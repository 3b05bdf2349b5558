// The absence-message window opened by the my-phone status window: Escape
// goes back and puts that window's focus on its absence-message row.
#include <gtest/gtest.h>

#include <cstring>

#include "app/xol-app-absmsg/xol_app_absmsg.h"
#include "gui/gui-widget/app-widget/src/zn_app_dialog.h"
#include "support/app_screen_world.h"

namespace {
int g_row = -1;
void status_focus(int row) { g_row = row; }

class AbsMsgStatus : public AppScreenTest {
 protected:
  void TearDown() override {
    q_app_absmsg_register_status_focus(nullptr);
    app->program_msg = nullptr;
    AppScreenTest::TearDown();
  }
  uint8_t names_[340] = {};
};

TEST_F(AbsMsgStatus, EscapeReturnsTheFocusToTheStatusRow) {
  std::strcpy(reinterpret_cast<char*>(names_), "In a meeting");
  app->program_msg = names_;
  setup_.prog_msg = 1;
  q_app_absmsg_register_status_focus(status_focus);
  Fl_Window* w = wm_add_app_force(app_absmsg_window, (void*)1);
  ASSERT_NE(w, nullptr);
  wm_add_app_attr(w, 0, 1, nullptr);
  wm_set_focus(w);
  pump();
  EXPECT_STREQ(q_app_absmsg_button(0)->label(), "In a meeting");
  key(ZN_KEY_ESCAPE);
  EXPECT_EQ(g_row, 2);
}

}  // namespace
