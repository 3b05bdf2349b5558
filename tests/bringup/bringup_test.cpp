// The telephone's start on a fresh and on a provisioned flash: the start-up
// messages in order, the boot environment's defaults, the start-up screens,
// ROOT and what it starts; the LAN cable out at power-on; the boot modes the
// keys held at power-on choose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/bringup_world.h"
#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_display.h"
#include "bringup/app_create.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/board.h"
#include "sim/shell.h"
#include "support/lcd_snapshot.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {
std::string env(const char* key) {
  const char* v = sys_getenv(key);
  return v ? v : "(missing)";
}
// Both ERROR and 0 count as no such task, so callers can use the result directly for presence and
// for absence.
bool task_exists(const char* name) {
  TASK_ID t = taskNameToId(name);
  return t != ERROR && t != 0;
}

// Fragments of the console output of a start in static mode, in the order they must appear. They
// are matched as text, so the odd spellings have to stay exactly as the firmware prints them, and
// a fragment such as "tl_smid = " stops before the part that varies. Three tests share the list,
// two of them for a second start after a reset.
const std::vector<std::string> kNormalSequence = {
    "usrSystemInit: tl_smid = ",
    "[BOOTMSG] Attached TCP/IP interface to esw unit 3",
    "USER_APPLICATION... run",
    "[BOOTMSG] MXP environment is created.",
    "SPI_INIT()",
    "init_color_lcd()",
    "init_ffs0()",
    "[BOOTMSG] DSP: Success to convert dsp Image.",
    "[BOOTMSG] DSP: Success to download dsp Image.",
    "[BOOTMSG] UPLD: AutoUploaer Enabled and Initialized",
    "[BOOTMSG] TM: TaskMonitoring Enabled and Initialized",
    "[BOOTMSG] IPV6: Success initalized(SWTICH Mode).",
    "[BOOTMSG] Operation mode is Static ",
    "..... Running ..... (LCD) ",
    "[BOOTMSG] RTP: Task created.",
};
}  // namespace

using BringUp = BringUpWorld;

// Nothing is provisioned, so every value checked below comes from the start itself: it reports the
// missing keys and then stores defaults for them.
TEST_F(BringUp, ErasedFlashGetsTheDefaultsAndReachesRoot) {
  power_on(1500);  // inside the two seconds of the key LEDs
  expect_lcd_snapshot("bringup_loading");
  // Another 20 seconds in steps of 100 ms, on top of the 1.5 seconds before the first snapshot.
  for (int i = 0; i < 200; ++i) advance_ms(100);
  std::string out = console(), missing;
  EXPECT_TRUE(in_order(out, kNormalSequence, &missing)) << "missing or out of order: " << missing << "\n" << out;
  for (const char* k : {"SYSTEM_IP", "PHONE_ID", "NETWORK_MODE", "ADSL_ID", "TRAP_IP"})
    EXPECT_NE(out.find(std::string("[BOOTMSG] No Parameter : ") + k), std::string::npos) << k;
  EXPECT_EQ(env("SYSTEM_IP"), "0.0.0.0");
  EXPECT_EQ(env("PHONE_ID"), "0");
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  EXPECT_EQ(env("NET_NAT_MODE"), "FALSE");
  EXPECT_EQ(env("ADSL_ID"), "Anonymous");
  EXPECT_EQ(env("ADSL_PASS"), "unknown");
  EXPECT_EQ(env("HOTDESK_MODE"), "0");
  EXPECT_NE(env("PHONE_PASS"), "(missing)");
  // the address known: written back, ROOT ran and is gone again
  EXPECT_EQ(env("IPA"), "127.0.0.2");
  EXPECT_TRUE(app_root_created());
  // ROOT is expected to have finished by now, so its task must be gone although app_root_created()
  // is true; the tasks in the next list must outlive it.
  EXPECT_FALSE(task_exists("tMVX_ROOT"));
  for (const char* t : {"tMVX_MAIN", "tMVX_LOG", "tMVX_LED", "tMVX_TM", "tMVX_DSPR", "CM", "CM_DRN4870W",
                        "TaskErr", "LCD", "tMVX_UPLT", "tMVX_flshclr", "APP"})
    EXPECT_TRUE(task_exists(t)) << t;
  // the graphical task asked for the registration by itself
  EXPECT_NE(out.find("Q_KV_CM_REQ_REGIST"), std::string::npos) << out;
  // the phonebook's stores the PC link reads: the short keys and the groups
  for (const char* f : {"/configs/kv-pbook-ind.dat", "/configs/kv-pbook-eng-grp.dat"})
    EXPECT_EQ(q_io_com_is_file(f), 1) << f;
  expect_lcd_snapshot("bringup_running");
  EXPECT_EQ(sim::board_reset_count(), 1) << "only the power-on";
}

