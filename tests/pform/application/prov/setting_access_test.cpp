// The setting accessors over the boot environment and the record store, the
// boot lines, and the sendkey command at the key-report boundary.
#include "pform/application/prov/setting_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pform/application/prov/settings_fixture.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/uiu/kpi_report.h"
#include "sim/shell.h"
#include "support/cm_double.h"
#include "support/param_names.h"

namespace {

// Gives each test a clean start: an empty call-manager double, so message counts begin at zero,
// and the sinks through which getServer reaches main_mcb and sendkey reaches the key reports. The
// sinks are global to the process, so TearDown clears them and no later test inherits them.
class Settings : public SettingsWorld {
 protected:
  void SetUp() override {
    SettingsWorld::SetUp();
    cm_double::reset();
    // the platform's control block and key reports, as its start-up registers them
    setting_register_server_sink(main_take_server);
    sendkey_register_reports(kpi_uiu_report_key_down, kpi_uiu_report_hook);
  }
  void TearDown() override {
    setting_register_server_sink(nullptr);
    sendkey_register_reports(nullptr, nullptr);
    // SettingsWorld defines no TearDown, so the call goes to its base. If SettingsWorld gains one,
    // this call would pass it by.
    FreshFlashTest::TearDown();
  }
  // Walks the FFS section's entries from offset 8 until a 16-bit value of 0xFFFF, the erased flash
  // after the last entry. Callers compare a count from before with one from after, so the result
  // is meaningful only while no compaction rewrites the section in between.
  static uint64_t record_stores() {
    // every store appends one copy of the record: count the live-or-dead copies
    const uint8_t* p = flash_ptr(flash_test::section_base("FFS"));
    uint32_t off = 8;
    uint64_t n = 0;
    while (_ffs_GetBit16Value(p + off) != 0xFFFF) {
      if (p[off + 10] == 6 && std::memcmp(p + off + 15, "gwconf", 6) == 0) ++n;
      // An entry takes 15 header bytes, then its name, whose length is at byte 10, then its data,
      // whose 24-bit length is at byte 11. A gwconf entry with 100 data bytes would advance the
      // offset by 15 + 6 + 100 = 121.
      off += 15 + p[off + 10] + _ffs_GetBit24Value(p + off + 11);
    }
    return n;
  }
  std::string console(const std::function<void()>& fn) {
    sim::ConsoleCapture cap;
    fn();
    sim::settle();
    return cap.text();
  }
};

struct ModeCase {
  int mode;
  const char* text;
};
class NetworkModes : public Settings, public ::testing::WithParamInterface<ModeCase> {};

// The mode text goes to the boot environment, yet the setter must also append exactly one copy of
// the record, which the before and after counts show. PNP_ENABLE ends as FALSE for each mode in
// the table, DHCP included.
TEST_P(NetworkModes, SetStoresTheTextAndEndsWithAStore) {
  uint64_t before = record_stores();
  EXPECT_EQ(setNetworkMode(GetParam().mode), 1);
  EXPECT_EQ(env("NETWORK_MODE"), GetParam().text);
  EXPECT_EQ(env("PNP_ENABLE"), "FALSE");
  EXPECT_EQ(record_stores(), before + 1);
}
// 7 and 0 lie outside modes 1 to 4 and must fall back to STATIC rather than store nothing.
const ModeCase kModes[] = {{1, "STATIC"}, {2, "DHCP"}, {3, "PPPD"}, {4, "PPPS"}, {7, "STATIC"}, {0, "STATIC"}};
INSTANTIATE_TEST_SUITE_P(Modes, NetworkModes, ::testing::ValuesIn(kModes),
                         case_names([](const ModeCase& c) { return "mode " + param_names::text(c.mode) + " " + c.text; }));

// Only the exact upper-case texts select modes 2 to 4. The unknown PPPoE, the lower-case dhcp and
// the empty string all read as 1, the same as STATIC.
TEST_F(Settings, GetNetworkModeReadsTheText) {
  struct { const char* stored; int mode; } cases[] = {
      {"STATIC", 1}, {"DHCP", 2}, {"PPPD", 3}, {"PPPS", 4}, {"PPPoE", 1}, {"dhcp", 1}, {"", 1}};
  // This must stay ahead of the loop, which sets the key and never removes it.
  EXPECT_EQ(getNetworkMode(), 1) << "missing";
  for (auto& c : cases) {
    sys_setenv("NETWORK_MODE", c.stored);
    EXPECT_EQ(getNetworkMode(), c.mode) << c.stored;
  }
}

// Reading has a side effect here: the first call finds no keys, returns the defaults and writes
// them to the environment. The second call shows that a stored address wins over the default.
TEST_F(Settings, NetworkInfoWritesItsDefaultsWhenMissing) {
  char a[SETTING_ADDR_LEN], g[SETTING_ADDR_LEN], m[SETTING_ADDR_LEN], d[SETTING_ADDR_LEN];
  get_network_info(a, g, m, d);
  EXPECT_STREQ(a, "10.0.0.2");
  EXPECT_STREQ(g, "10.0.0.1");
  EXPECT_STREQ(m, "255.255.255.0");
  EXPECT_STREQ(d, "0.0.0.0");
  EXPECT_EQ(env("IPA"), "10.0.0.2");
  EXPECT_EQ(env("DNS1"), "0.0.0.0");
  sys_setenv("IPA", "127.0.0.2");
  get_network_info(a, g, m, d);
  EXPECT_STREQ(a, "127.0.0.2");
}

TEST_F(Settings, SetNetworkIPWritesTheBootLines) {
  EXPECT_EQ(setNetworkIP("192.168.1.20", "192.168.1.1", "255.255.255.0", "127.0.0.53"), 1);
  EXPECT_EQ(env("BLINE_MAC0"), "cpmac(0,0)host:file e=192.168.1.20:ffffff00 g=192.168.1.1");
  EXPECT_EQ(env("BLINE_ESWITCH"), "esw(3,0)host:file e=192.168.1.20:ffffff00 g=192.168.1.1");
  EXPECT_EQ(env("DNS1"), "127.0.0.53");
  EXPECT_EQ(env("IPA_GATEWAY"), "192.168.1.1");
  // Changing the key by itself goes around the setter, so the boot lines are rebuilt by the
  // explicit call, from the stored keys. 254 is 0xfe, hence fffffe00, while address and gateway
  // stay as setNetworkIP left them.
  sys_setenv("SUBNET_MASK", "255.255.254.0");
  network_save_to_boot();
  EXPECT_EQ(env("BLINE_MAC0"), "cpmac(0,0)host:file e=192.168.1.20:fffffe00 g=192.168.1.1");
}

// Slot 1 uses the plain key names and slot 3 the same names with _3 added. Indexes 0 and 5 are out
// of range and read slot 1, whereas slot 2 is valid but unset and must give empty strings, not
// slot 1's values.
TEST_F(Settings, ServersBySlot) {
  sys_setenv("SYSTEM_IP", "127.0.0.1");
  sys_setenv("PHONE_ID", "1000");
  sys_setenv("PHONE_PASS", "p1");
  sys_setenv("SYSTEM_IP_3", "127.0.0.3");
  sys_setenv("PHONE_ID_3", "3000");
  sys_setenv("PHONE_PASS_3", "p3");
  struct { uint32_t index; const char* ip; const char* id; const char* pass; } cases[] = {
      {1, "127.0.0.1", "1000", "p1"}, {3, "127.0.0.3", "3000", "p3"}, {0, "127.0.0.1", "1000", "p1"},
      {5, "127.0.0.1", "1000", "p1"}, {2, "", "", ""}};
  for (auto& c : cases) {
    current_server_index = c.index;
    char ip[SETTING_ADDR_LEN], id[SETTING_ID_LEN], pass[SETTING_PASS_LEN];
    // One call fills the caller's buffers and also passes the values through the registered sink
    // to main_mcb, so both copies are compared.
    getServer(ip, id, pass);
    EXPECT_STREQ(ip, c.ip) << c.index;
    EXPECT_STREQ(id, c.id) << c.index;
    EXPECT_STREQ(pass, c.pass) << c.index;
    EXPECT_STREQ(main_mcb.system_ip, c.ip) << c.index;
    EXPECT_STREQ(main_mcb.phone_pass, c.pass) << c.index;
  }
  // The index is a global that outlives the test, so it is put back to slot 1.
  current_server_index = 1;
}

// The 40-character id is cut separately for the caller's buffer and for the control block's field,
// each keeping one byte for the terminator.
TEST_F(Settings, LongStoredValuesAreCutToTheBuffers) {
  sys_setenv("PHONE_ID", std::string(40, '7').c_str());
  current_server_index = 1;
  char ip[SETTING_ADDR_LEN], id[SETTING_ID_LEN], pass[SETTING_PASS_LEN];
  getServer(ip, id, pass);
  EXPECT_EQ(std::string(id), std::string(SETTING_ID_LEN - 1, '7'));
  EXPECT_EQ(std::string(main_mcb.phone_id), std::string(sizeof main_mcb.phone_id - 1, '7'));
}

TEST_F(Settings, SettersWriteTheirKeysAndStore) {
  // Three setters follow and each must append one record copy, hence before + 3 further down.
  uint64_t before = record_stores();
  EXPECT_EQ(setServer("127.0.0.1", "2001", "4321"), 1);
  EXPECT_EQ(env("SYSTEM_IP"), "127.0.0.1");
  EXPECT_EQ(env("PHONE_ID"), "2001");
  std::string out = console([] { EXPECT_EQ(setHotdeskLoginInfo("hd", "hidden-pw"), 1); });
  // rfind with position 0 matches only at the start of the text, so this checks the first line
  // printed.
  EXPECT_EQ(out.rfind("setHotdeskLoginInfo.....\n", 0), 0u) << out;
  EXPECT_EQ(out.find("hidden-pw"), std::string::npos) << "the values are not printed";
  EXPECT_EQ(env("HOTDESK_PW"), "hidden-pw");
  EXPECT_EQ(setPPPoE("user", "pw"), 1);
  EXPECT_EQ(env("ADSL_ID"), "user");
  EXPECT_EQ(record_stores(), before + 3);
  EXPECT_STREQ(get_system_ip(), "127.0.0.1");
  sys_setenv("IPA", "127.0.0.2");
  EXPECT_STREQ(get_phone_ip(), "127.0.0.2");
}

// With the key section full, a setter that could not write its keys answers
// 0: the screens show a failed store, never "stored".
TEST_F(Settings, SettersAnswerNoWhenAKeyCannotBeWritten) {
  // Filling takes two passes. Values of 200 characters use up the section until one fails, then
  // one-character values take what is left; without the second pass a short value such as DHCP
  // could still fit and its setter would succeed. The limit of 20000 keeps a set that never fails
  // from looping forever.
  const std::string filler(200, 'x');
  int rc = 0;
  for (int i = 0; i < 20000 && rc == 0; ++i) rc = sys_setenv(("FILL" + std::to_string(i)).c_str(), filler.c_str());
  ASSERT_NE(rc, 0) << "the key section did not fill";
  // and the room left by the last big key
  rc = 0;
  for (int i = 0; i < 20000 && rc == 0; ++i) rc = sys_setenv(("F" + std::to_string(i)).c_str(), "x");
  struct Case {
    const char* name;
    int (*set)();
  };
  static const Case kCases[] = {
      {"setServer", [] { return setServer("127.100.100.100", "2001120011200112", "4321943219432194"); }},
      {"setHotdeskLoginInfo", [] { return setHotdeskLoginInfo("30011", "65439"); }},
      {"setNetworkMode", [] { return setNetworkMode(2); }},
      {"setNetworkIP", [] { return setNetworkIP("127.0.0.19", "127.0.0.11", "255.0.0.0", "127.0.0.53"); }},
      {"setPPPoE", [] { return setPPPoE("user-with-a-long-name", "pw-long"); }},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.set(), 0) << c.name;
}

// Only "1" and "2" select a stored version. Any other index in the table, an empty version and a
// missing version key all answer 99.99.
TEST_F(Settings, CurrentImageVersion) {
  struct { const char* index; const char* v1; const char* v2; const char* want; } cases[] = {
      {"1", "1.20", "2.30", "1.20"}, {"2", "1.20", "2.30", "2.30"}, {"2", "1.20", "", "99.99"},
      {"3", "1.20", "2.30", "99.99"}, {"x", "1.20", "2.30", "99.99"}};
  for (auto& c : cases) {
    sys_setenv("IMAGE_INDEX", c.index);
    sys_setenv("IMAGE1_VER", c.v1);
    sys_setenv("IMAGE2_VER", c.v2);
    EXPECT_STREQ(getCurrentImageVersion(), c.want) << c.index;
  }
  sys_unsetenv("IMAGE2_VER");
  sys_setenv("IMAGE_INDEX", "2");
  EXPECT_STREQ(getCurrentImageVersion(), "99.99") << "missing version";
}

// With hook true, value is the hook state, 1 for off-hook and 0 for on-hook. Otherwise it is a key
// number that kpi_key_code turns into the message code.
struct KeyCase {
  const char* arg;
  bool hook;
  uint32_t value;
};
class SendKeys : public Settings, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SendKeys, TheArgumentSelectsTheReport) {
  const KeyCase& c = GetParam();
  SendKeyReport r{};
  ASSERT_TRUE(sendkey_lookup(c.arg, &r)) << c.arg;
  EXPECT_EQ(r.hook, c.hook) << c.arg;
  EXPECT_EQ(r.value, c.value) << c.arg;
  // through the command, the call manager receives one key-down message
  char name[] = "sendkey";
  // argv needs writable characters, so the constant argument is copied into a string first.
  std::string arg = c.arg;
  char* argv[] = {name, &arg[0], nullptr};
  sendkey_cmd(2, argv);
  auto msgs = cm_double::messages_of_type(2);
  ASSERT_EQ(msgs.size(), 1u) << c.arg;
  uint16_t code = c.hook ? (c.value ? KPI_CODE_OFF_HOOK : KPI_CODE_ON_HOOK) : kpi_key_code(c.value);
  EXPECT_EQ(msgs[0].code(), code) << c.arg;
  EXPECT_EQ(msgs[0].state(), 0) << c.arg;
}

