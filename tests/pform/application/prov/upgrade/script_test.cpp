// The upgrade descriptions and the download script: how keys are found in
// a cleaned description, descriptions fetched into the upgrade record, and
// scripts that fetch files into /configs and make or remove directories
// there, refusing any path that leaves /configs or names the flash's own
// backups and never leaving a damaged file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/section_backup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_script.h"
#include "tftp_servers.h"
#include "upgrade_world.h"
#include "vx_tftp.h"

namespace {

struct KeyCase {
  const char* text;
  const char* key;
  const char* value;  // null: absent
};

const KeyCase kKeys[] = {
    {"[PROGRAM]=MAINAPP\n[MAINAPP]=app.img\n", "[MAINAPP]", "app.img"},
    {"[PROGRAM]=MAINAPP\n[MAINAPP]=app.img\n", "[PROGRAM]", "MAINAPP"},
    {"[DSP]=x\r\nnote#[MAINAPP]=app.img\r\n", "[MAINAPP]", nullptr},  // directly after "#"
    {"#[MAINAPP]=old.img\n[MAINAPP]=new.img\n", "[MAINAPP]", "new.img"},  // a comment line goes
    {"  [MAINAPP] =  a p p.img \t\r\n", "[MAINAPP]", "app.img"},
    {"[MAINAPP]\n[DSP]=dsp.img\n", "[MAINAPP]", nullptr},  // no "=" on its line
    {"[MAINAPP]=\r\n[DSP]=d\n", "[MAINAPP]", ""},
    {"[MAINAPP]=first\n[MAINAPP]=second\n", "[MAINAPP]", "first"},
    {"# header\n[DRN48XX]=proj", "[DRN48XX]", "proj"},
    {"[BOOTROM]=b", "[MAINAPP]", nullptr},
};

TEST(Description, KeysAreFoundByTheRulesOfTheCleanedText) {
  for (const KeyCase& c : kKeys) {
    char clean[UPGRADE_DESC_BUFFER], v[256];
    SharpToReturnSkip(c.text, clean, sizeof clean);
    bool found = nmmp_util_string_search(clean, c.key, v, sizeof v);
    EXPECT_EQ(found, c.value != nullptr) << c.text;
    if (found && c.value) {
      EXPECT_STREQ(v, c.value) << c.text;
    }
  }
  char clean[UPGRADE_DESC_BUFFER], v[256];
  SharpToReturnSkip(("[MAINAPP]=" + std::string(300, 'a') + "\n").c_str(), clean, sizeof clean);
  ASSERT_TRUE(nmmp_util_string_search(clean, "[MAINAPP]", v, sizeof v));
  EXPECT_EQ(std::string(v), std::string(UPGRADE_VALUE_MAX, 'a'));
}

struct PathCase {
  const char* argument;
  const char* path;  // null: refused
};

const PathCase kPaths[] = {
    {"/configs/images", "/configs/images"}, {"images/logo.bmp", "/configs/images/logo.bmp"},
    {"/CONFIGS/a", "/configs/a"},           {"/configs//a/", "/configs/a"},
    {"/configs/../etc", nullptr},           {"../x", nullptr},
    {"/configs/a/../../b", nullptr},        {"/tmp/x", nullptr},
    {"/configsX/a", nullptr},               {"/configs", nullptr},
    {"/configs/.", nullptr},                {"", nullptr},
};

TEST(Description, ScriptPathsStayBelowConfigs) {
  for (const PathCase& c : kPaths) {
    char out[128];
    bool ok = upgrade_script_path(c.argument, out, sizeof out);
    EXPECT_EQ(ok, c.path != nullptr) << c.argument;
    if (ok && c.path) {
      EXPECT_STREQ(out, c.path) << c.argument;
    }
  }
  char arg[128];
  ASSERT_TRUE(make_param("  mkdir(\"/configs/im ages*\") ;", arg, sizeof arg));
  EXPECT_STREQ(arg, "/configs/images");
  EXPECT_FALSE(make_param("mkdir(/configs/x)", arg, sizeof arg));
}

class Scripts : public ServedUpgradeWorld {
 protected:
  void SetUp() override {
    ServedUpgradeWorld::SetUp();
    start_server(ServedTree::kTftpdHpa);
    std::strcpy(upgrade_param.project_dir, "proj");
    std::strcpy(upgrade_param.upgrade_dir, "m1");
    std::strcpy(upgrade_param.script_file, "down.txt");
  }
  int run_script(const std::string& script) {
    write_host_file("/configs/down.txt", script);
    int r = -1;
    EXPECT_TRUE(run_task([&] { r = down_run(server_->address().c_str()); }));
    return r;
  }
};

TEST_F(Scripts, DescriptionsFillTheRecordAndAFailedFetchKeepsIt) {
  server_->write("loadrun.ini", "# loader\n[DRN48XX] = proj\n");
  server_->write("proj/drnpath.ini", "[COMPANY]=Korvane\r\n[DRN4870W]=m1\r\n");
  server_->write("proj/m1/drnfile.ini", "[PROGRAM]=MAINAPP\n[MAINAPP]=app.img\n#[DSP]=dsp.img\n");
  upgrade_param = UpgradeParam{};
  upgrade_param.want_dsp = 1;
  std::string a = server_->address();
  EXPECT_EQ(config_download(a.c_str(), "loadrun.ini", UPGRADE_DESC_LOADER), 1);
  EXPECT_STREQ(upgrade_param.project_dir, "proj");
  EXPECT_STREQ(sys_getenv("PROJECT_DIR"), "proj");
  EXPECT_EQ(config_download(a.c_str(), "proj/drnpath.ini", UPGRADE_DESC_PATH), 1);
  EXPECT_STREQ(upgrade_param.company, "Korvane");
  EXPECT_STREQ(upgrade_param.upgrade_dir, "m1");
  EXPECT_STREQ(sys_getenv("UPGRADE_DIR"), "m1");
  EXPECT_EQ(config_download(a.c_str(), "proj/m1/drnfile.ini", UPGRADE_DESC_FILE), 1);
  EXPECT_STREQ(upgrade_param.program, "MAINAPP");
  EXPECT_EQ(upgrade_param.want_main, 1u);
  EXPECT_EQ(upgrade_param.want_dsp, 0u);
  EXPECT_EQ(upgrade_param.want_script, 0u);
  EXPECT_STREQ(upgrade_param.main_file, "app.img");
  EXPECT_STREQ(upgrade_param.dsp_file, "");

  // a missing description: attempted (1), nothing changes
  EXPECT_EQ(config_download(a.c_str(), "proj/none.ini", UPGRADE_DESC_FILE), 1);
  EXPECT_STREQ(upgrade_param.main_file, "app.img");
  // one that does not fit the buffer is refused whole
  server_->write("big.ini", "[MAINAPP]=big.img\n" + std::string(1100, '#'));
  EXPECT_EQ(config_download(a.c_str(), "big.ini", UPGRADE_DESC_FILE), 1);
  EXPECT_STREQ(upgrade_param.main_file, "app.img");
  // no server or no name: not attempted
  EXPECT_EQ(config_download("", "loadrun.ini", UPGRADE_DESC_LOADER), 0);
  EXPECT_EQ(config_download(a.c_str(), nullptr, UPGRADE_DESC_LOADER), 0);
}

TEST_F(Scripts, AScriptFetchesFilesMakesAndRemovesDirectoriesAndStopsAtEof) {
  server_->write("proj/m1/images/logo.bmp", "image in images");
  server_->write("proj/m1/logo.bmp", "image at the top");
  server_->write("proj/m1/after.bin", "never");
  write_host_file("/configs/old/inner/f.txt", "old");
  write_host_file("/configs/junk.txt", "junk");
  write_host_file("/configs/keep.txt", "keep");
  int r = run_script(
      "# tftpdown(\"1\",\"evil.bin\",\"0\")\n"
      "mkdir(\"/configs/images\")\n"
      "tftpdown(\"1\",\"logo.bmp\",\"images\")\n"
      "tftpdown(\"1\",\"logo.bmp\",\"0\")\n"
      "rmdir(\"/configs/old\")\n"
      "xdelete(\"/configs/junk.txt\")\n"
      "xdelete(\"/configs/keep.txt\") # never: the line has a comment mark\n"
      "mkdir(\"/configs/../outside\")\n"
      "xdelete(\"/configs\")\n"
      "rmdir(/configs/keep.txt)\n"
      "EOF\n"
      "tftpdown(\"1\",\"after.bin\",\"0\")\n");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(upgrade_param.script_result, 1u);
  EXPECT_EQ(host_file("/configs/images/logo.bmp"), "image in images");
  EXPECT_EQ(host_file("/configs/logo.bmp"), "image at the top");
  EXPECT_FALSE(host_exists("/configs/old"));
  EXPECT_FALSE(host_exists("/configs/junk.txt"));
  EXPECT_EQ(host_file("/configs/keep.txt"), "keep");
  EXPECT_FALSE(host_exists("/configs/after.bin"));
  EXPECT_FALSE(host_exists("/configs/evil.bin"));
  EXPECT_FALSE(host_exists("/configs/../outside"));  // the host folder beside /configs
  auto p = upgrade_test::panel();
  EXPECT_NE(std::find(p.begin(), p.end(), "bar 3:1/800"), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), "bar 3:2/800"), p.end());
}

