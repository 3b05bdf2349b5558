// The main menu: the type-A keys in the column order, a digit opening its
// entry and ESCAPE in the application coming back, an entry without its
// application, the type-B keys and its animation on the manual clock, the
// menu type changed while shown, the pictures of both types in both
// schemes, and the idle screens' shortcuts through "idle-menu".
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <string>

#include "app/xol-app-main/xol_app.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"
#include "menu_world.h"
#include "support/lcd_snapshot.h"

namespace {

constexpr int kLeft = 0xF800, kRight = 0xF801, kUp = 0xF802, kDown = 0xF803;
constexpr int kEnter = 0xF806, kEscape = 0xF809;
constexpr int kBlue = 0xF910, kOrange = 0xF920;

class MainMenu : public MenuWorld {
 protected:
  void open_menu(int type) {
    ASSERT_GE(q_confs_set(Q_CONFS_MENU_TYPE, type), 0);
    ASSERT_EQ(q_confs_get(Q_CONFS_MENU_TYPE), type);
    ASSERT_EQ(q_app_change_window(app, Q_APP_STATE_MAINMENU), 1);
    pump();
    ASSERT_EQ(wm_get_current_window(), app->mainmenu_win);
    ASSERT_EQ(menu()->menu_type(), (char)type);
  }
  int focused() { return menu()->focused_button(); }
};

TEST_F(MainMenu, TypeAArrowsMoveInRowsAndColumnsAndWrap) {
  open_menu(0);
  ASSERT_EQ(focused(), 0) << "the first button has the focus";
  struct Case {
    int from, key, expect;
  };
  // the grid is two rows of four: 0 1 2 3 over 4 5 6 7; up and down walk
  // the columns 0, 4, 1, 5, 2, 6, 3, 7 and wrap
  static const Case kCases[] = {
      {0, kRight, 1}, {3, kRight, 4}, {7, kRight, 0}, {0, kLeft, 7}, {4, kLeft, 3},
      {0, kDown, 4},  {4, kDown, 1},  {3, kDown, 7},  {7, kDown, 0}, {0, kUp, 7},
      {4, kUp, 0},    {1, kUp, 4},    {5, kUp, 1},    {6, kUp, 2},   {2, kDown, 6},
  };
  for (const Case& c : kCases) {
    menu()->button(c.from)->take_focus();
    pump();
    press(c.key);
    EXPECT_EQ(focused(), c.expect) << "from " << c.from << " key " << std::hex << c.key;
    EXPECT_EQ(wm_get_current_window(), app->mainmenu_win);
  }
  // a full cycle downwards visits every button once
  menu()->button(0)->take_focus();
  std::string seen;
  for (int i = 0; i < 8; ++i) {
    press(kDown);
    seen += std::to_string(focused());
  }
  EXPECT_EQ(seen, "41526370");
}

TEST_F(MainMenu, ADigitOpensItsEntryAndEscapeInTheApplicationComesBack) {
  register_all_apps();
  open_menu(0);
  requests();
  press('2');
  EXPECT_EQ(built[Q_APP_MENU_EDIARY], 1);
  EXPECT_EQ(wm_get_current_window(), last_built) << "the e-diary is in front";
  EXPECT_EQ(focused(), -1);
  press(kEscape);
  EXPECT_EQ(wm_get_current_window(), app->mainmenu_win) << "ESCAPE returns to the menu";
  EXPECT_EQ(focused(), 1) << "the button of the entry left has the focus";
  // ENTER opens the focused button's entry
  press(kRight);
  press(kEnter);
  EXPECT_EQ(built[Q_APP_MENU_MESSAGE], 1);
  EXPECT_EQ(wm_get_current_window(), last_built);
  press(kEscape);
  EXPECT_EQ(wm_get_current_window(), app->mainmenu_win);
  // the conference groups: state 3, told to the call manager, restore entry 1
  requests();
  press('5');
  EXPECT_EQ(built[Q_APP_MENU_CONFERENCE], 1);
  EXPECT_EQ(app->current_window, Q_APP_STATE_CONFERENCE);
  auto reqs = requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].id, Q_KV_CM_REQ_PROG_BUSY);
  EXPECT_EQ(reqs[0].busy, 1u);
  EXPECT_EQ(reqs[0].state, (uint32_t)Q_APP_STATE_CONFERENCE);
  EXPECT_EQ(restore_entry, 1);
  // digits beyond the eight entries and other keys open nothing
  q_app_change_window(app, Q_APP_STATE_MAINMENU);
  pump();
  int opened = 0;
  for (int b : built) opened += b;
  press('9');
  press('0');
  press('*');
  int after = 0;
  for (int b : built) after += b;
  EXPECT_EQ(after, opened);
  EXPECT_EQ(wm_get_current_window(), app->mainmenu_win);
  // MENU and ESCAPE on the menu reach the shell: back to idle
  press(kEscape);
  EXPECT_EQ(app->current_window, Q_APP_STATE_IDLE);
  EXPECT_EQ(wm_get_current_window(), app->default_idle_win);
}

