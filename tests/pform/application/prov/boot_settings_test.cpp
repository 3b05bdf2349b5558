// The validators of typed settings, the named accessors with the boot lines
// they rebuild, the PBX server slots and the factory reset of the boot
// environment, the record and /configs, read back after a restart.
#include "pform/application/prov/boot_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "pform/application/prov/settings_fixture.h"
#include "pform/application/prov/setting_access.h"
#include "pform/application/prov/setting_validate.h"
#include "sim/sim.h"
#include "sim/volume.h"

namespace {

// Checks typed settings on their way from text to flash. The validators run on plain strings
// without a fixture. The other tests work in a world where /configs is a host folder, write
// through the setters or directly into the boot environment, and read the keys back. The global
// server_setup_index decides which PBX slot the phone and system accessors touch, so a test sets
// it before calling them. The factory reset is judged after a restart, from what flash and the
// folder still hold.
TEST(Validators, IpValid) {
  struct { const char* text; int ok; } cases[] = {
      {"1.2.3", 0},       {"1.2.3.4.", 0},  {"1.2.3.256", 0},       {"0.0.0.0", 0},     {"255.255.255.255", 0},
      {"1.2.3.4.5", 0},   {"1..2.3.4", 0},  {"00.0.0.0", 1},        {"192.168.001.010", 1}, {"10.0.0.2", 1},
      {"1.2.3.4", 1},     {"1.2.3.a", 0},   {"1.2.3.4 ", 0},        {"", 0},            {"1.2.3.-4", 0},
  };
  for (auto& c : cases) EXPECT_EQ(ip_valid(c.text), c.ok) << c.text;
  EXPECT_EQ(ip_valid(nullptr), 0);
}

TEST(Validators, IpCheckNormalises) {
  // Leading zeros are dropped and the groups stay decimal: 010 becomes 10, not the octal 8.
  EXPECT_STREQ(ip_check("192.168.001.010"), "192.168.1.10");
  EXPECT_STREQ(ip_check("010.001.002.003"), "10.1.2.3");
}

TEST(Validators, VlanTosAndAddOnModule) {
  // The three numbers are the id from 1 to 4094, the priority from 0 to 7 and the tag. The triple
  // check does not limit the tag: "2 0 9" passes, while vlan_tag_valid refuses "2" on its own.
  struct { const char* text; int ok; } vlan[] = {
      {"1 7 0", 1}, {"0 7 0", 0}, {"4095 1 0", 0}, {"10 8 0", 0}, {"2 0 9", 1}, {"1 0", 0}, {"4094 7 1", 1}, {"", 0}};
  for (auto& c : vlan) EXPECT_EQ(vlan_valid(c.text), c.ok) << c.text;
  EXPECT_EQ(vlan_tag_valid("2"), 0);
  // An empty tag counts as valid, unlike an empty id below.
  EXPECT_EQ(vlan_tag_valid(""), 1);
  EXPECT_EQ(vlan_priority_valid("7"), 1);
  EXPECT_EQ(vlan_priority_valid("8"), 0);
  EXPECT_EQ(vlan_priority_valid("-1"), 0) << "compared without sign";
  EXPECT_EQ(vlan_id_valid("4094"), 1);
  EXPECT_EQ(vlan_id_valid("0"), 0);
  EXPECT_EQ(vlan_id_valid(""), 0);
  struct { const char* text; int ok; } tos[] = {{"255", 1}, {"256", 0}, {"-1", 0}, {"0", 1}, {"x", 0}, {"", 0}};
  for (auto& c : tos) EXPECT_EQ(tos_valid(c.text), c.ok) << c.text;
  // At least eight characters, all hexadecimal: seven are too few, ten are accepted.
  struct { const char* text; int ok; } aom[] = {{"00A1ff09", 1}, {"00A1ff0", 0}, {"00A1fg09", 0}, {"0123456789", 1}};
  for (auto& c : aom) EXPECT_EQ(aom_port_valid(c.text), c.ok) << c.text;
}

TEST(Validators, ShellParsers) {
  struct { const char* text; int ok; } ip[] = {
      {"10.0.0.2", 1}, {"999.1.1.1", 1}, {"10.0.0.", 0}, {"10.0.2", 0}, {"1.2.3.4.5", 0}, {"a.b.c.d", 0}};
  for (auto& c : ip) EXPECT_EQ(check_ip_valid(c.text), c.ok) << c.text;
  // Case does not matter. -1 marks text that is neither on nor off, so a caller must not treat the
  // result as a plain boolean.
  struct { const char* text; int value; } onoff[] = {
      {"0", 0}, {"1", 1}, {"on", 1}, {"OFF", 0}, {"oN", 1}, {"maybe", -1}, {"2", -1}, {"", -1}};
  for (auto& c : onoff) {
    // The parser gets a writable copy, since changing a string literal would be undefined
    // behaviour.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s", c.text);
    EXPECT_EQ(util_on_off_parse_value(buf), c.value) << c.text;
  }
}

class BootSettings : public SettingsWorld {
 protected:
  // The base set-up comes first because dir_ is needed to build the path. The slot index and the
  // registered network services are global and could carry over from an earlier test, so both are
  // reset.
  void SetUp() override {
    SettingsWorld::SetUp();
    configs_ = dir_ + "/configs";
    ::mkdir(configs_.c_str(), 0755);
    ASSERT_NE(sim::volume_mount_host_dir(configs_), nullptr);
    server_setup_index = 0;
    prov_register_network(nullptr);
  }
  // Undoes the set-up in reverse: the volume is unmounted before its folder is deleted, and the
  // base class goes last.
  void TearDown() override {
    sim::volume_unmount();
    std::string cmd = "rm -rf '" + configs_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
    SettingsWorld::TearDown();
  }
  // Writes beside the firmware's file calls, straight into the mounted folder. The parent folder
  // must exist, or no file appears and no error is raised.
  void host_file(const std::string& rel) {
    std::ofstream(configs_ + "/" + rel) << "x";
  }
  bool host_exists(const std::string& rel) {
    struct stat st;
    return ::stat((configs_ + "/" + rel).c_str(), &st) == 0;
  }
  std::string configs_;
};

TEST_F(BootSettings, AddressSettersNormaliseAndRebuildBothBootLines) {
  EXPECT_EQ(set_ip_addr("192.168.001.010"), 0);
  EXPECT_EQ(env("IPA"), "192.168.1.10");
  set_ip_addr("10.0.0.2");
  set_gateway("10.0.0.1");
  EXPECT_EQ(set_netmask("255.255.255.128"), 0);
  EXPECT_EQ(env("BLINE_MAC0"), "cpmac(0,0)host:file e=10.0.0.2:ffffff80 g=10.0.0.1");
  EXPECT_EQ(env("BLINE_ESWITCH"), "esw(3,0)host:file e=10.0.0.2:ffffff80 g=10.0.0.1");
  EXPECT_STREQ(show_netmask(), "255.255.255.128");
}

TEST_F(BootSettings, SlotAccessorsFollowTheSetUpIndex) {
  // Only 2, 3 and 4 add a suffix to the key; 0, 1 and the out-of-range 7 all fall back to the
  // first slot's plain key.
  struct { uint32_t index; const char* key; } cases[] = {
      {3, "PHONE_ID_3"}, {0, "PHONE_ID"}, {7, "PHONE_ID"}, {2, "PHONE_ID_2"}, {4, "PHONE_ID_4"}, {1, "PHONE_ID"}};
  for (auto& c : cases) {
    server_setup_index = c.index;
    std::string v = "ext" + std::to_string(c.index);
    EXPECT_EQ(set_phone_id(v.c_str()), 0);
    EXPECT_EQ(env(c.key), v) << c.index;
    EXPECT_STREQ(show_phone_id(), v.c_str());
  }
  server_setup_index = 2;
  set_system_ip("010.000.000.009");
  EXPECT_EQ(env("SYSTEM_IP_2"), "10.0.0.9");
  set_phone_pass("pw2");
  EXPECT_EQ(env("PHONE_PASS_2"), "pw2");
}

TEST_F(BootSettings, PlainAccessorsReadAndWriteTheirKeys) {
  struct {
    int (*set)(const char*);
    char* (*show)();
    const char* key;
  } cases[] = {
      {set_pppoe_id, show_pppoe_id, "ADSL_ID"},        {set_pppoe_pass, show_pppoe_pass, "ADSL_PASS"},
      {set_802_1x_Enable, show_802_1x_Enable, "8021X_ENABLE"}, {set_802_1x_id, show_802_1x_id, "8021X_ID"},
      {set_802_1x_pass, show_802_1x_pass, "8021X_PWD"}, {set_vlan_lan_port, show_vlan_lan_port, "VLAN_LAN_PORT"},
      {set_vlan_pc_port, show_vlan_pc_port, "VLAN_PC_PORT"}, {set_tos_value, show_tos_value, "TOS_VALUE"},
      {set_tftpsrver_ip, show_tftpsrver_ip, "IPA_SVR"}, {set_hotdesk_Enable, show_hotdesk_Enable, "HOTDESK_MODE"},
  };
  for (auto& c : cases) {
    // Removing the key first shows that a missing setting reads as null, not as an empty string.
    sys_unsetenv(c.key);
    EXPECT_EQ(c.show(), nullptr) << c.key;
    // "v1" is stored as it stands, even under TOS_VALUE, so these setters do not validate and the
    // caller has to do it beforehand.
    EXPECT_EQ(c.set("v1"), 0);
    EXPECT_EQ(env(c.key), "v1");
    EXPECT_STREQ(c.show(), "v1");
  }
}

TEST_F(BootSettings, ServerSlots) {
  // 9 is no slot and is saved as 1. A missing key reads as 0 instead, which callers must tell
  // apart from a slot.
  save_current_server_index(9);
  EXPECT_EQ(env("CURRENT_SVR"), "1");
  save_current_server_index(3);
  EXPECT_EQ(get_current_server_index(), 3);
  sys_unsetenv("CURRENT_SVR");
  EXPECT_EQ(get_current_server_index(), 0);

  struct Case {
    const char* s1; const char* s2; const char* s3; const char* s4; int from; int want;
  } cases[] = {
      {"192.168.100.10", "0.0.0.0", "10.1.1.3", "0.0.0.0", 1, 3},
      {"10.1.1.1", "0.0.0.0", "10.1.1.3", "0.0.0.0", 3, 1},
      {"192.168.100.10", "10.1.1.2", "0.0.0.0", "0.0.0.0", 4, 2},
      {"192.168.100.10", "0.0.0.0", "10.1.1.3", "0.0.0.0", 3, 3},   // only the current one: stay
      {"192.168.100.10", "0.0.0.0", "0.0.0.0", "0.0.0.0", 2, 2},    // none configured: the given slot
      {"192.168.100.10", "0.0.0.0", "0.0.0.0", "0.0.0.0", 0, 1},
      {nullptr, nullptr, nullptr, nullptr, 1, 1},                   // missing keys count as unset
  };
  for (auto& c : cases) {
    const char* v[] = {c.s1, c.s2, c.s3, c.s4};
    const char* k[] = {"SYSTEM_IP", "SYSTEM_IP_2", "SYSTEM_IP_3", "SYSTEM_IP_4"};
    for (int i = 0; i < 4; ++i) {
      if (v[i])
        sys_setenv(k[i], v[i]);
      else
        sys_unsetenv(k[i]);
    }
    EXPECT_EQ(next_server_check(c.from), c.want) << c.from << " " << (c.s3 ? c.s3 : "-");
  }
}

TEST_F(BootSettings, FactoryResetLeavesTheFactorySetAndNoPersonalFiles) {
  // The values planted here differ from the factory ones, so a key the reset missed would show.
  // HWA_0 is the input from which HWA_1 is derived.
  sys_setenv("HWA_0", "00:11:22:33:44:5a");
  sys_setenv("NETWORK_MODE", "STATIC");
  sys_setenv("PHONE_PASS_3", "secret");
  sys_setenv("CURRENT_SVR", "3");
  appConfig_get_config_record()->codec_type = 1;
  appConfigStore();
  host_file("kv-pbook.dat");
  host_file("user.ini");
  host_file("system.ini");
  host_file("qstr.bin");
  ::mkdir((configs_ + "/images").c_str(), 0755);
  ::mkdir((configs_ + "/images/user").c_str(), 0755);
  host_file("images/user/me.bmp");
  host_file("images/logo.bmp");

  EXPECT_EQ(menu_factory_reset(), 0);

  EXPECT_FALSE(host_exists("kv-pbook.dat"));
  EXPECT_FALSE(host_exists("user.ini"));
  EXPECT_FALSE(host_exists("system.ini"));
  EXPECT_FALSE(host_exists("images/user/me.bmp"));
  // Files directly under /configs and under images survive unless they are personal; the reset
  // does not clear whole folders.
  EXPECT_TRUE(host_exists("qstr.bin"));
  EXPECT_TRUE(host_exists("images/logo.bmp"));

  // what the next start finds
  restart(true);
  EnvInit();
  // The second interface's line has no gateway part, and its address is fixed rather than taken
  // from IPA.
  EXPECT_EQ(env("BLINE_MAC0"), "cpmac(0,0)host:file e=10.0.0.2:ffffff00 g=10.0.0.1");
  EXPECT_EQ(env("BLINE_MAC1"), "cpmac(1,0)host:file e=192.168.100.1:ffffff00");
  EXPECT_EQ(env("BLINE_ESWITCH"), "esw(3,0)host:file e=10.0.0.2:ffffff00 g=10.0.0.1");
  // HWA_1 is HWA_0 with its last byte raised by one, 5a to 5b.
  EXPECT_EQ(env("HWA_1"), "00:11:22:33:44:5b");
  struct { const char* key; const char* value; } keys[] = {
      {"IPA", "10.0.0.2"}, {"SUBNET_MASK", "255.255.255.0"}, {"IPA_GATEWAY", "10.0.0.1"},
      {"IPA_SVR", "192.168.100.11"}, {"NETWORK_MODE", "DHCP"}, {"SYSTEM_IP", "192.168.100.10"},
      {"PHONE_ID", "1000"}, {"PHONE_PASS", "3861"}, {"PNP_ENABLE", "TRUE"}, {"8021X_ENABLE", "FALSE"},
      {"8021X_ID", "0"}, {"8021X_PWD", "0"}, {"ADSL_ID", "unknown"}, {"ADSL_PASS", "unknown"},
      {"HOTDESK_MODE", "0"}, {"HOTDESK_ID", "0"}, {"HOTDESK_PW", "0"}, {"TRAP_IP", "192.168.100.20"},
      {"SYSTEM_IP_2", "0.0.0.0"}, {"PHONE_ID_2", "1000"}, {"PHONE_PASS_2", "3861"},
      {"SYSTEM_IP_3", "0.0.0.0"}, {"PHONE_ID_3", "1000"}, {"PHONE_PASS_3", "3861"},
      {"SYSTEM_IP_4", "0.0.0.0"}, {"PHONE_ID_4", "1000"}, {"PHONE_PASS_4", "3861"},
      {"CURRENT_SVR", "1"}, {"NET_NAT_MODE", "FALSE"}, {"VLAN_LAN_PORT", "1 7 0"}, {"VLAN_PC_PORT", "1 7 0"},
      {"TOS_VALUE", "0"}, {"SEND_LOG_ENABLE", "DISABLE"}, {"SEND_LOG_SERVER", "0.0.0.0"},
      {"SAVE_LOG_ENABLE", "ENABLE"},
  };
  for (auto& k : keys) EXPECT_EQ(env(k.key), k.value) << k.key;
  // 1 was stored before the reset, so 3 can only come from a record the reset wrote.
  EXPECT_EQ(appConfig_get_config_record()->codec_type, 3) << "the record's factory codec came back from flash";
}

TEST_F(BootSettings, FactoryResetWrapsTheLastMacByte) {
  sys_setenv("HWA_0", "00:11:22:33:44:ff");
  menu_factory_reset();
  // ff plus one gives 00 with no carry into the byte before, which stays 44.
  EXPECT_EQ(env("HWA_1"), "00:11:22:33:44:00");
  prov_network_services net = {};
  // Reports an address ending in 10. HWA_0 still ends in ff, so a result of 11 instead of 00 shows
  // which source was used.
  net.get_mac_address = [](uint8_t* out) {
    const uint8_t m[6] = {0x02, 0, 0, 0, 0, 0x10};
    std::memcpy(out, m, 6);
    return 0;
  };
  prov_register_network(&net);
  menu_factory_reset();
  EXPECT_EQ(env("HWA_1"), "02:00:00:00:00:11") << "the network set-up's reader wins once registered";
  // Unregistered while net still exists, so nothing can reach it once the test has ended.
  prov_register_network(nullptr);
}

}  // namespace
