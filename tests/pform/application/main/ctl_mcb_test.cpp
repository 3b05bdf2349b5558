// The platform control block and its start-up defaults, on a fresh flash:
// which keys get their default and in what order, what the fields take from
// the environment, and the choice of the active server.
#include <cstring>

#include "bsp/board_startup.h"
#include "bsp/flash/flash_fixture.h"
#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "sim/shell.h"
#include "support/platform_doubles.h"

namespace {

// The keys of the start-up table, in its order.
const char* const kTableKeys[] = {
    "NETWORK_MODE", "PNP_ENABLE", "ADSL_ID", "ADSL_PASS", "DNS1", "DNS2", "VLAN_ID_LAN2VIRT",
    "VLAN_TAG_LAN2VIRT", "VLAN_ID_LAN2PC", "VLAN_TAG_LAN2PC", "VLAN_LAN_PORT", "VLAN_PC_PORT", "TOS_VALUE",
    "8021X_ENABLE", "8021X_ID", "8021X_PWD", "SYSTEM_IP", "PHONE_ID", "PHONE_PASS", "TRAP_IP", "BELL_INDEX",
    "SELF_REGIST", "HOTDESK_MODE", "HOTDESK_ID", "HOTDESK_PW", "HOTDESK_LAN_CHANGE", "SYSTEM_IP_2",
    "PHONE_ID_2", "PHONE_PASS_2", "SYSTEM_IP_3", "PHONE_ID_3", "PHONE_PASS_3", "SYSTEM_IP_4", "PHONE_ID_4",
    "PHONE_PASS_4", "CURRENT_SVR",
};

// Starts each test with none of the table's keys set, so every default seen afterwards comes from
// the app_initialize_main() call under test.
class ControlBlockTest : public FreshFlashTest {
 protected:
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot();
    platform_double::reset();
    // These two are globals and outlive a test. An index of 4 left by the server test would
    // otherwise choose the fourth server in the next one.
    BOOT_KEY = 0;
    current_server_index = 1;
    // Comes after boot(), because the board start-up writes some of these keys itself.
    for (const char* k : kTableKeys) sys_unsetenv(k);
  }
  // A missing key gives "(missing)", so it can be told from a key that is set to an empty text.
  static std::string env(const char* key) {
    const char* v = sys_getenv(key);
    return v ? v : "(missing)";
  }
  // Cuts each message from its mark up to the end of its line, in console order. The mark stops
  // before the colon, so the differently worded Hotdesk message is collected too. On a last line
  // without a newline the count is huge and substr() stops at the end of the text.
  static std::vector<std::string> empty_messages(const std::string& console) {
    std::vector<std::string> v;
    const std::string mark = "[BOOTMSG] Parameter empty";
    for (size_t at = console.find(mark); at != std::string::npos; at = console.find(mark, at + 1))
      v.push_back(console.substr(at, console.find('\n', at) - at));
    return v;
  }
};

