// The boot menus' shared state and input operations, the PBX's QoS setting
// and the shell's voice_close.
#include "pform/application/main/boot_menu_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/flash/flash_fixture.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/net_services.h"
#include "pform/application/main/platform_shell.h"
#include "pform/application/main/voice_services.h"
#include "pform/application/prov/boot_settings.h"
#include "sim/shell.h"
#include "sim/volume.h"
#include "support/platform_doubles.h"
#include "support/voice_double.h"

namespace {

// Each shared variable is first given a value that differs from its reset value, so a field that
// menu_set_state forgets to clear shows up as a failure.
TEST(BootMenuState, SetStateResetsCursorAndEntry) {
  std::strcpy(Addr_char, "12");
  std::strcpy(Dspy_char, "**");
  Addr_count = 2;
  INPUT_KEY = 3;
  key_shift_flag = 1;
  Addr_char_LEN = 7;
  CURSOR_POSITION = 4;
  CURSOR_UP = 0;
  menu_set_state(33);
  EXPECT_EQ(menu_get_state(), 33);
  EXPECT_EQ(CURSOR_POSITION, 0);
  EXPECT_EQ(CURSOR_UP, 1);
  EXPECT_STREQ(Addr_char, "");
  EXPECT_STREQ(Dspy_char, "");
  EXPECT_EQ(Addr_count, 0u);
  // INPUT_KEY resets to 255 while the counters and flags around it go to 0, so clearing the whole
  // state with zeroes would not do.
  EXPECT_EQ(INPUT_KEY, 255);
  EXPECT_EQ(key_shift_flag, 0);
  EXPECT_EQ(Addr_char_LEN, 7) << "the length bytes keep their values";
}

// The table fixes how the selected item follows from the cursor: position + 1 with CURSOR_UP at 1,
// position + 2 with it at 0, and a result above the count wraps to item 1. Position 0 with up 0
// therefore selects item 2, and position 2 with up 0 in a menu of three gives 4, which wraps to 1.
TEST(BootMenuState, ConfirmKeyFindsTheSelectedItem) {
  struct { uint8_t pos, up, item, count; int want; } cases[] = {
      {0, 1, 1, 3, 1}, {0, 0, 2, 3, 1}, {0, 0, 1, 3, 0}, {2, 0, 1, 3, 1},  // one above the count is item 1
      {2, 1, 3, 3, 1}, {5, 1, 6, 9, 1},
  };
  for (auto& c : cases) {
    CURSOR_POSITION = c.pos;
    CURSOR_UP = c.up;
    EXPECT_EQ(confirm_key(c.item, c.count), c.want) << (int)c.pos << "/" << (int)c.up << " item " << (int)c.item;
  }
  // The last accepted and first refused codes are tested as pairs: the dial pad ends at 15, the
  // number pad at 9.
  EXPECT_EQ(dialpad_key(15), 1);
  EXPECT_EQ(dialpad_key(16), 0);
  EXPECT_EQ(numberpad_key(9), 1);
  EXPECT_EQ(numberpad_key(10), 0);
}

// Registered as the protocol type callback, it makes q_cm_msg_qos_set see type 1, for which the
// setting is ignored.
int protocol_one() { return 1; }

class QosTest : public FreshFlashTest {
 protected:
  // The flash must be booted and the environment initialised before a test calls sys_setenv or
  // sys_getenv. Zeroing main_mcb afterwards means a tos_value seen later was put there by the call
  // under test.
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(false);
    EnvInit();
    std::memset(&main_mcb, 0, sizeof main_mcb);
  }
  // The protocol callback and the voice double are global and would reach later tests. The removal
  // also runs after a test that installed no double.
  void TearDown() override {
    platform_register_protocol_type(nullptr);
    voice_double::remove();
    FreshFlashTest::TearDown();
  }
};

// The same value is kept twice, as decimal text in the environment and as a number in main_mcb:
// 184 is 0xB8, or 11 * 16 + 8. Once type 1 is registered, the call with 7 must leave both copies
// as they were.
TEST_F(QosTest, OnlyAnIapPbxSetsTheTos) {
  sys_setenv("TOS_VALUE", "30");
  q_cm_msg_qos_set(184);
  EXPECT_STREQ(sys_getenv("TOS_VALUE"), "184");
  EXPECT_EQ(main_mcb.network.tos_value, 0xB8);
  platform_register_protocol_type(protocol_one);
  q_cm_msg_qos_set(7);
  EXPECT_STREQ(sys_getenv("TOS_VALUE"), "184");
  EXPECT_EQ(main_mcb.network.tos_value, 0xB8);
}

