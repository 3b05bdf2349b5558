// The Ethernet test of boot mode 3: its lists scroll and wrap, the speed
// items force the LAN PHY of the board's port model, the duration entry
// edits as a technician expects, and sending puts numbered 1,024-byte
// frames on the capture list, never on a wire.
#include <gtest/gtest.h>

#include "bsp/board_startup.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/net/phy_test.h"
#include "pform/application/uiu/eim_menu.h"
#include "setup_world.h"
#include "sim/board.h"
#include "target/eth_phy.h"

namespace {

constexpr uint32_t E_OK = 28, E_CANCEL = 26, E_UP = 29, E_DOWN = 30, E_LEFT = 31, E_LONG = 255;

class EimMenu : public SetupWorld {
 protected:
  void SetUp() override {
    SetupWorld::SetUp();
    BOOT_KEY = 3;
    DRN48XX_set_network_type(1);  // NAT
    phy_test_register();
    EIM_SEND_DURATION = 30;
    EIM_SELECTED_MODE = 5;
    board_eth_phy_set_mode(0, 5);
    ASSERT_TRUE(run_main([] { menu_eim_start(); }));
  }
  void TearDown() override {
    eim_register_phy(nullptr);
    DRN48XX_set_network_type(0);
    SetupWorld::TearDown();
  }
  void key(uint32_t k, uint64_t max_ms = 5000) {
    ASSERT_TRUE(run_main(
        [k] {
          menu_eim_keydown(k);
          menu_eim_keyup(k);
        },
        max_ms));
  }
};

TEST_F(EimMenu, TheMainListScrollsAndWraps) {
  EXPECT_EQ(MENU_STATE, 108);
  expect_snapshot("eim_main");
  key(E_DOWN);
  key(E_DOWN);
  EXPECT_TRUE(confirm_key(3, 3));
  key(E_UP);
  key(E_UP);
  EXPECT_TRUE(confirm_key(1, 3));
  EXPECT_EQ(CURSOR_UP, 1);
  key(E_UP);  // from item 1: item 3 on the first line, item 1 below it
  EXPECT_EQ(CURSOR_POSITION, 2);
  EXPECT_TRUE(confirm_key(3, 3));
}

TEST_F(EimMenu, ASpeedItemForcesThePhy) {
  key(1);
  ASSERT_EQ(MENU_STATE, 109);
  key(3);  // 10 Mbit/s full duplex
  EXPECT_EQ(MENU_STATE, 108);
  EXPECT_EQ(EIM_SELECTED_MODE, 2);
  EXPECT_EQ(board_eth_phy_mode(0), 2);
  expect_snapshot("eim_speed_selected");
}

TEST_F(EimMenu, TheDurationEntryEdits) {
  key(2);
  ASSERT_EQ(MENU_STATE, 110);
  EXPECT_STREQ(Addr_char, "30");  // starts from the duration
  key(E_LEFT);
  key(E_LEFT);
  EXPECT_EQ(MENU_STATE, 110) << "emptied, the menu stays in the entry";
  key(1);
  key(2);
  key(0);
  key(E_OK);
  EXPECT_EQ(EIM_SEND_DURATION, 120u);
  EXPECT_EQ(MENU_STATE, 108);

  key(2);
  key(1);
  key(E_OK);
  EXPECT_EQ(EIM_SEND_DURATION, 1201u);

  key(2);
  key(E_LONG);  // emptied
  key(E_OK);    // refused: the entry starts again from the duration
  EXPECT_EQ(MENU_STATE, 110);
  EXPECT_STREQ(Addr_char, "1201");
  EXPECT_EQ(EIM_SEND_DURATION, 1201u);
  for (int i = 0; i < 4; ++i) key(E_CANCEL);
  EXPECT_EQ(MENU_STATE, 110) << "a one-character entry is emptied by one CANCEL";
  key(E_CANCEL);
  EXPECT_EQ(MENU_STATE, 108) << "and the menu is left by the next";
}

TEST_F(EimMenu, SendingPutsNumberedFramesOnTheCapture) {
  sim::eth_clear_frames();
  key(2);
  key(E_LONG);
  key(2);
  key(E_OK);
  key(3);
  ASSERT_EQ(MENU_STATE, 111);
  key(E_OK, 10000);
  EXPECT_EQ(MENU_STATE, 108);
  std::vector<sim::EthFrame> frames = sim::eth_frames();
  // one frame every 2 ticks for a little more than 2 s
  EXPECT_GE(frames.size(), 500u);
  EXPECT_LE(frames.size(), 502u);
  ASSERT_FALSE(frames.empty());
  ASSERT_EQ(frames[0].bytes.size(), 1024u);
  EXPECT_EQ(frames[0].bytes[255], 255);
  EXPECT_EQ(frames[0].bytes[256], 0);
}

TEST_F(EimMenu, TheSwitchTypeChangesAndSendsNothing) {
  DRN48XX_set_network_type(0);
  sim::eth_clear_frames();
  key(1);
  key(1);
  EXPECT_EQ(board_eth_phy_mode(0), 5);
  EXPECT_NE(console().find("now network mode is SWITCH.. Not need phy test\n"), std::string::npos);
  key(3);
  key(E_OK);
  EXPECT_TRUE(sim::eth_frames().empty());
}

}  // namespace