TEST_F(ControlBlockTest, AnEmptyEnvironmentGetsEveryDefaultInTableOrder) {
  // what the board start-up's minimum wrote before
  sys_setenv("SYSTEM_IP", "0.0.0.0");
  // The five keys set here already have a value, so they must get neither a message nor a new
  // default.
  sys_setenv("PHONE_ID", "0");
  sys_setenv("TRAP_IP", "0.0.0.0");
  sys_setenv("NETWORK_MODE", "STATIC");
  sys_setenv("HOTDESK_MODE", "0");
  sim::ConsoleCapture cap;
  ASSERT_EQ(app_initialize_main(), &main_mcb);
  // The expected list is the table less the five preset keys: 36 keys give 31 messages. Comparing
  // whole vectors checks the order as well as the presence, so a key added to the start-up table
  // must go to the same place in kTableKeys.
  std::vector<std::string> want;
  for (const char* k : kTableKeys) {
    std::string key = k;
    if (key == "SYSTEM_IP" || key == "PHONE_ID" || key == "TRAP_IP" || key == "NETWORK_MODE" || key == "HOTDESK_MODE")
      continue;
    want.push_back("[BOOTMSG] Parameter empty : " + key);
  }
  EXPECT_EQ(empty_messages(cap.text()), want);
  struct Value { const char* key; const char* value; };
  static const Value kValues[] = {
      {"SYSTEM_IP", "0.0.0.0"}, {"PHONE_ID", "0"}, {"TRAP_IP", "0.0.0.0"}, {"PNP_ENABLE", "FALSE"},
      {"ADSL_ID", "unknown"}, {"DNS1", "0.0.0.0"}, {"VLAN_LAN_PORT", "1 7 0"}, {"TOS_VALUE", "30"},
      {"8021X_ID", "0"}, {"PHONE_PASS", "3861"}, {"BELL_INDEX", "0"}, {"SELF_REGIST", "FALSE"},
      {"HOTDESK_PW", "0"}, {"SYSTEM_IP_4", "0.0.0.0"}, {"PHONE_ID_3", "1000"}, {"PHONE_PASS_2", "3861"},
      {"CURRENT_SVR", "1"},
  };
  for (auto& v : kValues) EXPECT_EQ(env(v.key), v.value) << v.key;
  EXPECT_STREQ(main_mcb.system_ip, "0.0.0.0");
  EXPECT_STREQ(main_mcb.phone_id, "0");
  EXPECT_EQ(main_mcb.network.network_mode, 1);
  EXPECT_EQ(main_mcb.network.tos_value, 30);
  // Both values come from the default of VLAN_LAN_PORT, "1 7 0", read as id, priority and tag.
  EXPECT_EQ(main_mcb.network.vlan_cpu_id, 1);
  EXPECT_EQ(main_mcb.network.vlan_cpu_tag, 0u);
  // The environment holds "0" for 8021X_ID by now, but the copy was taken before that default was
  // written.
  EXPECT_STREQ(main_mcb.network.dot1x_id, "") << "a missing key leaves the copy empty";
  // Servers 2 to 4 have only their defaults here. With addresses of their own, as in
  // TheActiveServerFollowsASelfRestart, the flag is 1.
  EXPECT_EQ(multi_server_support, 0u);
}

TEST_F(ControlBlockTest, HotdeskModeHasItsOwnMessage) {
  sim::ConsoleCapture cap;
  app_initialize_main();
  // This key's message has no colon and no key name, so a search for the usual form would not find
  // it.
  EXPECT_NE(cap.text().find("[BOOTMSG] Parameter empty Hotdesk off\n"), std::string::npos);
  EXPECT_EQ(env("HOTDESK_MODE"), "0");
}

TEST_F(ControlBlockTest, UnknownMeansMissingForSomeKeysOnly) {
  struct Case { const char* key; const char* after; };
  static const Case kCases[] = {
      {"SYSTEM_IP", "192.168.100.10"}, {"PHONE_ID", "1000"}, {"8021X_ID", "0"}, {"CURRENT_SVR", "1"},
      {"SYSTEM_IP_3", "0.0.0.0"}, {"ADSL_ID", "unknown"}, {"HOTDESK_ID", "unknown"}, {"DNS1", "unknown"},
  };
  for (auto& c : kCases) sys_setenv(c.key, "unknown");
  app_initialize_main();
  for (auto& c : kCases) EXPECT_EQ(env(c.key), c.after) << c.key;
  // The two copies differ in when they are taken: system_ip after the defaults are in place,
  // dot1x_id before, which is why one shows the default and the other still "unknown".
  EXPECT_STREQ(main_mcb.system_ip, "192.168.100.10") << "the active server is read after the defaults";
  EXPECT_STREQ(main_mcb.network.dot1x_id, "unknown") << "the copy is the value as it was read";
}

