// The video window: its option menu on MENU, the picture-in-picture question
// and its answer in the menu's first row, the two information pop-ups, and
// ESCAPE or CLOSE back to the idle window.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstring>
#include <string>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-video/xol_app_video.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "../xol-app-mainmenu/menu_world.h"

namespace {

// Opens the video window over the shell's world and works its option menu with key codes, reading
// the outcome from the dialog in front, the picture-in-picture mode and the current window.
// SetUp() puts the window in front and gives it the keys; choose() opens the menu and presses an
// item's digit; dialog_text() reads what came up.
constexpr int kRight = 0xF801, kEnter = 0xF806, kMenu = 0xF807, kEscape = 0xF809;

class VideoWindow : public MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    // A fatal failure in the base SetUp() only returns from that function, so it has to be checked
    // before the base's objects are used.
    if (HasFatalFailure()) return;
    // The mode is reset before the window exists, so a test starts from 0 whatever the one before
    // left.
    vantel_video_reset();
    app->idle_win = app->default_idle_win;
    app->video_win = wm_add_app(vantel_video_window);
    ASSERT_NE(app->video_win, nullptr);
    wm_set_focus(app->video_win);
    app->video_win->take_focus();
    pump();
  }
  void TearDown() override {
    // Dialogs go first and the idle window comes to the front, so the video window is no longer
    // the current one when it is deleted.
    Zn_Wmanager::remove_dialog_all(1);
    q_app_change_window(app, Q_APP_STATE_IDLE);
    pump();
    delete app->video_win;
    app->video_win = nullptr;
    MenuWorld::TearDown();
  }
  // The texts the dialog in front shows, one a line.
  static std::string dialog_text() {
    const auto& list = Zn_Wmanager::get_dialog_list();
    if (list.empty()) return "";
    std::string out;
    Fl_Window* d = list.back();
    for (int i = 0; i < d->children(); ++i) {
      Fl_Widget* c = d->child(i);
      if (c->labeltype() == FL_NORMAL_LABEL && c->label() && *c->label()) out += std::string(c->label()) + "\n";
    }
    return out;
  }
  void choose(char item) {
    press(kMenu);
    ASSERT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the option menu";
    ASSERT_EQ(MAX_SUB_MENU, 4);
    press(item);
  }
};

TEST_F(VideoWindow, ThePictureInPictureChoiceFollowsTheAnswer) {
  EXPECT_EQ(vantel_video_pip_mode(), 0);
  EXPECT_STREQ(vantel_video_option(0), "PIP ON");
  struct Case {
    bool yes;
    const char* expect_question;
    int expect_mode;
    const char* expect_row;
  };
  // The order matters, as a row starts from the mode the one before left: 0, 0, 1, 1, 0. The menu
  // row names the change on offer, so mode 1 shows PIP OFF.
  static const Case kCases[] = {
      {false, "PIP Feature ON?", 0, "PIP ON"},   // No changes nothing
      {true, "PIP Feature ON?", 1, "PIP OFF"},
      {false, "PIP Feature OFF?", 1, "PIP OFF"},
      {true, "PIP Feature OFF?", 0, "PIP ON"},
  };
  for (const Case& c : kCases) {
    choose('1');
    ASSERT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "the question";
    EXPECT_NE(dialog_text().find(c.expect_question), std::string::npos) << dialog_text();
    // Yes has the focus at first; Right moves to No.
    if (!c.yes) press(kRight);
    press(kEnter);
    EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
    EXPECT_EQ(vantel_video_pip_mode(), c.expect_mode);
    EXPECT_STREQ(vantel_video_option(0), c.expect_row);
    EXPECT_EQ(wm_get_current_window(), app->video_win);
  }
}

TEST_F(VideoWindow, TheInformationPopUpsAndTheWayBack) {
  choose('2');
  EXPECT_NE(dialog_text().find("Resolution : 320X240"), std::string::npos) << dialog_text();
  // Cleared by hand, since choose() expects the option menu to be the single dialog.
  Zn_Wmanager::remove_dialog_all(1);
  pump();
  std::strcpy(app->call_number, "2001");
  choose('3');
  EXPECT_NE(dialog_text().find("Number : 2001"), std::string::npos) << dialog_text();
  run_ms(60100);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0) << "closed after 60 s";
  // CLOSE and ESCAPE go to the idle window
  choose('4');
  EXPECT_EQ(wm_get_current_window(), app->idle_win);
  wm_set_focus(app->video_win);
  app->video_win->take_focus();
  pump();
  press(kEscape);
  EXPECT_EQ(wm_get_current_window(), app->idle_win);
}

}  // namespace