TEST_F(MainMenu, AnEntryWithoutItsApplicationSaysSoAndOpensNothing) {
  open_menu(0);
  cap_->clear();
  press('3');
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1) << "an information pop-up";
  std::string out = console();
  EXPECT_NE(out.find("[MENU] app_message_window: this application is not available"), std::string::npos) << out;
  EXPECT_EQ(out.find("[MENU]", out.find("[MENU]") + 1), std::string::npos) << "one trace line\n" << out;
  // the pop-up closes itself; the menu stays
  run_ms(3100);
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 0);
  EXPECT_EQ(wm_get_current_window(), app->mainmenu_win);
}

TEST_F(MainMenu, TypeBStepsThroughTheEntriesAndAnimatesOnTheClock) {
  register_all_apps();
  open_menu(1);
  B_Menu_Panel* panel = menu()->panel();
  ASSERT_TRUE(panel->visible());
  EXPECT_EQ(q_app_mainmenu_focus_index(), 0);
  EXPECT_TRUE(panel->timer_on()) << "the focus starts the animation";
  // the frames follow every 0.4 s: 1, 2, 0, 1 ...
  run_ms(400);
  EXPECT_EQ(panel->ani_index(), 1);
  run_ms(400);
  EXPECT_EQ(panel->ani_index(), 2);
  run_ms(400);
  EXPECT_EQ(panel->ani_index(), 0);
  run_ms(400);
  EXPECT_EQ(panel->ani_index(), 1);
  // LEFT from entry 0 is entry 7, and its animation starts again at frame 0
  press(kLeft);
  EXPECT_EQ(q_app_mainmenu_focus_index(), 7);
  EXPECT_EQ(panel->ani_index(), 0);
  struct Case {
    int key, expect;
  };
  static const Case kCases[] = {{kRight, 0}, {kDown, 1}, {kUp, 0}, {kLeft, 7}, {'4', 3}};
  for (const Case& c : kCases) {
    press(c.key);
    EXPECT_EQ(q_app_mainmenu_focus_index(), c.expect) << std::hex << c.key;
  }
  EXPECT_EQ(built[Q_APP_MENU_SOUND_SCREEN], 1) << "a digit opens its entry";
  press(kEscape);
  EXPECT_EQ(wm_get_current_window(), app->mainmenu_win);
  press(kEnter);
  EXPECT_EQ(built[Q_APP_MENU_SOUND_SCREEN], 2) << "ENTER opens the entry in focus";
  // hidden behind the application, the animation stops
  EXPECT_FALSE(panel->timer_on());
  int step = panel->ani_index();
  run_ms(1200);
  EXPECT_EQ(panel->ani_index(), step);
  press(kEscape);
  EXPECT_TRUE(panel->timer_on());
  // every entry into the menu starts at entry 0
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  q_app_change_window(app, Q_APP_STATE_MAINMENU);
  pump();
  EXPECT_EQ(q_app_mainmenu_focus_index(), 0);
}

TEST_F(MainMenu, TheFocusCarriesOverWhenTheTypeChangesWhileShown) {
  open_menu(0);
  press('6');   // no application: a pop-up, the focus on button 5
  Zn_Wmanager::remove_dialog_all(1);
  pump();
  ASSERT_EQ(focused(), 5);
  set_mainmenu_type(1);
  pump();
  EXPECT_EQ(menu()->menu_type(), 1);
  EXPECT_EQ(q_app_mainmenu_focus_index(), 5);
  EXPECT_FALSE(menu()->button(0)->visible());
  press(kRight);
  press(kRight);
  set_mainmenu_type(0);
  pump();
  EXPECT_EQ(menu()->menu_type(), 0);
  EXPECT_EQ(focused(), 7);
  EXPECT_FALSE(menu()->panel()->visible());
}

TEST_F(MainMenu, TheMenuTakesNoKeysWhileItIsNotInFront) {
  register_all_apps();
  // built and then changed in type while the idle screen is in front
  EXPECT_FALSE(app->mainmenu_win->contains(Fl::focus()));
  set_mainmenu_type(1);
  set_mainmenu_type(0);
  EXPECT_FALSE(app->mainmenu_win->contains(Fl::focus()));
  press('4');
  press(kEnter);
  int opened = 0;
  for (int b : built) opened += b;
  EXPECT_EQ(opened, 0) << "a key at the idle screen opens no entry of the menu";
  EXPECT_EQ(wm_get_current_window(), app->default_idle_win);
  // shown, it has the keys
  open_menu(0);
  EXPECT_EQ(focused(), 0);
}