TEST_F(Scripts, ALineTooLongForTheBufferIsSkippedWhole) {
  write_host_file("/configs/victim.txt", "safe");
  std::string pad(120, 'x');
  EXPECT_EQ(run_script("mkdir(\"/configs/" + pad + "\") xdelete(\"/configs/victim.txt\")\nmkdir(\"/configs/ok\")\n"), 1);
  EXPECT_EQ(host_file("/configs/victim.txt"), "safe");
  EXPECT_TRUE(host_exists("/configs/ok"));
}

TEST_F(Scripts, AFailedFetchEndsTheScriptAndLeavesTheOldFileWhole) {
  write_host_file("/configs/logo.bmp", "the old picture");
  EXPECT_EQ(run_script("mkdir(\"/configs/made\")\ntftpdown(\"1\",\"missing.bmp\",\"0\")\nmkdir(\"/configs/later\")\n"), 0);
  EXPECT_EQ(upgrade_param.script_result, 0u);
  EXPECT_TRUE(host_exists("/configs/made"));  // what came before stays
  EXPECT_FALSE(host_exists("/configs/later"));

  for (const char* line : {"tftpdown(\"1\",\"logo.bmp\",\"../..\")\n", "tftpdown(\"1\",\"logo.bmp\")\n",
                           "tftpdown(\"1\",\"../logo.bmp\",\"0\")\n"}) {
    SCOPED_TRACE(line);
    server_->write("proj/m1/logo.bmp", "from the server");
    EXPECT_EQ(run_script(line), 0);
  }
  EXPECT_EQ(host_file("/configs/logo.bmp"), "the old picture");

  server_->stop();
  EXPECT_EQ(run_script("tftpdown(\"1\",\"logo.bmp\",\"0\")\n"), 0);
  EXPECT_EQ(host_file("/configs/logo.bmp"), "the old picture");
  EXPECT_FALSE(host_exists("/configs/logo.bmp.part"));
  upgrade_param.script_file[0] = '\0';
  sim::ConsoleCapture out;
  EXPECT_EQ(run_script(""), 0);
  EXPECT_NE(out.text().find("Error : Cannot open \n"), std::string::npos);
}

