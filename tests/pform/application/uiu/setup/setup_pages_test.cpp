// The set-up pages of the wizard, the information and the network: the
// wizard walked by keys to its restart, its pages and an information page
// matching their pictures, every refused value leaving the setting as it
// was with the page saying why, and the network pages storing one setting
// each.
#include <gtest/gtest.h>

#include "pform/application/prov/boot_settings.h"
#include "pform/application/uiu/setup_edit.h"
#include "pform/application/uiu/setup_menu.h"
#include "pform/application/uiu/setup_page.h"
#include "setup_world.h"

namespace {

constexpr uint32_t K_OK = SETUP_KEY_OK, K_END = SETUP_KEY_END, K_CLEAR = SETUP_KEY_LONG_CANCEL;

class WizardPages : public SetupWorld {};

TEST_F(WizardPages, ManualWizardWalksToTheRestartWithTheTypedValues) {
  keys({1, 1});  // System Easy Wizard, Manual IP
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");  // written when the page opens
  EXPECT_EQ(env("PNP_ENABLE"), "FALSE");
  EXPECT_STREQ(g_strEdit, "10.0.0.2");       // the stored address
  keys({K_CLEAR});
  type("127.0.0.2");
  expect_snapshot("setup_wizard_manual_ip");
  keys({K_OK, K_CLEAR});
  type("255.0.0.0");
  keys({K_OK, K_CLEAR});
  type("127.0.0.1");
  keys({K_OK});
  ASSERT_NE(setup_page_current(), nullptr);
  EXPECT_STREQ(setup_page_current()->title, "Easy Setup - Server IP");
  keys({K_CLEAR});
  type("127.0.0.1");
  expect_snapshot("setup_wizard_server");
  keys({K_OK, K_CLEAR});
  type("2001");
  keys({K_OK, K_CLEAR});
  type("4321");
  expect_snapshot("setup_wizard_password");  // one "*" per digit
  keys({K_OK});
  expect_snapshot("setup_wizard_reboot");

  EXPECT_EQ(env("IPA"), "127.0.0.2");
  EXPECT_EQ(env("SUBNET_MASK"), "255.0.0.0");
  EXPECT_EQ(env("IPA_GATEWAY"), "127.0.0.1");
  EXPECT_EQ(env("BLINE_ESWITCH"), "esw(3,0)host:file e=127.0.0.2:ff000000 g=127.0.0.1");
  EXPECT_EQ(env("SYSTEM_IP"), "127.0.0.1");
  EXPECT_EQ(env("PHONE_ID"), "2001");
  EXPECT_EQ(env("PHONE_PASS"), "4321");
  EXPECT_EQ(console().find("4321"), std::string::npos) << "the password reached the console";

  // OK restarts after a second with the wizard's reason
  ASSERT_TRUE(run_main([] { setup_operate(SETUP_KEY_OK); }, 900) == false);
  EXPECT_TRUE(calls("app_hw_reset").empty());
  advance_ms(200);
  EXPECT_EQ(calls("app_hw_reset"), std::vector<std::string>{"app_hw_reset(\"[setup_easysetup_reboot_op]Esay Wizard\")"});
}

TEST_F(WizardPages, EndOnTheServerPageKeepsWhatWasStored) {
  keys({1, 1, K_CLEAR});
  type("127.0.0.9");
  keys({K_OK, K_OK, K_OK});  // subnet and gateway as stored
  keys({K_END});
  EXPECT_EQ(g_setup_status, 0);
  EXPECT_EQ(g_pCurrentMenu, &Menu_EasySetup);
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  EXPECT_EQ(env("IPA"), "127.0.0.9");
  EXPECT_EQ(env("SUBNET_MASK"), "255.255.255.0");
}

TEST_F(WizardPages, DhcpAndPnpWriteTheirModesOnEntry) {
  sys_setenv("NETWORK_MODE", "STATIC");
  keys({1, 2});
  EXPECT_EQ(env("NETWORK_MODE"), "DHCP");
  EXPECT_EQ(env("PNP_ENABLE"), "FALSE");
  keys({K_OK});
  EXPECT_STREQ(setup_page_current()->title, "Easy Setup - Server IP");
  keys({K_END, 4});  // Plug and Play
  EXPECT_EQ(env("PNP_ENABLE"), "TRUE");
  ASSERT_TRUE(run_main([] { setup_operate(SETUP_KEY_OK); }, 2000) == false);
  EXPECT_EQ(calls("app_hw_reset"),
            std::vector<std::string>{"app_hw_reset(\"[setup_easysetup_reboot_op]Esay Wizard(pnp)\")"});
}

// A refused value: the page opens again with the stored value and says why.
struct Refusal {
  std::initializer_list<uint32_t> path;  // from Menu_Main to the page
  const char* key;
  const char* stored;
  const char* typed;  // digits, "." as "*"
  const char* refusal;
};

class RefusedValues : public SetupWorld {};

TEST_F(RefusedValues, ChangeNothingAndSayWhy) {
  static const Refusal kCases[] = {
      {{1, 1}, "IPA", "10.0.0.2", "0.0.0.0", "Invalid address: not stored"},
      {{3, 1, 2}, "SUBNET_MASK", "255.255.255.0", "255.255.255.255", "Invalid address: not stored"},
      {{3, 5}, "TOS_VALUE", "0", "300", "Must be 0 ~ 255: not stored"},
      {{3, 4, 1, 2}, "VLAN_LAN_PORT", "1 7 0", "8", "Must be 0 ~ 7: not stored"},
      {{3, 4, 1, 1}, "VLAN_LAN_PORT", "1 7 0", "4095", "ID must be 1 ~ 4094: not stored"},
      {{3, 4, 2, 3}, "VLAN_PC_PORT", "1 7 0", "", nullptr},  // the PC tag page has no field
      {{3, 6, 1}, "8021X_ENABLE", "FALSE", "2", "Type 1 or 0: not stored"},
      {{1, 5, 1}, "HOTDESK_MODE", "0", "7", "Type 1 or 0: not stored"},
  };
  for (const Refusal& c : kCases) {
    SCOPED_TRACE(c.key);
    setup_reset();
    for (uint32_t k : c.path) keys({k});
    ASSERT_EQ(g_setup_status, 1);
    if (!c.refusal) {
      keys({K_OK});
      EXPECT_EQ(g_setup_status, 0);
      EXPECT_EQ(env(c.key), c.stored);
      continue;
    }
    keys({K_CLEAR});
    type(c.typed);
    keys({K_OK});
    EXPECT_EQ(g_setup_status, 1) << "the page stays";
    EXPECT_EQ(env(c.key), c.stored);
    EXPECT_STREQ(setup_page_refusal(), c.refusal);
    keys({K_END});
  }
}

TEST_F(WizardPages, ARefusedAddressShowsTheStoredValueAndTheReason) {
  keys({1, 1, K_CLEAR});
  type("0.0.0.0");
  keys({K_OK});
  EXPECT_STREQ(g_strEdit, "10.0.0.2");
  expect_snapshot("setup_wizard_refused_address");
  keys({1});  // the next key: the reason stays until the page is left or refuses anew
  EXPECT_STREQ(setup_page_refusal(), "Invalid address: not stored");
}

class NetworkPages : public SetupWorld {};

TEST_F(NetworkPages, EachPageStoresItsSetting) {
  keys({3, 1, 1, K_CLEAR});  // Network Setup, Manual IP, IP
  type("010.001.002.003");
  keys({K_OK});
  EXPECT_EQ(g_setup_status, 0);
  EXPECT_EQ(env("IPA"), "10.1.2.3");  // normalised
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");

  setup_reset();
  keys({3, 2, K_END});  // DHCP, left at once: the mode stays written
  EXPECT_EQ(env("NETWORK_MODE"), "DHCP");

  setup_reset();
  sys_setenv("VLAN_LAN_PORT", "1 7 0");
  keys({3, 4, 1, 1, K_CLEAR, 1, 0, 0});
  expect_snapshot("setup_net_vlan_lan_id");
  keys({K_OK});
  EXPECT_EQ(env("VLAN_LAN_PORT"), "100 7 0");

  setup_reset();
  keys({3, 5, K_CLEAR, 4, 6, K_OK});
  EXPECT_EQ(env("TOS_VALUE"), "46");

  setup_reset();
  keys({3, 6, 1, K_CLEAR, 1, K_OK});
  EXPECT_EQ(env("8021X_ENABLE"), "TRUE");
  EXPECT_NE(console().find("802.1x Enabled!!\n"), std::string::npos);

  setup_reset();
  keys({3, 3, 1, K_CLEAR, 2, 2, SETUP_KEY_RIGHT, 3, K_OK});  // PPPoE ID: "A3"
  EXPECT_EQ(env("ADSL_ID"), "A3");
  EXPECT_EQ(env("NETWORK_MODE"), "PPPD");
}

TEST_F(NetworkPages, PasswordPagesShowOneStarPerCharacter) {
  sys_setenv("ADSL_PASS", "secret");
  keys({3, 3, 2});
  const SetupFieldPage* p = setup_page_current();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->masked);
  expect_snapshot("setup_net_pppoe_password");
}

TEST_F(NetworkPages, InformationPagesShowTheStoredValues) {
  sys_setenv("NETWORK_MODE", "STATIC");
  sys_setenv("IPA", "127.0.0.2");
  sys_setenv("SUBNET_MASK", "255.0.0.0");
  sys_setenv("IPA_GATEWAY", "127.0.0.1");
  keys({2, 2});
  expect_snapshot("setup_info_network");
  keys({K_OK, 5});
  EXPECT_EQ(g_setup_status, 1) << "only END leaves an information page";
  keys({K_END});
  EXPECT_EQ(g_setup_status, 0);

  sys_setenv("BOOT_VER", "105");
  sys_setenv("BOOT_DATE", "090330");
  keys({1});
  expect_snapshot("setup_info_version");
}

}  // namespace
