// The switch's VLAN set-ups as its table holds them, the "vlan" command's
// replies and effects, and the VLAN command file read from /configs line by
// line, each refused line with its own console line.
#include <gtest/gtest.h>

#include <string>

#include "bsp/board_net_type.h"
#include "bsp/flash/sys_env.h"
#include "net_fixture.h"
#include "pform/application/net/vlan_config.h"
#include "sim/esw_vlan.h"
#include "sim/shell.h"
#include "target/esw_bridge.h"
#include "sim/sim.h"
#include "vx_fs.h"

namespace {

// Port p has bit p - 1 in a mask, while the simulated switch's tables are indexed by p itself:
// VIRT is port 3 and bit 4.
constexpr uint32_t LAN = 1, PC = 2, VIRT = 4, ALL = 7;

std::string usage() {
  return "Vlan debug commands:\n"
         "    vlan route add <pvid> <egress ports> <untag ports>\n"
         "    vlan route del <pvid>\n"
         "    vlan cfg <port> pvid <pvid>\n"
         "    vlan cfg <port> drop_untagged on|off\n"
         "    vlan cfg <port> ingress on|off\n"
         "    vlan cfg <port> priority <in_level> <out_level>\n"
         "\n<port> is one of the following: LAN, PC, or VIRT\n"
         "<ports> is either a combination of <port>'s or NONE, example: LAN|PC\n"
         "<pvid> is a value between 1 and 4094\n"
         "<in/out_level> is a value between 0 and 7\n";
}

class VlanConfig : public NetWorldTest {
 protected:
  // Each test starts from the base set-up, with all ports in VLAN 1. The capture keeps the
  // start-up text off the test's output.
  void SetUp() override {
    NetWorldTest::SetUp();
    sim::ConsoleCapture quiet;
    ASSERT_EQ(hwu_vlan_init(), 1);
  }
  // The capture opens before the command and is read after settling, so output from tasks that the
  // command wakes is included.
  std::string run(const std::string& line) {
    sim::ConsoleCapture cap;
    sim::shell_execute(line.c_str());
    sim::settle();
    return cap.text();
  }
  // Truncating matters when a path is written twice: a shorter text would otherwise keep the tail
  // of the longer one.
  void put(const std::string& path, const std::string& text) {
    int fd = vx::open(path.c_str(), vx::VX_O_CREAT | vx::VX_O_WRONLY | vx::VX_O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(vx::write(fd, text.data(), text.size()), (int)text.size());
    vx::fs_close(fd);
  }
  // Returns the console text; the count of refused lines goes to the argument, or -1 when the file
  // could not be read.
  std::string load(int* refused) {
    sim::ConsoleCapture cap;
    *refused = hwu_vlan_load_file();
    sim::settle();
    return cap.text();
  }
  // An unknown id gives a default entry, which can look like a VLAN without members; has() tells
  // the two apart. The state is fetched anew on each call, so a change made in between is seen.
  static sim::EswVlanEntry vlan(uint32_t id) {
    auto s = sim::esw_vlan_state();
    auto it = s.vlans.find(id);
    return it == s.vlans.end() ? sim::EswVlanEntry{} : it->second;
  }
  static bool has(uint32_t id) { return sim::esw_vlan_state().vlans.count(id) != 0; }
};

TEST_F(VlanConfig, InitSetsTheBase) {
  auto s = sim::esw_vlan_state();
  ASSERT_EQ(s.vlans.size(), 1u);
  EXPECT_EQ(vlan(1).members, ALL);
  EXPECT_EQ(vlan(1).untagged, ALL);
  EXPECT_TRUE(vlan(1).fwd_all_set);
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(s.pvid[p], 1u) << p;
}

// The set-up that the LAN-side and PC-side settings choose.
struct SetUpCase {
  // The arguments of hwu_vlan_apply_settings in their order. In the table an id of 1 stands for a
  // side that gets no VLAN of its own.
  uint32_t cpu_id, cpu_pri, cpu_tag, pc_id, pc_pri;
  const char* console;  // "" when the base stays
  uint32_t id_a, members_a, untagged_a;  // the set-up's VLANs (0: none)
  uint32_t id_b, members_b, untagged_b;
  uint32_t pvid_lan, pvid_pc, pvid_virt;
  // What priority level 0 of the VIRT port maps to afterwards.
  uint8_t virt_level0;
};
// In the first row VLAN 100 holds all three ports and is untagged at PC and VIRT (2 | 4 = 6), so
// only LAN carries the tag; LAN and VIRT get PVID 100, PC keeps 1, and level 0 becomes 5. In the
// fourth row both sides have a VLAN, and there the tag flag of 1 neither tags LAN nor sets the
// priority.
const SetUpCase kSetUps[] = {
    {100, 5, 1, 1, 7, "\n[VLAN] vlan_config_lan2virt_tagged called successfully ~~\n", 100, ALL, PC | VIRT, 0, 0, 0,
     100, 1, 100, 5},
    {100, 5, 0, 0, 7, "\n[VLAN] vlan_config_lan2virt_untagged called successfully ~~\n", 100, ALL, ALL, 0, 0, 0,
     100, 1, 100, 0},
    {1, 7, 0, 200, 4, "\n[VLAN] vlan_config_lan2pc_untagged exit point~~\n", 200, LAN | PC, LAN | PC, 0, 0, 0, 1,
     200, 1, 0},
    {100, 5, 1, 200, 4, "\n[VLAN] vlan_config_lan2virt_n_lan2pc_untagged exit point~~\n", 200, LAN | PC, LAN | PC,
     100, ALL, ALL, 100, 1, 100, 0},
    {4095, 5, 1, 200, 4, "", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0},  // no set-up applies
    {100, 5, 2, 1, 7, "", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0},     // a tag flag of 2
    {1, 7, 0, 1, 7, "", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0},
};

TEST_F(VlanConfig, StartUpChoosesItsSetUpBySettings) {
  for (const auto& c : kSetUps) {
    SCOPED_TRACE(std::to_string(c.cpu_id) + " " + std::to_string(c.cpu_tag) + " " + std::to_string(c.pc_id));
    // each case starts from the base
    bridgeVlanConfig(2, 100, 0, 0);
    bridgeVlanConfig(2, 200, 0, 0);
    // The first row leaves this level at 5 and the second expects 0, so it is reset by hand along
    // with the two VLANs.
    bridgePriorityMap(3, 0, 0);
    // Nothing else in the loop resets the PVIDs: the fifth row expects 1 on all ports after the
    // fourth has left 100 on two of them. It runs before the capture opens, so its text is not
    // compared with the row's.
    hwu_vlan_init();
    std::string out;
    {
      sim::ConsoleCapture cap;
      hwu_vlan_apply_settings(c.cpu_id, c.cpu_pri, c.cpu_tag, c.pc_id, c.pc_pri);
      sim::settle();
      out = cap.text();
    }
    EXPECT_EQ(out, c.console);
    auto s = sim::esw_vlan_state();
    // VLAN 1 is always there, so the fourth row makes 3. The count also catches a VLAN left over
    // from the row before.
    EXPECT_EQ(s.vlans.size(), 1u + (c.id_a ? 1 : 0) + (c.id_b ? 1 : 0));
    EXPECT_EQ(vlan(1).members, ALL);
    EXPECT_EQ(vlan(1).untagged, ALL);
    if (c.id_a) {
      EXPECT_EQ(vlan(c.id_a).members, c.members_a);
      EXPECT_EQ(vlan(c.id_a).untagged, c.untagged_a);
      EXPECT_TRUE(vlan(c.id_a).fwd_all_set);
    }
    if (c.id_b) {
      EXPECT_EQ(vlan(c.id_b).members, c.members_b);
      EXPECT_EQ(vlan(c.id_b).untagged, c.untagged_b);
    }
    EXPECT_EQ(s.pvid[1], c.pvid_lan);
    EXPECT_EQ(s.pvid[2], c.pvid_pc);
    EXPECT_EQ(s.pvid[3], c.pvid_virt);
    EXPECT_EQ(s.prio_map[3][0], c.virt_level0);
  }
}

struct CommandCase {
  const char* line;
  const char* reply;  // "U" for the usage text, "EU" for ERROR and the usage text
};
// The lines run in this order on one switch, and later replies depend on earlier lines: VLAN 10 is
// added, survives the refused second add, is deleted once and is then missing. Text that does not
// parse gets the usage, a well-formed change that is refused gets ERROR, and a PVID of 0 gets
// both.
const CommandCase kCommands[] = {
    {"vlan route add 10 LAN|PC NONE", "OK\n"},
    {"vlan route add 0 LAN NONE", "U"},
    {"vlan route add 4095 LAN NONE", "U"},
    {"vlan route add 10 LAN|WAN NONE", "U"},
    {"vlan route add 10 LAN PC", "ERROR\n"},  // an untagged port outside the members
    {"vlan route add 10 LAN", "U"},
    {"vlan route del 10", "OK\n"},
    {"vlan route del 10", "ERROR\n"},  // gone already
    {"vlan route del x", "U"},
    {"vlan cfg WAN pvid 10", "U"},
    {"vlan cfg PC pvid 10", "OK\n"},
    {"vlan cfg PC pvid 0", "EU"},
    {"vlan cfg PC pvid 10 11", "U"},
    {"vlan cfg LAN drop_untagged on", "OK\n"},
    {"vlan cfg LAN drop_untagged yes", "OK\n"},
    {"vlan cfg VIRT ingress on", "OK\n"},
    {"vlan cfg PC priority 0 6", "OK\n"},
    {"vlan cfg PC priority 0 8", "U"},
    {"vlan cfg PC priority 9 1", "U"},
    {"vlan cfg PC colour red", "U"},
    {"vlan cfg PC", "U"},
    {"vlan show", "U"},
    {"vlan", "U"},
};

TEST_F(VlanConfig, CommandRepliesAndEffects) {
  for (const auto& c : kCommands) {
    std::string want = c.reply;
    if (want == "U") want = usage();
    else if (want == "EU") want = "ERROR\n" + usage();
    EXPECT_EQ(run(c.line), want) << c.line;
  }
  // Taken once after the last command, so it shows the sum of them all.
  auto s = sim::esw_vlan_state();
  EXPECT_FALSE(has(10));
  // The PVID was accepted after VLAN 10 had been deleted, so a port may name a VLAN that the table
  // does not hold.
  EXPECT_EQ(s.pvid[2], 10u);
  EXPECT_FALSE(s.drop_untagged[1]);  // "yes" disables again, as any word but "on"
  EXPECT_TRUE(s.ingress_filter[3]);
  EXPECT_EQ(s.prio_map[2][0], 6);
}

TEST_F(VlanConfig, RouteAddWithNoUntaggedPortsTagsBoth) {
  // NONE is a valid list and gives mask 0. Both members then send VLAN 10 with its tag.
  EXPECT_EQ(run("vlan route add 10 LAN|PC NONE"), "OK\n");
  EXPECT_EQ(vlan(10).members, LAN | PC);
  EXPECT_EQ(vlan(10).untagged, 0u);
}

TEST_F(VlanConfig, PortNames) {
  int port = 0;
  // Starts at a value that no port list gives, so the 0 for NONE must have been written by the
  // call.
  uint32_t mask = 99;
  EXPECT_EQ(parse_vlan_port("VIRT", &port), 1);
  EXPECT_EQ(port, 3);
  // Port names are case-sensitive.
  EXPECT_EQ(parse_vlan_port("lan", &port), 0);
  EXPECT_EQ(parse_vlan_ports("NONE", &mask), 1);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(parse_vlan_ports("LAN|PC|VIRT", &mask), 1);
  EXPECT_EQ(mask, 7u);
  EXPECT_EQ(parse_vlan_ports("PC|VIRT", &mask), 1);
  EXPECT_EQ(mask, 6u);
  // Each piece between bars must be a port name: an empty one in the middle, at the end or as the
  // whole text refuses the list.
  EXPECT_EQ(parse_vlan_ports("LAN||PC", &mask), 0);
  EXPECT_EQ(parse_vlan_ports("LAN|PC|", &mask), 0);
  EXPECT_EQ(parse_vlan_ports("", &mask), 0);
}

TEST_F(VlanConfig, WithoutASwitchEveryChangeIsRefused) {
  sysDisableESwitchEnableCPMAC();  // the NAT type takes the switch out
  // The line parses, so the answer is ERROR without the usage text; the refusal comes from the
  // bridge call.
  EXPECT_EQ(run("vlan route add 10 LAN NONE"), "ERROR\n");
  EXPECT_EQ(run("vlan cfg LAN ingress on"), "ERROR\n");
  EXPECT_FALSE(has(10));
  EXPECT_FALSE(sim::esw_vlan_state().ingress_filter[1]);
}

TEST_F(VlanConfig, FileLinesRunOneByOneAndEachBadLineSaysSo) {
  put("/configs/vlan.cnf",
      "# the voice VLAN\n"
      "route add 10 LAN|VIRT VIRT\n"
      "route add 0 LAN NONE\n"
      "cfg VIRT pvid 10 \n"          // a trailing blank: still this line's command
      "cfg WAN pvid 10\n"
      "cfg PC pvid 5000\n"
      "cfg PC ingress on\n"
      "cfg PC priority 0 9\n"
      "cfg PC colour red\n"
      "show all\n"
      "\n"
      "route add 20 LAN|PC LAN|PC a b c d\n"  // eight words
      "route add 30 LAN|PC NONE\r\n"
      "route add 40 LAN NONE");                // no newline at the end
  sys_setenv("VLAN_CFG", "/configs/vlan.cnf");
  // Neither a count nor 0, so the 7 below has to come from the call.
  int refused = -1;
  std::string out = load(&refused);
  EXPECT_EQ(out,
            "Reading in VLAN configuration file\n"
            "Vlan configuration: parse error on line 3\n"
            "Vlan configuration: unrecognized port option on line 5\n"
            "Vlan configuration: invalid PVID on line 6\n"
            "Vlan configuration: invalid priority setting on line 8\n"
            "Vlan configuration: unrecognized option on line 9\n"
            "Vlan configuration: parse errror on line 10\n"
            "Vlan configuration: parse error on line 12\n");
  EXPECT_EQ(refused, 7);
  auto s = sim::esw_vlan_state();
  EXPECT_EQ(vlan(10).members, LAN | VIRT);
  EXPECT_EQ(vlan(10).untagged, VIRT);
  EXPECT_EQ(s.pvid[3], 10u);
  // 5000 is above 4094, so the PC port keeps the PVID of the base.
  EXPECT_EQ(s.pvid[2], 1u);
  EXPECT_TRUE(s.ingress_filter[2]);
  EXPECT_FALSE(has(20));
  EXPECT_TRUE(has(30));
  EXPECT_TRUE(has(40));
}

TEST_F(VlanConfig, FileRefusalsAreNamedForTheirLine) {
  put("/configs/vlan.cnf", "route add 10 LAN NONE\nroute del 11\ncfg PC drop_untagged on\n");
  // The "ffs:" prefix names the same place as /configs, where the file was just written.
  sys_setenv("VLAN_CFG", "ffs:/vlan.cnf");
  // All three lines are well-formed, so their messages come from the failed change: a route line
  // reports a parse error, a cfg line the port option.
  sysDisableESwitchEnableCPMAC();  // every bridge call now fails
  int refused = -1;
  EXPECT_EQ(load(&refused),
            "Reading in VLAN configuration file\n"
            "Vlan configuration: parse error on line 1\n"
            "Vlan configuration: parse error on line 2\n"
            "Vlan configuration: unrecognized port option on line 3\n");
  EXPECT_EQ(refused, 3);
}

TEST_F(VlanConfig, TheFileComesOnlyFromTheFlashFileSystem) {
  vx::mkdir("/configs/etc");
  put("/configs/etc/vlan.cnf", "route add 10 LAN NONE\n");
  // Outside the file system, climbing out of it by either prefix, a folder without a file name,
  // another device, and a file that is not there: all get the same warning.
  const char* refused_paths[] = {"/etc/passwd", "/configs/../flash.bin", "ffs:/../flash.bin", "/configs/",
                                 "tftp:host:/vlan.cnf", "/configs/missing.cnf"};
  for (const char* p : refused_paths) {
    sys_setenv("VLAN_CFG", p);
    int refused = 0;
    EXPECT_EQ(load(&refused), "Reading in VLAN configuration file\nWarning: failed to retrieve/read file\n") << p;
    // -1 sets an unread file apart from one that was read with no refused line, which gives 0.
    EXPECT_EQ(refused, -1) << p;
  }
  EXPECT_FALSE(has(10));
  // Without the key the default name applies, and that is the file written at the top of this
  // test, so VLAN 10 appears only now.
  sys_unsetenv("VLAN_CFG");
  EXPECT_STREQ(hwu_vlan_getfn(), "ffs:/etc/vlan.cnf");
  int refused = -1;
  load(&refused);
  EXPECT_EQ(refused, 0);
  EXPECT_TRUE(has(10));
}

TEST_F(VlanConfig, ReadAndFreeKeepTheDescriptorSound) {
  put("/configs/v.cnf", "route del 1\n");
  vlan_config_data d;
  sim::ConsoleCapture quiet;
  EXPECT_EQ(hwu_vlan_read_file(nullptr, &d), 0);
  ASSERT_EQ(hwu_vlan_read_file("/configs/v.cnf", &d), 1);
  // "route del 1" is 11 characters and the newline makes 12. The end lies one past the last byte,
  // as for an image from the flash area.
  EXPECT_EQ(d.size, 12u);
  EXPECT_EQ(d.kind, 3u);
  EXPECT_EQ(d.end, d.buffer + 12);
  ASSERT_EQ(hwu_vlan_read_file("/configs/v.cnf", &d), 1);  // a second read replaces the first
  hwu_vlan_free_configdata(&d);
  EXPECT_EQ(d.buffer, nullptr);
  // The first call has set the buffer to null, so a repeated free finds nothing to release.
  hwu_vlan_free_configdata(&d);
}

}  // namespace