// A server that serves a backup of the boot environment with its own
// addresses and upgrade key: the script cannot store it under a backup's
// name, and the next start keeps every key.
TEST_F(Scripts, AScriptCannotPlantABackupOfTheFlash) {
  const std::string ipa = sys_getenv("IPA") ? sys_getenv("IPA") : "";
  const char* key_now = sys_getenv(UPGRADE_KEY_SETTING);
  ASSERT_NE(key_now, nullptr);
  const std::string key = key_now;
  const uint32_t off = flash_test::section_base("ENV") - FLASH_START_ADDR, len = flash_test::section_size("ENV");
  auto was = sim::flash_snapshot(off, len);
  ASSERT_EQ(sys_setenv("IPA", "10.6.6.6"), 0);
  ASSERT_EQ(sys_setenv(UPGRADE_KEY_SETTING, std::string(64, 'e').c_str()), 0);
  std::vector<uint8_t> theirs = sim::flash_snapshot(off, len);
  sim::flash_restore(was, off);
  theirs[0] ^= 1;   // first bytes unlike the section's
  ASSERT_TRUE(section_backup_write("/configs/crafted.bin", theirs));
  const std::string crafted = host_file("/configs/crafted.bin");
  for (const char* name : {"env_backup.bin", "ENV_BACKUP.BIN", "ffs_backup.bin"}) {
    SCOPED_TRACE(name);
    server_->write(std::string("proj/m1/") + name, crafted);
    sim::ConsoleCapture out;
    EXPECT_EQ(run_script(std::string("tftpdown(\"1\",\"") + name + "\",\"0\")\n"), 0);
    EXPECT_NE(out.text().find("reserved for the flash's own backups"), std::string::npos) << out.text();
    EXPECT_FALSE(section_backup_exists(ENV_BACKUP_PATH));
    EXPECT_FALSE(section_backup_exists(FFS_BACKUP_PATH));
  }
  board_restart();
  EXPECT_EQ(sys_getenv("IPA") ? sys_getenv("IPA") : "", ipa);
  EXPECT_STREQ(sys_getenv(UPGRADE_KEY_SETTING), key.c_str());
}

}  // namespace
