// The main menu on the shell without the call manager: the seed's string
// database, the real menu window in the handle's main-menu slot, window
// factories of the test for the applications the entries open (each builds
// a plain window and counts), and the console's text.
#pragma once
#include <string>

#include "app/xol-app-mainmenu/xol_app_mainmenu.h"
#include "sim/sim.h"
#include "../xol-app-main/shell_world.h"

class MenuWorld : public ShellWorld {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A key press as the key driver delivers it, then the loop's rounds.
  void press(int code, int state = 0);
  // Moves the simulated clock in steps of the toolkit's loop.
  void run_ms(int ms);
  // Registers the test's factory for every application (QAppMenuApp).
  void register_all_apps();
  MainMenu_Window* menu() const { return q_app_mainmenu_window(); }
  std::string console() const { return cap_ ? cap_->text() : ""; }
  sim::ConsoleCapture* cap_ = nullptr;

 public:
  // Windows each application's factory built, and the last one.
  static int built[Q_APP_MENU_APPS];
  static Fl_Window* last_built;
  static int restore_entry;   // the conference's restore entry, -1 before
};
