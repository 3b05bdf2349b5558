// The switch's VLANs after a whole start: the base set-up, the one set-up
// the VLAN keys of the boot environment choose, reserved multicast kept on
// its link, and the "vlan" command at the console; in the NAT type nothing
// of it reaches a switch.
#include <gtest/gtest.h>

#include <string>

#include "bringup/app_create.h"
#include "support/bringup_world.h"
#include "bsp/board_startup.h"
#include "sim/esw_vlan.h"
#include "sim/shell.h"
#include "support/param_names.h"

namespace {

struct Case {
  const char* lan_key;
  const char* pc_key;
  const char* console;   // the set-up's line, "" when none runs
  uint32_t own_id;       // the VLAN the set-up adds for the telephone (0: none)
  uint32_t untagged;     // and its untagged ports
  uint32_t virt_pvid;
  uint8_t virt_level0;
};
const Case kCases[] = {
    {"100 5 1", "1 7 0", "[VLAN] vlan_config_lan2virt_tagged called successfully ~~", 100, 6, 100, 5},
    {"100 5 0", "1 7 0", "[VLAN] vlan_config_lan2virt_untagged called successfully ~~", 100, 7, 100, 0},
    {"1 7 0", "200 3 0", "[VLAN] vlan_config_lan2pc_untagged exit point~~", 0, 0, 1, 0},
    {"100 5 1", "200 3 0", "[VLAN] vlan_config_lan2virt_n_lan2pc_untagged exit point~~", 100, 7, 100, 0},
    {"4095 5 1", "200 3 0", "", 0, 0, 1, 0},
};

class BringUpVlan : public BringUpWorld, public ::testing::WithParamInterface<Case> {};

TEST_P(BringUpVlan, TheKeysChooseOneSetUp) {
  const Case& c = GetParam();
  provision_loopback();
  provision({{"VLAN_LAN_PORT", c.lan_key}, {"VLAN_PC_PORT", c.pc_key}});
  power_on(20000);
  std::string out = console();
  std::string missing;
  std::vector<std::string> steps = {"#####  hwu_vlan_init... initialize..."};
  if (*c.console) steps.push_back(c.console);
  steps.push_back("[BOOTMSG] DSP: Success to download dsp Image.");
  EXPECT_TRUE(in_order(out, steps, &missing)) << missing << "\n" << out;
  for (const char* other : {"vlan_config_lan2virt_tagged", "vlan_config_lan2virt_untagged",
                            "vlan_config_lan2pc_untagged", "vlan_config_lan2virt_n_lan2pc_untagged"}) {
    std::string line = std::string("[VLAN] ") + other + " ";
    if (!*c.console || std::string(c.console).find(line) == std::string::npos)
      EXPECT_EQ(out.find(line), std::string::npos) << other;
  }
  auto s = sim::esw_vlan_state();
  ASSERT_TRUE(s.active);
  EXPECT_EQ(s.vlans.at(1).members, 7u);
  EXPECT_EQ(s.vlans.at(1).untagged, 7u);
  if (c.own_id) {
    ASSERT_TRUE(s.vlans.count(c.own_id));
    EXPECT_EQ(s.vlans.at(c.own_id).untagged, c.untagged);
  }
  EXPECT_EQ(s.pvid[3], c.virt_pvid);
  EXPECT_EQ(s.prio_map[3][0], c.virt_level0);
  EXPECT_FALSE(s.rsvd_mcast_forwarding);
}

INSTANTIATE_TEST_SUITE_P(Keys, BringUpVlan, ::testing::ValuesIn(kCases),
                         case_names([](const Case& c) { return std::string("lan ") + c.lan_key + " pc " + c.pc_key; }));

TEST_F(BringUpWorld, TheVlanCommandWorksAtTheConsoleAfterStart) {
  provision_loopback();
  power_on(20000);
  clear_console();
  EXPECT_EQ(sim::shell_execute("vlan route add 10 LAN|PC NONE"), 0);
  sim::settle();
  EXPECT_NE(console().find("OK\n"), std::string::npos) << console();
  auto s = sim::esw_vlan_state();
  ASSERT_TRUE(s.vlans.count(10));
  EXPECT_EQ(s.vlans.at(10).members, 3u);
  EXPECT_EQ(s.vlans.at(10).untagged, 0u);
}

// The shell's vlan_cmd: in the switch type it adds a VLAN on every port with
// the CPU port's priority for level 0, and deletes it again; in the NAT type
// it leaves the switch alone and answers the type.
TEST_F(BringUpWorld, TheVlanShellCommandAddsAndDeletesAVlan) {
  provision_loopback();
  power_on(20000);
  EXPECT_EQ(sim::shell_execute("vlan_cmd 1, 300, 6"), 0);
  sim::settle();
  auto s = sim::esw_vlan_state();
  ASSERT_TRUE(s.vlans.count(300)) << console();
  EXPECT_EQ(s.vlans.at(300).members, 7u);
  EXPECT_EQ(s.vlans.at(300).untagged, 0u);
  EXPECT_EQ(s.prio_map[3][0], 6);
  EXPECT_EQ(vlan_cmd(0, 300, 0), 0);
  EXPECT_FALSE(sim::esw_vlan_state().vlans.count(300));
  DRN48XX_set_network_type(1);
  uint64_t calls = sim::esw_vlan_state().bridge_calls;
  EXPECT_EQ(vlan_cmd(1, 301, 2), 1);
  EXPECT_EQ(sim::esw_vlan_state().bridge_calls, calls);
  DRN48XX_set_network_type(0);
}

TEST_F(BringUpWorld, TheNatTypeHasNoSwitchToSetUp) {
  provision_loopback();
  provision({{"NET_NAT_MODE", "TRUE"}, {"VLAN_LAN_PORT", "100 5 1"}});
  power_on(20000);
  std::string out = console();
  EXPECT_EQ(out.find("hwu_vlan_init"), std::string::npos);
  auto s = sim::esw_vlan_state();
  EXPECT_FALSE(s.active) << "the set-up's calls are refused without a switch";
  EXPECT_TRUE(s.vlans.empty());
  EXPECT_TRUE(s.rsvd_mcast_forwarding);
}

}  // namespace
