// The main menu on the whole telephone: built with the first registration,
// opened by the MENU key on the board's matrix, moved by the arrows, an
// entry opened by its digit and left again for the menu, the idle
// shortcuts, and ESCAPE back to the idle screen.
#include <gtest/gtest.h>

#include <string>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "gui/gui-widget/app-widget/src/zn_app_window.h"
#include "gui/gui-widget/varesco/src/zn_title_label.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "support/lcd_snapshot.h"
#include "support/phone_world.h"

namespace {

// Keys of the board (their index in the keypad map).
constexpr uint32_t kMenu = 24, kEscape = 26, kUp = 29, kDown = 30, kLeft = 31, kRight = 32;

class MenuPhone : public PhoneWorld {
 protected:
  _QApp* app() { return q_app_get_handle(); }
  int focused() { return q_app_mainmenu_window() ? q_app_mainmenu_window()->focused_button() : -2; }
  // The title of the application window in front ("" for another window).
  static std::string front_title() {
    auto* w = dynamic_cast<Zn_App_Window*>(wm_get_current_window());
    return w && w->title() && w->title()->value() ? w->title()->value() : "";
  }
};

TEST_F(MenuPhone, TheMenuKeyOpensTheMenuWhoseKeysMoveAndOpenItsEntries) {
  ASSERT_TRUE(start());
  ASSERT_NE(app()->mainmenu_win, nullptr) << "built with the first registration";
  ASSERT_NE(app()->video_win, nullptr);
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_IDLE);
  press(kMenu);
  run_ms(300);
  ASSERT_EQ((int)q_app_current_state(), Q_APP_STATE_MAINMENU);
  EXPECT_EQ(wm_get_current_window(), app()->mainmenu_win);
  EXPECT_EQ(focused(), 0);
  struct Step {
    uint32_t key;
    int expect;
  };
  static const Step kSteps[] = {{kDown, 4}, {kRight, 5}, {kUp, 1}, {kLeft, 0}, {kLeft, 7}, {kDown, 0}};
  for (const Step& s : kSteps) {
    press(s.key);
    EXPECT_EQ(focused(), s.expect) << "key " << s.key;
  }
  press(kDown);
  run_ms(200);
  expect_lcd_snapshot("phone_mainmenu");
  // the phonebook by its digit, and back to the menu from it
  press(1);
  run_ms(300);
  EXPECT_NE(wm_get_current_window(), app()->mainmenu_win) << "the phonebook is in front";
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(wm_get_current_window(), app()->mainmenu_win) << "ESCAPE in the phonebook returns to the menu";
  // the messages by their digit, and back to the menu from them
  press(3);
  run_ms(300);
  EXPECT_EQ(front_title(), "Messages");
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(wm_get_current_window(), app()->mainmenu_win);
  press(kEscape);
  run_ms(300);
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_IDLE);
  EXPECT_EQ(wm_get_current_window(), app()->idle_win);
}

TEST_F(MenuPhone, TheIdleShortcutsOpenTheirApplications) {
  ASSERT_TRUE(start());
  ASSERT_NE(app()->default_idle_win, nullptr);
  ASSERT_EQ(wm_get_current_window(), app()->default_idle_win) << "the clock face";
  // RIGHT on the clock face: the phonebook as a short-key screen
  press(kRight);
  run_ms(300);
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_SHORT);
  Fl_Window* book = wm_get_current_window();
  EXPECT_NE(book, app()->default_idle_win);
  EXPECT_NE(book, app()->mainmenu_win);
  press(kEscape);
  run_ms(300);
  EXPECT_EQ(wm_get_current_window(), app()->default_idle_win) << "back to the clock face";
  // LEFT: the messages as a short-key screen, ESCAPE back to the clock face
  press(kLeft);
  run_ms(300);
  EXPECT_EQ(front_title(), "Messages");
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_SHORT);
  press(kEscape);
  run_ms(300);
  EXPECT_EQ((int)q_app_current_state(), Q_APP_STATE_IDLE);
  EXPECT_EQ(wm_get_current_window(), app()->default_idle_win);
}

}  // namespace
