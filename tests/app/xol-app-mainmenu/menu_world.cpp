// The main menu's world (see menu_world.h).
#include "menu_world.h"

#include <FL/Fl_Window.H>

#include <fstream>
#include <iterator>
#include <vector>

#include "common/common-conf/q_confs.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/nanox/nano_server.h"
#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "gui/gui-widget/varesco/src/zn_wmanager.h"

// These are static because the factories and the restore hook are plain function pointers that
// carry no object. SetUp sets all three back, so a test does not see the counts of the one before
// it.
int MenuWorld::built[Q_APP_MENU_APPS];
Fl_Window* MenuWorld::last_built = nullptr;
int MenuWorld::restore_entry = -1;

namespace {
// The entry number is a template argument because the void* argument is ignored; each
// instantiation thus knows its own counter and its own colour, 103 for entry 3.
template <int N>
Fl_Window* app_factory(void*) {
  ++MenuWorld::built[N];
  // With a current group still set, FLTK would add the new window to it as a child.
  Fl_Group::current(nullptr);
  auto* w = new Zn_Window_Base(0, 0, 320, 240);
  w->box(FL_FLAT_BOX);
  w->color((Fl_Color)(100 + N));
  w->end();
  MenuWorld::last_built = w;
  return w;
}
const QAppMenuFactory kFactories[Q_APP_MENU_APPS] = {app_factory<0>, app_factory<1>, app_factory<2>,
                                                    app_factory<3>, app_factory<4>, app_factory<5>,
                                                    app_factory<6>, app_factory<7>, app_factory<8>};
void restore(int entry) { MenuWorld::restore_entry = entry; }
}  // namespace

void MenuWorld::SetUp() {
  ShellWorld::SetUp();
  // A fatal assertion in the base SetUp only returns from that function, so the rest here must be
  // skipped by hand.
  if (HasFatalFailure()) return;
  cap_ = new sim::ConsoleCapture;
  std::ifstream f(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0) << "the seed's string database";
  for (int& b : built) b = 0;
  last_built = nullptr;
  restore_entry = -1;
  q_app_mainmenu_forget_apps();
  ASSERT_EQ(q_app_mainmenu_init(), 0);
  QAppScreens s{};
  s.set_confer_restore_entry = restore;
  q_app_register_screens(&s);
  // the real menu in the slot of the shell's plain one
  delete app->mainmenu_win;
  app->mainmenu_win = wm_add_app(app_mainmenu_window);
  ASSERT_NE(app->mainmenu_win, nullptr);
  q_app_change_window(app, Q_APP_STATE_IDLE);
  pump();
  requests();
}

void MenuWorld::TearDown() {
  Zn_Wmanager::remove_dialog_all(1);
  pump();
  q_app_mainmenu_forget_apps();
  q_confs_set(Q_CONFS_MENU_TYPE, 0);
  delete cap_;
  cap_ = nullptr;
  ShellWorld::TearDown();
  q_strs_power_on_reset();
}

void MenuWorld::press(int code, int state) {
  GsDeliverKeyboardEvent(0, GR_EVENT_TYPE_KEY_DOWN, (uint32_t)code, (uint32_t)state, 0);
  pump();
}

// Time moves in whole steps of 10 ms with one round of the loop after each, so timers fire in
// order. A value between steps is rounded up: 25 gives three steps, 30 ms.
void MenuWorld::run_ms(int ms) {
  for (int t = 0; t < ms; t += 10) {
    advance_ms(10);
    pump(1);
  }
}

void MenuWorld::register_all_apps() {
  for (int i = 0; i < Q_APP_MENU_APPS; ++i) q_app_mainmenu_register_app(i, kFactories[i]);
}
