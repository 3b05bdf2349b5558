// The diagnostic self-test of boot mode 1: its stages in order with #, a
// picture per stage, the key and LED stage lighting the LEDs on the board's
// lines, the link stage showing the ports' states, the ring stage playing
// through the registered melody player (and saying so when there is none),
// the wheel's beep played in MAIN, and the last # rebooting.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "bsp/board_startup.h"
#include "bsp/keypad/kpad_drv.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/uiu/boot_menus.h"
#include "pform/application/uiu/diag_menu.h"
#include "pform/application/uiu/uiu_start.h"
#include "setup_world.h"
#include "sim/board.h"

namespace {

constexpr uint32_t D_SHARP = 15, D_STAR = 14, D_VOLUP = 16, D_HOLD = 49;

std::mutex g_mx;
std::vector<std::string> g_sound;
void note(const std::string& s) {
  std::lock_guard<std::mutex> lk(g_mx);
  g_sound.push_back(s);
}
std::vector<std::string> sound() {
  std::lock_guard<std::mutex> lk(g_mx);
  return g_sound;
}
const diag_melody_services kPlayer = {
    [] { return note("power up"), 0; },
    [] { return note("init"), 0; },
    [](int m) { return note("power " + std::to_string(m)), 0; },
    [](int t, int v, int c) {
      const char* name = taskName(taskIdSelf());
      note("play " + std::to_string(t) + " " + std::to_string(v) + " " + std::to_string(c) + " in " + name);
      return 0;
    },
    [] { return note("release"), 0; },
};

class DiagMenu : public SetupWorld {
 protected:
  void SetUp() override {
    SetupWorld::SetUp();
    BOOT_KEY = 1;
    g_sound.clear();
    diag_register_melody(&kPlayer);
    ASSERT_TRUE(run_main([] { menu_diag_start(); }));
  }
  void TearDown() override {
    diag_register_melody(nullptr);
    SetupWorld::TearDown();
  }
  void key(uint32_t k) {
    ASSERT_TRUE(run_main([k] {
      menu_diag_keydown(k);
      menu_diag_keyup(k, 0);
    }));
  }
  static int level(int line) { return tnetv1050_gpio_in(line); }
};

TEST_F(DiagMenu, TheStagesRunInOrderWithSharp) {
  EXPECT_EQ(MENU_STATE, 16);
  expect_snapshot("diag_start");
  key(3);  // other keys change nothing
  EXPECT_EQ(MENU_STATE, 16);
  key(D_SHARP);  // the LCD test
  EXPECT_EQ(MENU_STATE, 17);
  expect_snapshot("diag_lcd_end");
  EXPECT_EQ(sound(), (std::vector<std::string>{"power up", "init", "power 3"}));
  key(D_SHARP);
  EXPECT_EQ(MENU_STATE, 18);
  EXPECT_EQ(level(6), 0) << "all LEDs lit in both colours";
  EXPECT_EQ(level(7), 0);
  EXPECT_EQ(level(3), 0);

  g_sound.clear();
  key(D_HOLD);  // the hold key's LED darkens, then lights again
  EXPECT_EQ(level(5), 1);
  expect_snapshot("diag_key_hold");
  key(D_HOLD);
  EXPECT_EQ(level(5), 0);
  key(D_STAR);  // the ring LED: dark at the first press
  EXPECT_EQ(level(6), 1);
  EXPECT_EQ(level(7), 1);
  key(D_STAR);  // colour 1
  EXPECT_EQ(level(6), 0);
  EXPECT_EQ(level(7), 1);
  key(128);  // an unmapped position: no label, the beep all the same
  std::vector<std::string> s = sound();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.back(), "play 22 3 1 in tMainKeys");

  key(D_SHARP);  // to the ring test
  EXPECT_EQ(MENU_STATE, 19);
  EXPECT_EQ(level(5), 1) << "all LEDs dark";
  EXPECT_EQ(sound().back(), "play 0 4 0 in tMainKeys");
  key(D_STAR);
  key(D_VOLUP);
  EXPECT_EQ(ring_id, 1);
  EXPECT_EQ(volume_id, 5);
  EXPECT_EQ(sound().back(), "play 1 5 0 in tMainKeys");

  sim::eth_set_link(0, true);
  sim::eth_set_link(1, false);
  ASSERT_TRUE(run_main([] { menu_diag_keydown(D_SHARP); }));
  EXPECT_EQ(MENU_STATE, 19) << "the link screen stays while # is held";
  expect_snapshot("diag_link");
  ASSERT_TRUE(run_main([] { menu_diag_keyup(D_SHARP, 0); }));
  EXPECT_EQ(MENU_STATE, 20);
  key(D_SHARP);
  EXPECT_EQ(MENU_STATE, 21);
  run_main([] {
    menu_diag_keydown(D_SHARP);
    menu_diag_keyup(D_SHARP, 0);
  }, 100);
  EXPECT_EQ(calls("app_hw_reset"), std::vector<std::string>{"app_hw_reset(\"[menu_diag_keyup]Self Test Finished\")"});
}

TEST_F(DiagMenu, TheRingTestWrapsAndClampsAndRestartsAtTheRelease) {
  menu_set_state(19);
  for (int i = 0; i < 25; ++i) key(D_STAR);
  EXPECT_EQ(ring_id, 0);
  volume_id = 6;
  key(D_VOLUP);
  EXPECT_EQ(volume_id, 6);
  g_sound.clear();
  ASSERT_TRUE(run_main([] { menu_diag_keydown(D_STAR); }));
  EXPECT_TRUE(sound().empty()) << "the tone restarts at the release, not at the press";
}

TEST_F(DiagMenu, WithoutAMelodyPlayerTheRingTestSaysItIsSilent) {
  diag_register_melody(nullptr);
  menu_set_state(18);
  console();
  key(D_SHARP);
  EXPECT_NE(console().find("no melody player: tone 0 (volume 4, count 0) is silent"), std::string::npos);
}

TEST_F(DiagMenu, TheWheelsBeepIsPlayedInMain) {
  std::memset(&main_mcb, 0, sizeof main_mcb);
  main_mcb.boot_mode = 1;
  uiu_register_platform();
  ASSERT_EQ(appmain_task_create(), 1);
  boot_menus_start();
  ASSERT_TRUE(run_main([] { menu_diag_start(); }));
  menu_set_state(18);
  g_sound.clear();
  scroll_up_event();  // as the 3 ms wheel scan reports a step
  for (int i = 0; i < 50; ++i) advance_ms(10);
  std::vector<std::string> s = sound();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.back(), "play 22 3 1 in tMVX_MAIN");
}

}  // namespace
