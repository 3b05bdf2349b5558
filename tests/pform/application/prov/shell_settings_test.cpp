// The shell's show and set commands of the four groups, typed on the
// console: each key's effect in the boot environment or the record and its
// survival across a restart, the lines of each show with every password
// masked, a table of refused values that change nothing, and Fread's upload
// of the flash image to a real FTP server on loopback.
#include "pform/application/prov/shell_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pform/application/prov/settings_fixture.h"
#include "mxp.h"
#include "pform/application/prov/boot_settings.h"
#include "pform/application/prov/setting_access.h"
#include "sim/shell.h"
#include "sim/sim.h"
#include "vx_ftp.h"
#include "support/ftp_server.h"

namespace {

// Lends the shell pointers to its own log switches and volumes, so a set command writes straight
// into the fixture. TearDown takes the pointers back before these members are destroyed.
class ShellSettings : public SettingsWorld {
 protected:
  void SetUp() override {
    // The environment and the record must be up before any command runs, since the show and set
    // commands read and write both.
    SettingsWorld::SetUp();
    gg_add_cmd("show", show_cmd_proc, "Show Command");
    gg_add_cmd("set", set_cmd_proc, "Set  Command");
    // the platform's log switches and volumes as they are at a start
    send_flag_ = 0;
    save_flag_ = 1;
    std::memset(volumes_, 0, sizeof volumes_);
    // The null first member leaves out the trace-level callback; the test of spylevel's effect
    // registers its own.
    shell_platform_services p = {nullptr, volumes_};
    shell_register_platform(&p);
    shell_register_log_switches(&send_flag_, &save_flag_);
    // With no network services registered, show net reports NOT CONNECTED.
    prov_register_network(nullptr);
    // The server index is a global, and the key test below leaves it at 3, so each test starts
    // again from slot 1.
    current_server_index = 1;
  }
  void TearDown() override {
    shell_register_platform(nullptr);
    shell_register_log_switches(nullptr, nullptr);
    FreshFlashTest::TearDown();
  }
  int send_flag_ = 0, save_flag_ = 1;
  uint16_t volumes_[8] = {};
  // Runs one console line and returns what it printed. The shell answers 0 for a refused value
  // too, so a refusal shows only in the text and in the settings, never in the return code.
  static std::string run(const std::string& line) {
    sim::ConsoleCapture cap;
    EXPECT_EQ(sim::shell_execute(line.c_str()), 0) << line;
    sim::settle();
    return cap.text();
  }
  // Everything a key can change: the boot environment and the record.
  static std::string snapshot() {
    std::string s;
    for (const char* k : {"HWA_0", "NET_NAT_MODE", "NETWORK_MODE", "PNP_ENABLE", "IPA", "SUBNET_MASK", "IPA_GATEWAY",
                          "DNS1", "DNS2", "ADSL_ID", "ADSL_PASS", "TOS_ENABLE", "TOS_ID", "HOTDESK_MODE",
                          "SEND_LOG_ENABLE", "SEND_LOG_SERVER", "SAVE_LOG_ENABLE", "CURRENT_SVR", "SYSTEM_IP",
                          "PHONE_ID", "PHONE_PASS", "BLINE_MAC0", "IMAGE_INDEX"})
      s += std::string(k) + "=" + env(k) + ";";
    std::vector<uint8_t> img(GW_CONFIG_RECORD_SIZE);
    gw_config_encode(*appConfig_get_config_record(), img.data());
    s.append(img.begin(), img.end());
    return s;
  }
};

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

struct SetCase {
  const char* line;
  const char* key;     // boot-environment key, or null for a record field
  const char* value;
};

// The rows run in order on one telephone and build on each other, so moving one can break another.
// After the restart the same table is read again, this time from flash.
TEST_F(ShellSettings, EveryKeyTakesEffectAndSurvivesARestart) {
  // The address commands are accepted only in static mode, so this comes first, and the row that
  // switches to DHCP follows all the address rows.
  sys_setenv("NETWORK_MODE", "STATIC");
  const SetCase cases[] = {
      {"set net mac 0011223344aa", "HWA_0", "00:11:22:33:44:aa"},
      {"set net type NAT", "NET_NAT_MODE", "TRUE"},
      {"set net ip 10.1.2.3", "IPA", "10.1.2.3"},
      {"set net netmask 255.255.0.0", "SUBNET_MASK", "255.255.0.0"},
      {"set net gateway 10.1.0.1", "BLINE_MAC0", "cpmac(0,0)host:file e=10.1.2.3:ffff0000 g=10.1.0.1"},
      {"set net dns1 10.9.9.9", "DNS1", "10.9.9.9"},
      {"set net dns2 10.9.9.8", "DNS2", "10.9.9.8"},
      {"set net adsl_id isp", "ADSL_ID", "isp"},
      {"set net adsl_pass s3cret", "ADSL_PASS", "s3cret"},
      {"set net mode dhcp", "NETWORK_MODE", "DHCP"},
      {"set sys IMAGE1_VER 2.01", "IMAGE1_VER", "2.01"},
      {"set sys tos_enable on", "TOS_ENABLE", "TRUE"},
      {"set sys tos_id 46", "TOS_ID", "46"},
      {"set sys idle_mode 1", "HOTDESK_MODE", "1"},
      {"set sys send_log_enable 1", "SEND_LOG_ENABLE", "ENABLE"},
      {"set sys send_log_server 127.0.0.5", "SEND_LOG_SERVER", "127.0.0.5"},
      {"set sys save_log_enable off", "SAVE_LOG_ENABLE", "DISABLE"},
      {"set kp systemip 127.0.0.1", "SYSTEM_IP", "127.0.0.1"},
      {"set kp phone_id 2001", "PHONE_ID", "2001"},
      {"set kp phone_pass pw1", "PHONE_PASS", "pw1"},
      {"set kp system_index 3", "CURRENT_SVR", "3"},
      {"set kp systemip 127.0.0.3", "SYSTEM_IP_3", "127.0.0.3"},
      {"set kp phone_id 1234567890123456", "PHONE_ID_3", "1234567890123456"},
  };
  for (const SetCase& c : cases) {
    std::string out = run(c.line);
    EXPECT_EQ(env(c.key), c.value) << c.line;
    // The double OK marks an accepted and stored set; the refusal test relies on its absence.
    EXPECT_TRUE(has(out, "OK\nOK\n")) << c.line << ": " << out;
    EXPECT_FALSE(has(out, "s3cret") || has(out, "pw1")) << "a set never echoes a secret: " << out;
  }
  // Setting system_index changes the live index as well as the CURRENT_SVR key.
  EXPECT_EQ(current_server_index, 3u);
  // These commands land in the configuration record rather than in environment keys, so their
  // values are checked only after the restart. The 19-digit password is the longest length shown
  // to be accepted; the refusal table tries 20. Switches take 0, 1, on and off, and also the
  // upper-case OFF.
  for (const char* line : {"set net web_admin_id boss", "set net web_admin_pw 1234567890123456789",
                           "set net web_user_id u", "set net web_user_pw up", "set net ipv6 on", "set net ipsec 1",
                           "set sys spylevel 4", "set sys hs_txvol 14", "set sys hs_rxvol 1", "set sys hf_txvol 7",
                           "set sys hf_rxvol 9", "set coding type 729_ab", "set coding ptime 40", "set coding vad on",
                           "set coding cng 1", "set coding ec off", "set coding agc 0", "set coding nlp OFF"})
    EXPECT_TRUE(has(run(line), "OK\nOK\n")) << line;

  // The restart discards the values held in memory, so what is read from here on has come back
  // from flash.
  restart(true);
  EnvInit();
  for (const SetCase& c : cases) {
    // strcmp gives nonzero for different names, so this skips the rows whose key is exactly
    // SYSTEM_IP or PHONE_ID, while the _3 keys are still checked. SYSTEM_IP gets its own check
    // after the loop.
    if (std::strcmp(c.key, "SYSTEM_IP") && std::strcmp(c.key, "PHONE_ID")) {
      EXPECT_EQ(env(c.key), c.value) << c.line;
    }
  }
  EXPECT_EQ(env("SYSTEM_IP"), "127.0.0.1");
  // Names such as 729_ab are stored as numbers, here codec type 2, and every on or off word as 1
  // or 0.
  gw_config_record& r = *appConfig_get_config_record();
  EXPECT_STREQ(r.web_admin_id, "boss");
  EXPECT_STREQ(r.web_admin_pw, "1234567890123456789");
  EXPECT_STREQ(r.web_user_id, "u");
  EXPECT_STREQ(r.web_user_pw, "up");
  EXPECT_EQ(r.ipv6, 1);
  EXPECT_EQ(r.ipsec, 1);
  EXPECT_EQ(r.spylevel, 4);
  EXPECT_EQ(r.hs_txvol, 14);
  EXPECT_EQ(r.hs_rxvol, 1);
  EXPECT_EQ(r.hf_txvol, 7);
  EXPECT_EQ(r.hf_rxvol, 9);
  EXPECT_EQ(r.codec_type, 2);
  EXPECT_EQ(r.ptime, 40);
  EXPECT_EQ(r.vad, 1);
  EXPECT_EQ(r.cng, 1);
  EXPECT_EQ(r.ec, 0);
  EXPECT_EQ(r.agc, 0);
  EXPECT_EQ(r.nlp, 0);
}

struct Refusal {
  const char* line;
  const char* says;
};

TEST_F(ShellSettings, RefusedValuesChangeNothingAndSayWhy) {
  sys_setenv("NETWORK_MODE", "DHCP");
  // Codec 3 is G.711 u-law, so the ptime 25 row is judged by the general list of 10, 20, 30 and 40
  // and not by the special rule for 723.1. Storing it here makes it part of the starting state.
  appConfig_get_config_record()->codec_type = 3;
  appConfigStore();
  // Many rows sit just past a limit that the accepting test reaches: hs_txvol 15 against 14, a
  // 17-digit phone_id against 16, a 20-digit password against 19. Others break the form: a MAC
  // address of 10 digits, one ending in g, an address with its last number missing, and a command
  // with no value at all.
  const Refusal cases[] = {
      {"set net ip 10.0.0.9", " This Command must append to static lan mode\n"},
      {"set net mode STATIC", " set sys    mode           [static|dhcp|pppd|ppps]\n"},
      {"set net mac 0011223344", " set net    mac            [xxxxxxxxxxxx]    (Mac Address\n"},
      {"set net mac 00112233445g", " set net    mac            [xxxxxxxxxxxx]    (Mac Address\n"},
      {"set net type hub", " set net    type           [nat|switch]\n"},
      {"set net dns1 10.0.0.", " set net    dns1           [x.x.x.x]         (ip address for DNS)\n"},
      {"set net dns2", " set net    dns2           [x.x.x.x]         (ip address for DNS)\n"},
      {"set net web_user_pw 12345678901234567890", " set net    web_user_pw    [string]          (WEB User Password)\n"},
      {"set net ipv6 maybe", " set net    ipv6           [0|off|1|on]\t   (IPV6)\n"},
      {"set net foo 1", "Command not recognized\nuse 'set net' command\n"},
      {"set sys spylevel 7", "\n[ SYSTEM COMMAND ] \n"},
      {"set sys spylevel high", "\n[ SYSTEM COMMAND ] \n"},
      {"set sys hs_txvol 15", "\n[ SYSTEM COMMAND ] \n"},
      {"set sys hs_txvol 0", "\n[ SYSTEM COMMAND ] \n"},
      {"set sys idle_mode 2", "\n[ SYSTEM COMMAND ] \n"},
      {"set sys tos_id -3", "\n[ SYSTEM COMMAND ] \n"},
      {"set sys send_log_server 0.0.0.0", " set sys    send_log_server      [x.x.x.x]         (send log server IP)\n"},
      {"set sys vlan_id 5", "Command not recognized\nuse 'set sys' command\n\n[ SYSTEM COMMAND ] \n"},
      {"set coding type g711", " set coding type           [codec_type<711a|711u|723_1|729_ab|726>]\n"},
      {"set coding ptime 25", " set coding ptime          [10|20|30|40]\n"},
      {"set coding agc maybe", " set coding agc             [0|off|1|on]\n"},
      {"set kp system_index 5", " set kp     system_index       [1~4]         (KP system index[1~4])\n"},
      {"set kp systemip 10.0.2", " set kp     systemip       [x.x.x.x]         (KP system IP)\n"},
      {"set kp phone_id 12345678901234567", " set kp     phone_id       [string]          (KP phone user id)\n"},
      {"set kp phone_pass 123456789", " set kp     phone_pass     [string]          (KP phone user password)\n"},
      {"set kp ring_vol 8", " set kp     ring_vol       [numeric value]   (ring_volume:0~7)\n"},
      {"set kp spk_rx_vol 16", " set kp     spk_rx_vol     [numeric value]   (speaker_rx_volume:0~15)\n"},
      {"set kp tx_vol loud", " set kp     tx_vol         [numeric value]   (tx_volume:0~7)\n"},
      {"set bogus 1", "Command not recognized\nuse 'show' command\n"},
  };
  // Taken once before the loop, so every row is compared with the same starting state and a
  // setting that slips through keeps failing the later rows as well.
  std::string before = snapshot();
  for (const Refusal& c : cases) {
    std::string out = run(c.line);
    EXPECT_TRUE(has(out, c.says)) << c.line << ": " << out;
    EXPECT_FALSE(has(out, "OK\nOK\n")) << c.line;
    EXPECT_EQ(snapshot(), before) << c.line << " changed a setting";
  }
}

// With 723.1 selected, 20 ms gets its own message instead of the usual refusal. The command still
// stores the record and prints OK, but ptime stays at 30, so the double OK alone does not prove
// that the value was taken.
TEST_F(ShellSettings, PtimeOfG7231IsOnlyThirty) {
  run("set coding type 723_1");
  run("set coding ptime 30");
  std::string out = run("set coding ptime 20");
  EXPECT_TRUE(has(out, " 723.1 Codec is invalid value(20)\n")) << out;
  EXPECT_TRUE(has(out, "OK\nOK\n")) << "the record is stored all the same: " << out;
  EXPECT_EQ(appConfig_get_config_record()->ptime, 30);
}

TEST_F(ShellSettings, TraceLevelAndVolumesReachThePlatform) {
  // The callback is a lambda without captures, which can reach this variable only because it is
  // static.
  static int level = -1;
  static int send = 0, save = 1;
  static uint16_t volumes[8];
  shell_platform_services s = {[](int l) { level = l; }, volumes};
  shell_register_platform(&s);
  shell_register_log_switches(&send, &save);
  run("set sys spylevel 6");
  EXPECT_EQ(level, 6);
  run("set sys send_log_enable on");
  run("set sys save_log_enable 0");
  EXPECT_EQ(send, 1);
  EXPECT_EQ(save, 0);
  // The order is that of the volume array: the key at position i writes volumes[i], so spk_rx_vol
  // is slot 2 and ring_freq slot 3.
  const char* keys[] = {"ring_vol", "hs_rx_vol", "spk_rx_vol", "ring_freq", "side_vol", "key_vol", "tx_vol", "off_ring_vol"};
  // Each key is given its own position as value, so a write to the wrong slot would show. Slot 3
  // is a frequency and gets 400, which is far above the volume ranges and must pass unchanged.
  for (int i = 0; i < 8; ++i) run("set kp " + std::string(keys[i]) + " " + std::to_string(i == 3 ? 400 : i));
  EXPECT_EQ(volumes[2], 2);
  EXPECT_EQ(volumes[3], 400);
  EXPECT_EQ(volumes[7], 7);
  std::string out = run("show kp");
  EXPECT_TRUE(has(out, "show kp     ring_freq      :  400\n")) << out;
  EXPECT_TRUE(has(out, "show kp     off_ring_vol   :  7\n")) << out;
  shell_register_platform(nullptr);
}

// Showing the settings also repairs them: keys that are missing or hold an unknown mode are
// printed with a default, and that default is written back to the environment.
TEST_F(ShellSettings, ShowNetPrintsItsLinesAndRepairsMissingKeys) {
  for (const char* k : {"IPA", "SUBNET_MASK", "IPA_GATEWAY", "DNS1", "DNS2", "ADSL_ID", "ADSL_PASS", "NET_NAT_MODE"})
    sys_unsetenv(k);
  // PPPoE is not one of the known mode texts, so it is shown, and then stored, as STATIC.
  sys_setenv("NETWORK_MODE", "PPPoE");
  sys_setenv("HWA_0", "00:11:22:33:44:55");
  gw_config_record& r = *appConfig_get_config_record();
  std::memset(r.web_user_id, 0, sizeof r.web_user_id);
  std::string out = run("show net");
  // The whole output is compared, so order, spacing and spelling all count. The MAC address is
  // stored with colons and shown with dashes. A missing adsl_pass shows as unknown because there
  // is nothing to mask; once one is set, it shows as asterisks.
  const char* expect =
      "Netwrok Status             :  NOT CONNECTED\n\n"
      "\n"
      "show net    mac            :  00-11-22-33-44-55\n"
      "show net    type           :  SWITCH\n"
      "show net    mode           :  STATIC\n"
      "show net    ip             :  10.0.0.2\n"
      "show net    netmask        :  255.255.255.0\n"
      "show net    gateway        :  10.0.0.1\n"
      "show net    dns1           :  0.0.0.0\n"
      "show net    dns2           :  0.0.0.0\n"
      "show net    adsl_id        :  unknown\n"
      "show net    adsl_pass      :  unknown\n"
      "show net    web_admin_id   :  ruler\n"
      "show net    web_admin_pw   :  ********\n"
      "show net    web_user_id    :    \n"
      "show net    web_user_pw    :  ********\n"
      "show net    ipv6           :  Off\n"
      "show net    ipsec          :  Off\n"
      "\n"
      "OK\n";
  EXPECT_EQ(out, expect);
  for (const char* k : {"IPA", "SUBNET_MASK", "IPA_GATEWAY", "DNS1", "DNS2", "ADSL_ID", "ADSL_PASS"})
    EXPECT_NE(sys_getenv(k), nullptr) << k;
  EXPECT_EQ(env("NETWORK_MODE"), "STATIC");
  EXPECT_EQ(env("NET_NAT_MODE"), "FALSE");

  // A registered service that answers 0x80 turns the status line to CONNECTED; nothing else about
  // the network is provided.
  prov_network_services net = {[](int) -> uint32_t { return 0x80; }, nullptr, nullptr};
  prov_register_network(&net);
  sys_setenv("ADSL_PASS", "topsecret");
  out = run("show net");
  EXPECT_TRUE(has(out, "Netwrok Status             :  CONNECTED\n\n")) << out;
  EXPECT_TRUE(has(out, "show net    adsl_pass      :  ********\n")) << out;
  EXPECT_FALSE(has(out, "topsecret") || has(out, "mole"));
  prov_register_network(nullptr);
}

// Covers the other three groups, with keys removed and record fields out of range, to show which
// default each line prints and which ones are written back.
TEST_F(ShellSettings, ShowSysCodingAndKp) {
  sys_setenv("BOOT_NAME", "psbl");
  sys_unsetenv("BOOT_SIZE");
  sys_unsetenv("IMAGE_INDEX");
  sys_unsetenv("SEND_LOG_SERVER");
  sys_unsetenv("TOS_ENABLE");
  // Written directly into the record, because set sys would refuse a level above its range.
  // Showing it must print the text of level 3 and put 3 back into the record; codec type 0 is
  // likewise replaced by 3 when the coding group is shown.
  appConfig_get_config_record()->spylevel = 9;
  appConfig_get_config_record()->codec_type = 0;
  std::string out = run("show sys");
  EXPECT_TRUE(has(out, "\nshow sys    BOOT_NAME           :  psbl\n")) << out;
  EXPECT_TRUE(has(out, "show sys    BOOT_SIZE           :  unknown\n")) << out;
  EXPECT_TRUE(has(out, "show sys    spylevel            :  3-level to turn off spy information\n")) << out;
  EXPECT_TRUE(has(out, "show sys    tos_enable          :  \n")) << out;
  EXPECT_TRUE(has(out, "show sys    send_log_server           :  0.0.0.0\n")) << out;
  EXPECT_TRUE(has(out, "show sys    save_log_enable     :  ENABLE\n\n")) << out;
  EXPECT_EQ(out.substr(out.size() - 3), "OK\n");
  EXPECT_EQ(env("BOOT_SIZE"), "unknown");
  EXPECT_EQ(env("IMAGE_INDEX"), "0");
  EXPECT_EQ(env("SEND_LOG_SERVER"), "0.0.0.0");
  EXPECT_EQ(appConfig_get_config_record()->spylevel, 3);

  out = run("show coding");
  EXPECT_TRUE(has(out, "\nshow coding type           :  G711_Ulaw\nshow coding ptime          :  20[ms]\n")) << out;
  EXPECT_EQ(appConfig_get_config_record()->codec_type, 3);

  sys_setenv("SYSTEM_IP", "127.0.0.1");
  sys_setenv("PHONE_ID", "2001");
  sys_setenv("PHONE_PASS", "hidden");
  out = run("show kp");
  EXPECT_TRUE(has(out, "\nCurrent Server Index   :  1\n"
                       "show kp     systemip       :  127.0.0.1\n"
                       "show kp     phone_id       :  2001\n"
                       "show kp     phone_pass     :  ********\n"
                       "show kp     ring_vol       :  "))
      << out;
  EXPECT_FALSE(has(out, "hidden"));
  // Without a group, both commands list their groups and change nothing. An unknown group gets the
  // same "use 'show' command" hint from either command.
  EXPECT_EQ(run("show"), "[Show Command] \n show net      \n show sys      \n show coding   \n show kp       \n\n");
  EXPECT_EQ(run("set"), "[Set Command]\n set net     \n set sys     \n set coding  \n set kp      \n\n");
  EXPECT_EQ(run("show pbx"), "Command not recognized\nuse 'show' command\n");
}

// ---- Fread against a real FTP server ----

class FreadTest : public FreshFlashTest {
 protected:
  // Starts a real FTP server on a directory of its own and points the simulated client at its
  // port. Fread is left disabled, so a test that wants an upload must enable it first.
  void SetUp() override {
    FreshFlashTest::SetUp();
    boot(true);
    EnvInit();
    sys_setenv("PHONE_PASS", "flash-secret");
    ftp_dir_ = dir_ + "/ftp";
    ::mkdir(ftp_dir_.c_str(), 0755);
    server_ = std::make_unique<FtpServer>(ftp_dir_);
    ASSERT_GT(server_->port(), 0) << "the FTP server (python3-pyftpdlib, tools/deps/pfaudio.txt) did not start";
    sim::ftp_set_port(server_->port());
    fread_set_enable(0);
  }
  // The server is stopped before its directory is removed. The enable switch is global and is
  // turned off again. A failed removal is recorded without leaving the function, so the base
  // teardown still runs.
  void TearDown() override {
    server_.reset();
    fread_set_enable(0);
    std::string cmd = "rm -rf '" + ftp_dir_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE();
    FreshFlashTest::TearDown();
  }
  // Returns the console text and hands Fread's result back through rc, so a test can check both
  // from one run.
  std::string fread_console(const char* user, const char* pass, int mb, int* rc) {
    sim::ConsoleCapture cap;
    *rc = Fread("flash.img", "127.0.0.1", user, pass, mb);
    sim::settle();
    return cap.text();
  }
  std::string ftp_dir_;
  std::unique_ptr<FtpServer> server_;
};

TEST_F(FreadTest, SendsTheFlashByteForByteWithItsHalfwordsSwapped) {
  fread_set_enable(1);
  int rc = -1;
  std::string out = fread_console("lab", "pw-lab", 1, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(has(out, "Reading flash into flash.img, this may take a while...\n")) << out.substr(0, 200);
  EXPECT_TRUE(has(out, "\nRead complete.\n"));
  EXPECT_FALSE(has(out, "pw-lab")) << "the password is never echoed";
  std::ifstream f(ftp_dir_ + "/flash.img", std::ios::binary);
  std::vector<uint8_t> got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The size argument counts megabytes: 1 gives 1 << 20, or 1048576 bytes.
  ASSERT_EQ(got.size(), 1u << 20);
  const uint8_t* flash = flash_ptr(FLASH_START_ADDR);
  // Each pair of bytes is swapped in the upload, so file byte 0 is flash byte 1 and file byte 1 is
  // flash byte 0, which i ^ 1 expresses. Differences are counted and checked once, so a wrong
  // image gives one failure and not up to a million.
  size_t differ = 0;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != flash[i ^ 1]) ++differ;
  EXPECT_EQ(differ, 0u);
}

// A wrong password must end in the failure message, without echoing the password and without
// leaving a file on the server. stat answers nonzero when the file is absent.
TEST_F(FreadTest, ARefusedLoginFails) {
  fread_set_enable(1);
  int rc = -1;
  std::string out = fread_console("lab", "wrong", 1, &rc);
  EXPECT_TRUE(has(out, "Read failure.\n")) << out;
  EXPECT_FALSE(has(out, "wrong"));
  struct stat st;
  EXPECT_NE(::stat((ftp_dir_ + "/flash.img").c_str(), &st), 0);
}

// Distinct results tell the refusals apart: 3 when reading is not enabled, 4 when 17 megabytes
// reach past the flash, and 1 when the file name is null or the password empty.
TEST_F(FreadTest, RefusesUnlessAllowedAndOutsideTheFlash) {
  int rc = -1;
  std::string out = fread_console("lab", "pw-lab", 1, &rc);
  EXPECT_EQ(rc, 3);
  EXPECT_TRUE(has(out, "Fread: refused")) << out;
  struct stat st;
  EXPECT_NE(::stat((ftp_dir_ + "/flash.img").c_str(), &st), 0);
  // Enabled from here on, so the results below come from the checks on the arguments.
  fread_set_enable(1);
  EXPECT_EQ(Fread("flash.img", "127.0.0.1", "lab", "pw-lab", 17), 4);
  EXPECT_EQ(Fread("flash.img", "127.0.0.1", "lab", "", 1), 1);
  EXPECT_EQ(Fread(nullptr, "127.0.0.1", "lab", "pw-lab", 1), 1);
}

}  // namespace
