// The text-panel configuration menu and its easy wizard driven as at the
// console (a press and a release per key): the lists move and open as the
// tree says, every entry starts from the stored value and refuses what the
// checks refuse with its own text, the multi-tap entry cycles through its
// key's characters, the wizard walks to its reboot with the typed values,
// and a successful upgrade reboots.
#include <gtest/gtest.h>

#include <cstring>

#include "pform/application/main/boot_menu_state.h"
#include "pform/application/uiu/text_menus.h"
#include "setup_world.h"

namespace {

constexpr uint8_t T_OK = 28, T_CANCEL = 26, T_END = 27, T_DOWN = 30, T_STAR = 14, T_LONG = 255;

class TextMenus : public SetupWorld {
 protected:
  void SetUp() override {
    SetupWorld::SetUp();
    menu_set_state(32);
  }
  void config(std::initializer_list<uint8_t> ks) {
    for (uint8_t k : ks)
      ASSERT_TRUE(run_main([k] {
        menu_config_keydown(k);
        menu_config_keyup(k);
      }));
  }
  void easy(std::initializer_list<uint8_t> ks) {
    for (uint8_t k : ks)
      ASSERT_TRUE(run_main([k] {
        menu_easy_keydown(k);
        menu_easy_keyup(k);
      }));
  }
  void easy_type(const char* t) {
    for (; *t; ++t) easy({*t == '.' ? T_STAR : (uint8_t)(*t - '0')});
  }
};

TEST_F(TextMenus, TheTreeOpensAndReturns) {
  config({2});  // SYSTEM INFORMATION
  EXPECT_EQ(MENU_STATE, 33);
  config({T_DOWN, T_DOWN, T_OK});  // the third item: LOAD OPTION
  EXPECT_EQ(MENU_STATE, 44);
  config({T_END});
  EXPECT_EQ(MENU_STATE, 33);
  EXPECT_TRUE(confirm_key(3, 4)) << "back with the item that led there selected";
  config({T_CANCEL});
  EXPECT_EQ(MENU_STATE, 32);
  EXPECT_TRUE(confirm_key(2, 7));
  EXPECT_NE(console().find("menu_config_keydown, MENU_STATE = 32\n"), std::string::npos);
}

TEST_F(TextMenus, ARefusedTosValueKeepsTheStoredOne) {
  sys_setenv("TOS_VALUE", "46");
  config({3, 1, 6});  // NETWORK SETUP, NETWORK MODE SETUP, TOS
  EXPECT_EQ(MENU_STATE, 67);
  EXPECT_STREQ(Addr_char, "46");
  config({T_LONG, 3, 0, 0});
  ASSERT_TRUE(run_main([] { menu_config_keydown(T_OK); }));
  expect_snapshot("text_menu_tos_refused");
  ASSERT_TRUE(run_main([] { menu_config_keyup(T_OK); }));
  EXPECT_EQ(env("TOS_VALUE"), "46");
  EXPECT_EQ(MENU_STATE, 67);
  EXPECT_STREQ(Addr_char, "46");  // the entry starts again from the stored value
  config({T_LONG, 1, 8, 4, T_OK});
  EXPECT_EQ(env("TOS_VALUE"), "184");
  EXPECT_EQ(MENU_STATE, 49);
  EXPECT_TRUE(confirm_key(6, 6));
}

TEST_F(TextMenus, MultiTapCyclesThroughItsKeysCharacters) {
  sys_setenv("NETWORK_MODE", "PPPD");
  config({3, 2});  // PPPoE ID SETUP
  ASSERT_EQ(MENU_STATE, 53);
  config({T_LONG});
  for (int i = 0; i < 12; ++i) config({0});
  EXPECT_STREQ(Dspy_char, "~");
  config({0});
  EXPECT_STREQ(Dspy_char, "0");  // the 13th press: back to the start
  config({2, 2, 3, 32, 32, 7});   // "0" committed by 2; "A"; 3 commits; RIGHT commits "3", RIGHT a blank
  EXPECT_STREQ(Dspy_char, "0A3 7");
  config({T_OK});
  EXPECT_EQ(env("ADSL_ID"), "0A3 7");
  EXPECT_EQ(MENU_STATE, 48);
}

TEST_F(TextMenus, VersionScreensShowTheStoredVersions) {
  sys_setenv("BOOT_VER", "102");
  sys_setenv("BOOT_DATE", "090330");
  config({2, 1, 1});
  EXPECT_EQ(MENU_STATE, 35);
  expect_snapshot("text_menu_boot_version");
}

TEST_F(TextMenus, TheEasyWizardWalksToItsReboot) {
  config({1});
  ASSERT_EQ(MENU_STATE, 96);
  easy({T_OK});
  ASSERT_EQ(MENU_STATE, 97);
  easy({1});  // MANUAL IP
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  ASSERT_EQ(MENU_STATE, 98);
  easy({T_LONG});
  easy_type("127.0.0.2");
  easy({T_OK, T_OK, T_OK});  // the stored netmask and gateway
  ASSERT_EQ(MENU_STATE, 104);
  easy({T_LONG});
  easy_type("0.0.0.0");
  easy({T_OK});
  EXPECT_EQ(MENU_STATE, 104) << "an unusable address is refused";
  easy({T_LONG});
  easy_type("127.0.0.1");
  easy({T_OK, T_LONG});
  easy_type("2001");
  easy({T_OK, T_LONG});
  easy_type("9876");
  easy({T_OK});
  ASSERT_EQ(MENU_STATE, 107);
  EXPECT_EQ(env("IPA"), "127.0.0.2");
  EXPECT_EQ(env("SYSTEM_IP"), "127.0.0.1");
  EXPECT_EQ(env("PHONE_ID"), "2001");
  EXPECT_EQ(env("PHONE_PASS"), "9876");
  EXPECT_EQ(console().find("9876"), std::string::npos);
  run_main([] {
    menu_easy_keydown(T_OK);
    menu_easy_keyup(T_OK);
  }, 100);
  EXPECT_EQ(calls("app_hw_reset"), std::vector<std::string>{"app_hw_reset(\"[menu_easy_keyup]menu_easy_keyup\")"});
}

TEST_F(TextMenus, RebootAndFactoryReset) {
  sys_setenv("NETWORK_MODE", "STATIC");
  config({6, T_OK});
  EXPECT_EQ(env("NETWORK_MODE"), "DHCP");
  EXPECT_EQ(MENU_STATE, 32);
  EXPECT_TRUE(calls("app_hw_reset").empty());
  config({7});
  EXPECT_EQ(MENU_STATE, 66);
  run_main([] {
    menu_config_keydown(1);
    menu_config_keyup(1);
  }, 100);
  EXPECT_EQ(calls("app_hw_reset"),
            std::vector<std::string>{"app_hw_reset(\"[menu_config_keyup]menu_config_keyup\")"});
}

}  // namespace