// Arguments match as whole words: "h" is an ordinary key, number 49, while "hoff" and "hon" are
// hook reports.
const KeyCase kKeys[] = {
    {"0", false, 0},    {"5", false, 5},    {"9", false, 9},   {"*", false, 14},  {"#", false, 15},
    {"hoff", true, 1},  {"hon", true, 0},   {"sp", false, 50}, {"h", false, 49},  {"tr", false, 48},
    {"co", false, 19},  {"aom", false, 18}, {"vu", false, 16}, {"vd", false, 17}, {"wu", false, 112},
    {"wd", false, 113}, {"se", false, 25},  {"m", false, 24},  {"e", false, 27},  {"c", false, 26},
    {"o", false, 28},   {"r", false, 32},   {"l", false, 31},  {"u", false, 29},  {"d", false, 30},
};
// Test names may hold only letters, digits and underscores, so "*" and "#" have to be spelled out.
INSTANTIATE_TEST_SUITE_P(Table, SendKeys, ::testing::ValuesIn(kKeys),
                         case_names([](const KeyCase& c) { return param_names::spelled(c.arg); }));

TEST_F(Settings, SendkeyUsageAndUnknownKeys) {
  char name[] = "s";
  char* none[] = {name, nullptr};
  std::string usage = console([&] { sendkey_cmd(1, none); });
  EXPECT_EQ(usage.rfind("\n[ SENDKEY COMMAND ] \ns(sendkey)       key_value\n", 0), 0u) << usage;
  EXPECT_NE(usage.find("aom(redial)           aom \n"), std::string::npos);
  EXPECT_NE(usage.find("wheel down          wd \n"), std::string::npos);
  // "12" shows that two valid digits are not split into two keys, and "HOFF" that case matters.
  // Each bad argument prints only the short header, and the call manager receives nothing.
  for (const char* bad : {"12", "x", "HOFF", ""}) {
    std::string arg = bad;
    char* argv[] = {name, &arg[0], nullptr};
    std::string out = console([&] { sendkey_cmd(2, argv); });
    EXPECT_EQ(out, "\n[ SENDKEY COMMAND ] \nsk(sendkey)            key_value\n") << bad;
  }
  EXPECT_TRUE(cm_double::messages().empty());
}

// The second init must succeed without adding a second effect: each line typed below yields one
// message. Both the short and the long name reach the command, and key 7 is reported as 0x37, the
// ASCII digit.
TEST_F(Settings, SendkeyIsRegisteredOnceAsTwoCommands) {
  EXPECT_EQ(send_key_cmd_init(), 1);
  EXPECT_EQ(send_key_cmd_init(), 1);
  ASSERT_EQ(sim::shell_execute("s 7"), 0);
  ASSERT_EQ(sim::shell_execute("sendkey hoff"), 0);
  auto msgs = cm_double::messages_of_type(2);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].code(), 0x37);
  EXPECT_EQ(msgs[1].code(), KPI_CODE_OFF_HOOK);
}

}  // namespace