TEST_F(ControlBlockTest, NetworkModeAndSwitches) {
  struct Case { const char* mode; uint8_t code; const char* pnp; uint32_t pnp_on; };
  // Both keys are compared with regard to case: "dhcp" gives mode 0 instead of 2, and "true"
  // leaves plug and play off. A missing mode gives 1, the same as "STATIC", while an unrecognised
  // one gives 0.
  static const Case kCases[] = {
      {"STATIC", 1, "TRUE", 1}, {"DHCP", 2, "FALSE", 0}, {"PPPD", 3, "true", 0},
      {"PPPS", 4, "TRUE", 1},   {"dhcp", 0, "", 0},      {nullptr, 1, nullptr, 0},
  };
  for (auto& c : kCases) {
    // Without this the last row, which sets nothing, would see the "dhcp" and the empty text of
    // the row before it.
    sys_unsetenv("NETWORK_MODE");
    sys_unsetenv("PNP_ENABLE");
    if (c.mode) sys_setenv("NETWORK_MODE", c.mode);
    if (c.pnp) sys_setenv("PNP_ENABLE", c.pnp);
    app_initialize_main();
    EXPECT_EQ(app_get_network_mode(), c.code) << (c.mode ? c.mode : "missing");
    EXPECT_EQ(app_get_pnp_enable(), c.pnp_on) << (c.pnp ? c.pnp : "missing");
  }
}

TEST_F(ControlBlockTest, VlanKeysSetTheFieldsAndTheirIdKeys) {
  sys_setenv("VLAN_LAN_PORT", "100 5 1");
  // Chosen to overflow the fields: 70000 - 65536 = 4464 remains of the id and 300 - 256 = 44 of
  // the priority.
  sys_setenv("VLAN_PC_PORT", "70000 300 0");
  sim::ConsoleCapture cap;
  app_initialize_main();
  EXPECT_EQ(main_mcb.network.vlan_cpu_id, 100);
  EXPECT_EQ(main_mcb.network.vlan_cpu_pri, 5);
  EXPECT_EQ(main_mcb.network.vlan_cpu_tag, 1u);
  EXPECT_EQ(env("VLAN_ID_LAN2VIRT"), "100");
  EXPECT_EQ(env("VLAN_TAG_LAN2VIRT"), "1");
  EXPECT_NE(cap.text().find("lan vlan = 100 5 1\n"), std::string::npos);
  EXPECT_NE(cap.text().find("[VLAN of VIRT] id = 100, pri = 5, tag = 1\n"), std::string::npos);
  EXPECT_EQ(main_mcb.network.vlan_pc_id, (uint16_t)70000) << "the low 16 bits";
  EXPECT_EQ(main_mcb.network.vlan_pc_pri, (uint8_t)300) << "the low 8 bits";
  // The id key is written from the narrowed field and not from the text, so it reads "4464".
  EXPECT_EQ(env("VLAN_ID_LAN2PC"), std::to_string((uint16_t)70000));
}

TEST_F(ControlBlockTest, TheActiveServerFollowsASelfRestart) {
  struct Case { const char* self; const char* current; uint32_t index_before; const char* ip; const char* id; };
  // SELF_REGIST decides which source counts. With "TRUE" CURRENT_SVR wins over the index: the
  // third row goes from 4 back to the primary. With "FALSE" CURRENT_SVR is ignored: the same "3"
  // gives server 1 or server 4, as the index says.
  static const Case kCases[] = {
      {"TRUE", "3", 1, "127.0.0.13", "3003"},
      {"TRUE", "2", 1, "127.0.0.12", "2002"},
      {"TRUE", "1", 4, "127.0.0.11", "1001"},
      {"FALSE", "3", 1, "127.0.0.11", "1001"},   // the index the call manager set stays
      {"FALSE", "3", 4, "127.0.0.14", "4004"},
      {"TRUE", "9", 1, "127.0.0.11", "1001"},    // no such server set: the primary
  };
  sys_setenv("SYSTEM_IP", "127.0.0.11");
  sys_setenv("PHONE_ID", "1001");
  sys_setenv("PHONE_PASS", "p1");
  for (int s = 2; s <= 4; ++s) {
    sys_setenv(("SYSTEM_IP_" + std::to_string(s)).c_str(), ("127.0.0.1" + std::to_string(s)).c_str());
    sys_setenv(("PHONE_ID_" + std::to_string(s)).c_str(), (std::to_string(s) + "00" + std::to_string(s)).c_str());
    sys_setenv(("PHONE_PASS_" + std::to_string(s)).c_str(), ("p" + std::to_string(s)).c_str());
  }
  for (auto& c : kCases) {
    sys_setenv("SELF_REGIST", c.self);
    sys_setenv("CURRENT_SVR", c.current);
    // Set anew for each row, so that no row depends on the server chosen by the one before.
    current_server_index = c.index_before;
    app_initialize_main();
    EXPECT_STREQ(app_get_system_ip(), c.ip) << c.self << " " << c.current << " " << c.index_before;
    EXPECT_STREQ(app_get_phone_id(), c.id);
    EXPECT_EQ(multi_server_support, 1u);
  }
}