TEST_F(MainMenu, PicturesOfBothTypesInBothSchemes) {
  struct Case {
    int type, scheme_key;
    const char* golden;
  };
  static const Case kCases[] = {
      {0, kBlue, "mainmenu_a_blue"},
      {0, kOrange, "mainmenu_a_orange"},
      {1, kBlue, "mainmenu_b_blue"},
      {1, kOrange, "mainmenu_b_orange"},
  };
  for (const Case& c : kCases) {
    press(c.scheme_key);
    open_menu(c.type);
    press(c.type == 0 ? kDown : kRight);   // button 4 / entry 1 in focus
    run_ms(100);
    expect_lcd_snapshot(c.golden);
    q_app_change_window(app, Q_APP_STATE_IDLE);
    pump();
  }
  press(kBlue);
}

TEST_F(MainMenu, TheIdleShortcutsOpenTheirApplications) {
  register_all_apps();
  struct Case {
    uint32_t code;
    int app;
  };
  static const Case kCases[] = {
      {Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k'), Q_APP_MENU_PHONEBOOK},
      {Q_SIMPLEMSG_CMD('h', 'o', 'm', 'e'), Q_APP_MENU_MYPHONE_STATUS},
      {Q_SIMPLEMSG_CMD('s', 'm', 's', 0), Q_APP_MENU_MESSAGE},
      {Q_SIMPLEMSG_CMD('v', 'o', 'l', 0), Q_APP_MENU_SOUND_SCREEN},
  };
  for (const Case& c : kCases) {
    for (int round = 0; round < 2; ++round) {
      requests();
      EXPECT_EQ(q_simplemsg_send_with_name(0, "idle-menu", c.code, nullptr, 0), 0);
      pump();
      EXPECT_EQ(wm_get_current_window(), last_built);
      EXPECT_EQ(app->current_window, Q_APP_STATE_SHORT);
      EXPECT_EQ(app->menu_timer_on, 1);
      auto reqs = requests();
      ASSERT_EQ(reqs.size(), 1u);
      EXPECT_EQ(reqs[0].busy, 1u);
      EXPECT_EQ(reqs[0].state, (uint32_t)Q_APP_STATE_SHORT);
      // the application is left for the idle face it was opened from
      press(kEscape);
      EXPECT_EQ(wm_get_current_window(), app->default_idle_win) << "ESCAPE returns to the idle face";
    }
    EXPECT_EQ(built[c.app], 2);
  }
  // a second shortcut while the application is in front: the sound window is
  // built anew, the others are the registered one
  EXPECT_EQ(q_simplemsg_send_with_name(0, "idle-menu", Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k'), nullptr, 0), 0);
  pump();
  Fl_Window* book = wm_get_current_window();
  EXPECT_EQ(q_simplemsg_send_with_name(0, "idle-menu", Q_SIMPLEMSG_CMD('b', 'o', 'o', 'k'), nullptr, 0), 0);
  pump();
  EXPECT_EQ(built[Q_APP_MENU_PHONEBOOK], 3);
  EXPECT_EQ(wm_get_current_window(), book);
  press(kEscape);
  // the menu shortcut is the window switch
  EXPECT_EQ(q_simplemsg_send_with_name(0, "idle-menu", Q_SIMPLEMSG_CMD('m', 'e', 'n', 'u'), nullptr, 0), 0);
  pump();
  EXPECT_EQ(wm_get_current_window(), app->mainmenu_win);
  EXPECT_EQ(app->current_window, Q_APP_STATE_MAINMENU);
  // an unknown code opens nothing
  EXPECT_EQ(q_simplemsg_send_with_name(0, "idle-menu", Q_SIMPLEMSG_CMD('x', 'x', 'x', 'x'), nullptr, 0), -1);
}

TEST_F(MainMenu, AShortcutWithoutItsApplicationSaysSo) {
  cap_->clear();
  EXPECT_EQ(q_simplemsg_send_with_name(0, "idle-menu", Q_SIMPLEMSG_CMD('h', 'o', 'm', 'e'), nullptr, 0), -1);
  pump();
  EXPECT_EQ(Zn_Wmanager::get_dialog_num(), 1);
  EXPECT_NE(console().find("[MENU] app_myphone_status_window"), std::string::npos) << console();
  EXPECT_EQ(app->current_window, Q_APP_STATE_IDLE);
}

}  // namespace