// With the network keys already stored, the boot line is found and no default replaces the mode.
// The same address must then show in three places: the provisioned own_ip_, the esw3 interface and
// the stored IPA.
TEST_F(BringUp, ProvisionedFlashRunsStaticAtItsLoopbackAddress) {
  provision_loopback();
  power_on(20000);
  std::string out = console();
  EXPECT_NE(out.find("[BOOTMSG] ESWITCH Bootline found"), std::string::npos) << out;
  EXPECT_EQ(out.find("[BOOTMSG] No Parameter : NETWORK_MODE"), std::string::npos);
  char addr[18] = {0};
  ASSERT_EQ(vx::ifAddrGet("esw3", addr), 0);
  EXPECT_EQ(std::string(addr), own_ip_);
  EXPECT_EQ(env("IPA"), own_ip_);
  EXPECT_EQ(env("SUBNET_MASK"), "255.0.0.0");
  EXPECT_EQ(env("IPA_GATEWAY"), "127.0.0.1");
  EXPECT_TRUE(app_root_created());
  EXPECT_TRUE(sim::timer_is_running(1)) << "the key scan runs";
}

TEST_F(BringUp, ABoardResetRunsTheWholeStartAgain) {
  provision_loopback();
  power_on(20000);
  ASSERT_TRUE(app_root_created());
  // Clearing the console first means that the sequence found below can only come from the second
  // start.
  clear_console();
  sim::board_reset(sim::kResetSoftware, "[test]reboot");
  for (int i = 0; i < 200; ++i) advance_ms(100);
  std::string missing;
  EXPECT_TRUE(in_order(console(), kNormalSequence, &missing)) << missing << "\n" << console();
  // This message would mean that the network configuration of the first start was still taken as
  // present after the reset.
  EXPECT_EQ(console().find("[BOOTMSG] Network configuration already created."), std::string::npos);
  EXPECT_TRUE(app_root_created());
}

TEST_F(BringUp, TheUpgradesRestartAndLogLinesGoThroughThePlatform) {
  provision_loopback();
  power_on(20000);
  ASSERT_TRUE(app_root_created());
  // The count is taken before the task is spawned, so a reset that happens quickly is still seen
  // as a new one by board_wait_reset.
  int before = sim::board_reset_count();
  clear_console();
  // The calls run in a task of their own, as upgrade_restart resets the board while the test has
  // to carry on and wait for that reset.
  spawn_fn("tUpgTest", [] {
    upgrade_log_event("[UPG] TEST LINE");
    upgrade_dhcp_release();
    upgrade_restart("[upgrade_by_tftp]Upgrade");
  });
  ASSERT_TRUE(sim::board_wait_reset(before, 10000)) << console();
  EXPECT_EQ(sim::board_last_reset().mode, sim::kResetSoftware) << "the software reboot";
  EXPECT_EQ(console().find("No reboot service"), std::string::npos) << console();
  EXPECT_EQ(console().find("No DHCP client"), std::string::npos) << "a static telephone has no lease to give back";
  for (int i = 0; i < 200; ++i) advance_ms(100);
  EXPECT_TRUE(app_root_created()) << "the telephone starts again";
  std::string missing;
  EXPECT_TRUE(in_order(console(), kNormalSequence, &missing)) << missing;
  // the upgrade's line and the restart's reason are in the error log, kept across the restart
  clear_console();
  EXPECT_EQ(sim::shell_execute("view_log_msg"), 0);
  EXPECT_NE(console().find("[UPG] TEST LINE"), std::string::npos) << console();
  EXPECT_NE(console().find("[upgrade_by_tftp]Upgrade"), std::string::npos) << console();
}

// A mode in lower case is not accepted as DHCP: "dhcp" is reported as invalid and replaced by
// STATIC, just as "maybe" is replaced by FALSE.
TEST_F(BringUp, InvalidNetworkKeysAreRepaired) {
  provision({{"NETWORK_MODE", "dhcp"}, {"NET_NAT_MODE", "maybe"}});
  power_on(5000);
  std::string out = console();
  EXPECT_NE(out.find("[BOOTMSG] Invalid Parameter : NETWORK_MODE"), std::string::npos) << out;
  EXPECT_NE(out.find("[BOOTMSG] Invalid Parameter : NET_NAT_MODE"), std::string::npos);
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  EXPECT_EQ(env("NET_NAT_MODE"), "FALSE");
}