TEST_F(QosTest, VoiceCloseClosesChannelZero) {
  voice_double::install();
  EXPECT_EQ(voice_close(), 1);
  // Comparing the whole call list also fails if voice_close makes any further recorded call.
  EXPECT_EQ(platform_double::calls(), (std::vector<std::string>{"app_close_channel(0)"}));
}

}  // namespace

namespace {

// After a factory reset the telephone starts with the factory values: the
// control block built at the next start takes them from the environment.
class FactoryStart : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(true);
    EnvInit();
    platform_double::reset();
    current_server_index = 1;
    std::string configs = dir_ + "/configs";
    ::mkdir(configs.c_str(), 0755);
    // A null mount is fatal here because the tests need the volume in place before they reset the
    // telephone.
    ASSERT_NE(sim::volume_mount_host_dir(configs), nullptr);
  }
  // The volume is unmounted before its host directory is deleted. ADD_FAILURE records a failed
  // delete without returning, so the base TearDown still runs; an ASSERT would skip it.
  void TearDown() override {
    sim::volume_unmount();
    std::string cmd = "rm -rf '" + dir_ + "/configs'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
    FreshFlashTest::TearDown();
  }
};

TEST_F(FactoryStart, TheNextStartTakesTheFactoryValues) {
  // These settings are chosen to differ from the factory ones, so the values expected below cannot
  // simply be what was stored here.
  sys_setenv("NETWORK_MODE", "PPPD");
  sys_setenv("SYSTEM_IP", "127.0.0.1");
  sys_setenv("PHONE_ID", "2001");
  sys_setenv("SYSTEM_IP_3", "127.0.0.3");
  sys_setenv("SELF_REGIST", "TRUE");
  sys_setenv("CURRENT_SVR", "3");
  sys_setenv("TOS_VALUE", "184");
  ASSERT_EQ(menu_factory_reset(), 0);
  // The order matters: the restart drops the running state, EnvInit loads the environment again,
  // and only then does app_initialize_main build main_mcb from it.
  restart(true);
  EnvInit();
  ASSERT_NE(app_initialize_main(), nullptr);
  EXPECT_EQ(main_mcb.network.network_mode, 2) << "DHCP";
  EXPECT_EQ(main_mcb.network.pnp_enable, 1u);
  EXPECT_EQ(main_mcb.network.tos_value, 0);
  EXPECT_EQ(main_mcb.network.vlan_cpu_id, 1);
  EXPECT_EQ(main_mcb.network.vlan_cpu_pri, 7);
  EXPECT_STREQ(main_mcb.system_ip, "192.168.100.10");
  EXPECT_STREQ(main_mcb.phone_id, "1000");
  EXPECT_EQ(multi_server_support, 0u);
  EXPECT_EQ(appConfig_get_config_record()->codec_type, 3);
}

}  // namespace

namespace {

// HWA_1 is derived as the base hardware address plus one in the last byte. With no network
// services registered the base is HWA_0, so fe becomes ff; with them it is the address they
// report, so 41 becomes 42.
TEST_F(FactoryStart, SettingsReachTheNetworkSetUpThroughThePlatform) {
  platform_register_net(nullptr);  // the network set-up has not started
  platform_shell_init();
  sys_setenv("HWA_0", "00:11:22:33:44:fe");
  menu_factory_reset();
  EXPECT_STREQ(sys_getenv("HWA_1"), "00:11:22:33:44:ff") << "before the network set-up: HWA_0";
  platform_net_services net{};
  net.hwu_get_mac_address = [](uint8_t* out) {
    const uint8_t m[6] = {0x02, 0xAA, 0, 0, 0, 0x41};
    std::memcpy(out, m, 6);
    return 0;
  };
  net.eimLinkConfigShow = [](int) -> uint32_t { return 0x80; };
  platform_register_net(&net);
  menu_factory_reset();
  EXPECT_STREQ(sys_getenv("HWA_1"), "02:aa:00:00:00:42");
  sim::ConsoleCapture cap;
  ASSERT_EQ(sim::shell_execute("show net"), 0);
  EXPECT_NE(cap.text().find("Netwrok Status             :  CONNECTED\n"), std::string::npos) << cap.text();
  // The shell prints the reported address itself, without the plus one, and with dashes where the
  // environment uses colons.
  EXPECT_NE(cap.text().find("show net    mac            :  02-aa-00-00-00-41\n"), std::string::npos);
  // net is a local of this test, so its registration is withdrawn before it goes out of scope.
  platform_register_net(nullptr);
  prov_register_network(nullptr);
}

}  // namespace