TEST_F(ControlBlockTest, TraceKeysCommandsAndRecordLevel) {
  // The record holds 3 while the levels below are expected to be 6, so the test would notice the
  // record's number being copied through unchanged.
  appConfig_get_config_record()->spylevel = 3;
  app_initialize_main();
  for (const char* name : {"UIU", "SM", "DSP", "DSPTONE", "RTP", "DHCPC", "DHCPS", "PROV", "UPGR", "CM", "IAP",
                           "Mirel", "LED"}) {
    int key = XspyFind(name);
    EXPECT_GE(key, 0) << name;
    EXPECT_EQ(XspyGetLevel(key), 6) << name;
  }
  // The control block and the accessor must hold the same key that a search by name finds, or a
  // level set by name would not reach the code that uses the stored key.
  EXPECT_EQ(main_mcb.spy[MCB_SPY_SM], XspyFind("SM"));
  EXPECT_EQ(get_rtpspykey(), XspyFind("RTP"));
  EXPECT_EQ(get_sys_spy_level(), 6u);
  EXPECT_EQ(main_mcb.trace_level, 6);
  auto cmds = sim::shell_commands();
  // "dl" is the upgrade's (sw_upgrade_init)
  for (const char* c : {"show", "set", "dsp", "s", "sendkey", "dl"})
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), c), cmds.end()) << c;
  EXPECT_EQ(main_mcb.last_released_key, 255u);
}

TEST_F(ControlBlockTest, AccessorsReadAndWriteTheirFields) {
  // Has to be set before app_initialize_main(), which takes it over into boot_mode.
  BOOT_KEY = 2;
  sys_setenv("IMAGE1_VER", "v1");
  sys_setenv("IMAGE2_VER", "v2");
  app_initialize_main();
  EXPECT_EQ(main_mcb.boot_mode, 2);
  EXPECT_EQ(get_bootMode(), 2u);
  struct Case { const char* index; const char* ver; };
  // Only "1" selects the first image's version; "0" falls to the second just as "2" does. The
  // index is changed without a new initialization, so the accessor must read it at each call.
  static const Case kVersions[] = {{"1", "v1"}, {"2", "v2"}, {"0", "v2"}};
  for (auto& c : kVersions) {
    sys_setenv("IMAGE_INDEX", c.index);
    EXPECT_STREQ(app_get_phone_ver(), c.ver) << c.index;
  }
  // The text has 26 characters. The length expected below is the field's size less one, which
  // leaves room for the terminating zero.
  ppp_set_localAddr("10.1.2.3.4.5.6.7.8.9.10.11");  // cut to fit
  EXPECT_EQ(std::strlen(ppp_get_localAddr()), sizeof main_mcb.ppp_local_addr - 1);
  set_srtp_algorithm(1, 0);
  EXPECT_EQ(main_mcb.srtp_remote_algo, 1);
  test_srtp_enable();
  EXPECT_EQ(main_mcb.srtp_on, 1u);
  set_speaker_status(1);
  EXPECT_EQ(get_speaker_status(), 1u);
}

}  // namespace