TEST_F(BringUp, LanCableOutWaitsWithoutRebootingUntilTheLinkComesUp) {
  provision_loopback();
  // The link goes down before power-on, so the start meets the missing cable at its first look.
  sim::eth_set_link(0, false);
  power_on(5000);
  expect_lcd_snapshot("bringup_lan_disconnected");
  EXPECT_FALSE(sim::timer_is_running(1)) << "no key scan before the network configuration";
  EXPECT_FALSE(app_network_config_started());
  // ten minutes: the task monitor does not take the tasks not yet created for missing
  for (int i = 0; i < 600; ++i) advance_ms(1000);
  EXPECT_EQ(sim::board_reset_count(), 1) << console();
  EXPECT_EQ(console().find("[TSK] Suspend"), std::string::npos);
  EXPECT_FALSE(app_root_created());
  sim::eth_set_link(0, true);
  // 20 seconds are given for the same start to go on from the wait to ROOT, with no new power-on.
  for (int i = 0; i < 40; ++i) advance_ms(500);
  EXPECT_TRUE(app_network_config_started());
  EXPECT_TRUE(sim::timer_is_running(1)) << "the key scan starts with the network configuration";
  EXPECT_NE(console().find("[BOOTMSG] Operation mode is Static "), std::string::npos) << console();
  EXPECT_TRUE(app_root_created());
}

// One row of the table of boot modes: the key and network type go in, the expected mode and screen
// come out. Mode 0 is the normal start, and any other value is a menu in which ROOT must not be
// created.
struct BootKeyCase {
  const char* name;
  int row, column;  // the key held at power-on (none when row < 0)
  bool nat;
  int mode;
  const char* picture;  // the mode's first screen (none in normal mode)
};

class BootModes : public BringUpWorld, public ::testing::WithParamInterface<BootKeyCase> {};

TEST_P(BootModes, KeysHeldAtPowerOnChooseTheModeAndRootIsNotCreatedInAMenu) {
  const BootKeyCase& c = GetParam();
  provision_loopback();
  // The NAT type is laid over the loopback provisioning and needs a boot line for the cpmac
  // interface as well, carrying the same own address.
  if (c.nat) provision({{"NET_NAT_MODE", "TRUE"}, {"BLINE_MAC0", "cpmac(0,0)host:file e=" + own_ip_ + ":ff000000 g=127.0.0.1"}});
  // Keys are released before the case's own key is pressed, so nothing held earlier can take part
  // in the choice. The key then stays down for the whole 20 seconds of the start.
  sim::key_release_all();
  if (c.row >= 0) sim::key_press(c.row, c.column);
  power_on(20000);
  sim::key_release_all();
  EXPECT_EQ(BOOT_KEY, c.mode) << c.name;
  EXPECT_EQ(app_root_created(), c.mode == 0) << c.name << "\n" << console();
  // Only the menu modes are constrained here: the expected value is npos, so the task monitor's
  // line must be absent. In mode 0 both sides are the same search.
  EXPECT_EQ(console().find("TM: TaskMonitoring"), c.mode == 0 ? console().find("TM: TaskMonitoring") : std::string::npos);
  if (c.picture) expect_lcd_snapshot(c.picture);
  // the lines the check drove as GPIOs serve the keypad again: the rows of
  // the digits would otherwise stay hidden from the scan
  for (int line : {8, 9, 10, 11, 12, 14, 17, 18}) EXPECT_FALSE(sim::gpio_is_gpio(line)) << c.name << ", line " << line;
  if (c.mode != 0) {
    EXPECT_FALSE(task_exists("CM")) << c.name;
    EXPECT_TRUE(app_network_config_started()) << "a menu starts the network configuration at once";
  }
}

// The last two rows hold the same key, row 4 and column 3, and differ only in the network type:
// NAT gives mode 3, switch type gives the normal start.
INSTANTIATE_TEST_SUITE_P(
    Keys, BootModes,
    ::testing::Values(BootKeyCase{"none", -1, 0, false, 0, nullptr},
                      BootKeyCase{"self-test (14-18)", 6, 3, false, 1, "diag_start"},
                      BootKeyCase{"set-up menu (11-17)", 3, 2, false, 2, "setup_menu_main"},
                      BootKeyCase{"Ethernet test in NAT type (12-18)", 4, 3, true, 3, "eim_main"},
                      BootKeyCase{"12-18 in switch type is no mode", 4, 3, false, 0, nullptr}),
    [](const ::testing::TestParamInfo<BootKeyCase>& i) {
      // Test names may hold only letters, digits and underscores, so every other character becomes
      // an underscore: "self-test (14-18)" turns into self_test__14_18_. Names must still differ
      // after this, or the suite cannot register them. The cast to unsigned char is needed because
      // isalnum is undefined for negative values.
      std::string n = i.param.name;
      std::string out;
      for (char ch : n) out += std::isalnum((unsigned char)ch) ? ch : '_';
      return out;
    });
