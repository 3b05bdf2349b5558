// The full upgrade procedure against a prepared tree on a real TFTP server:
// loadrun.ini, drnpath.ini and drnfile.ini name the parts, the script fills
// /configs, and the DSP, boot and application images are written in that
// order, with the progress, failure and result screens drawn by the set-up
// menu's operations and compared with their expected pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_display.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_tftp.h"
#include "pform/application/uiu/setup_edit.h"
#include "pform/application/uiu/setup_menu.h"
#include "sim/flash.h"
#include "sim/lcd.h"
#include "support/lcd_snapshot.h"
#include "tftp_servers.h"
#include "upgrade_world.h"
#include "vx_tftp.h"

namespace {

// The set-up menu's drawing, with the picture each screen ended with kept
// by its title (taken when the next screen clears the panel).
std::mutex g_mx;
std::string g_title;
std::vector<std::string> g_titles;
std::map<std::string, std::vector<uint8_t>> g_pictures;

void keep_picture() {
  std::lock_guard<std::mutex> lk(g_mx);
  if (!g_title.empty()) g_pictures[g_title] = sim::lcd_snapshot_rgb();
}

const UpgradeDisplay kRealPanel = {
    [] {
      keep_picture();
      setup_color_init();
      setup_drawmenu();
    },
    [](const char* t) {
      {
        std::lock_guard<std::mutex> lk(g_mx);
        g_title = t;
        g_titles.push_back(t);
      }
      setup_print_title(t);
    },
    setup_print_string,
    [](int line, int value, int full) {
      if (full == 800) draw_progressbar_string(line, value);
      else draw_progressbar(line, value);
    },
    setup_flush,
};

class Procedure : public ServedUpgradeWorld, public ::testing::WithParamInterface<ServedTree::Kind> {
 protected:
  void SetUp() override {
    ServedUpgradeWorld::SetUp();
    sim::lcd_model_reset();
    ASSERT_TRUE(start_display_for_test());
    g_title.clear();
    g_titles.clear();
    g_pictures.clear();
    upgrade_set_display(&kRealPanel);
    start_server(GetParam());
    ASSERT_EQ(sys_setenv("IMAGE_INDEX", "1"), 0);
    app_.code_size = 30000;
    dsp_.options = FLASH_IMAGE_OPT_DSP;
    dsp_.code_size = 12000;
    dsp_.version = 310;
    dsp_.seed = 3;
    boot_.options = FLASH_IMAGE_OPT_BOOT;
    boot_.code_size = 8000;
    boot_.version = 105;
    boot_.seed = 4;
    server_->write("loadrun.ini", "# the loader\n[DRN48XX]=proj\n");
    server_->write("proj/drnpath.ini", "[COMPANY]=Korvane\r\n[DRN4870W]=m1\r\n");
    server_->write("proj/m1/down.txt", "mkdir(\"/configs/images\")\ntftpdown(\"1\",\"logo.bmp\",\"images\")\nEOF\n");
    server_->write("proj/m1/images/logo.bmp", "a picture");
    serve("proj/m1/app.img", build_image(app_));
    serve("proj/m1/dsp.img", build_image(dsp_));
    serve("proj/m1/boot.img", build_image(boot_));
  }
  void TearDown() override {
    upgrade_set_display(nullptr);
    sim::lcd_model_reset();
    ServedUpgradeWorld::TearDown();
  }
  void describe(const std::string& program) {
    server_->write("proj/m1/drnfile.ini", "[PROGRAM]=" + program +
                                              "\n[MAINAPP]=app.img\n[BOOTROM]=boot.img\n[DSP]=dsp.img\n[STRING]=down.txt\n");
  }
  int procedure(const std::string& server) {
    int r = -1;
    EXPECT_TRUE(run_task([&] { r = kp_upgrade_by_tftp(server.c_str()); }));
    keep_picture();
    return r;
  }
  std::vector<uint8_t> picture(const std::string& title) {
    std::lock_guard<std::mutex> lk(g_mx);
    return g_pictures[title];
  }
  ImageSpec app_, dsp_, boot_;
};

TEST_P(Procedure, EveryPartIsUpgradedInTurnAndTheNewVersionShowsAfterTheRestart) {
  describe("MAINAPP,DSP,BOOTROM,STRING");
  EXPECT_EQ(procedure(server_->address()), 1);
  EXPECT_EQ(upgrade_param.running, 0u);
  EXPECT_EQ(upgrade_param.script_result, 1u);
  EXPECT_EQ(upgrade_param.dsp_result, 1u);
  EXPECT_EQ(upgrade_param.boot_result, 1u);
  EXPECT_EQ(upgrade_param.main_result, 1u);
  EXPECT_EQ(host_file("/configs/images/logo.bmp"), "a picture");
  EXPECT_EQ(host_file("/configs/down.txt").substr(0, 5), "mkdir");
  EXPECT_EQ(section("DSP", dsp_.code_size), image_code(dsp_));
  EXPECT_EQ(section("PSBL", boot_.code_size), image_code(boot_));
  EXPECT_EQ(section("IMG2", app_.code_size), image_code(app_));
  EXPECT_STREQ(sys_getenv("IMAGE2_NAME"), "app.img");
  EXPECT_STREQ(sys_getenv("DSP_NAME"), "dsp.img");
  EXPECT_STREQ(sys_getenv("PROJECT_DIR"), "proj");
  EXPECT_STREQ(sys_getenv("UPGRADE_DIR"), "m1");
  EXPECT_EQ(upgrade_test::logs(), std::vector<std::string>{"[UPG] MAIN:SUCCESS CONFIG:SUCCESS BOOT:SUCCESS DSP:SUCCESS "});
  EXPECT_EQ(g_titles, (std::vector<std::string>{"Upgrade Procedure", "Upgrade Procedure - CONFIG",
                                                 "Upgrade Procedure - DSP", "Upgrade Procedure - BOOT",
                                                 "Upgrade Procedure - MAIN", "Upgrade Procedure - RESULT"}));
  EXPECT_TRUE(upgrade_test::restarts().empty());  // its callers restart the telephone
  if (GetParam() == ServedTree::kTftpdHpa) {
    expect_lcd_picture("upgrade_config", picture("Upgrade Procedure - CONFIG"));
    expect_lcd_picture("upgrade_main", picture("Upgrade Procedure - MAIN"));
    expect_lcd_picture("upgrade_result_all", picture("Upgrade Procedure - RESULT"));
  }

  // the restart: the version screen shows the new application and DSP
  flash_test::board_reset();
  boot(false);
  EXPECT_STREQ(get_versioninfo_sw(), "01.02(2026-12-26)");
  EXPECT_STREQ(get_versioninfo_dsp(), "03.10(2026-12-26)");
  EXPECT_STREQ(get_versioninfo_bootrom(), "01.05(2026-12-26)");
}

TEST_P(Procedure, ABrokenDspImageShowsItsFailureAndTheApplicationStillFollows) {
  describe("MAINAPP,DSP");
  std::vector<uint8_t> broken = build_image(dsp_);
  broken[4000] ^= 0x40;
  serve("proj/m1/dsp.img", broken);
  EXPECT_EQ(procedure(server_->address()), 1);
  EXPECT_EQ(upgrade_param.dsp_result, 0u);
  EXPECT_EQ(upgrade_param.main_result, 1u);
  EXPECT_EQ(section_erases("DSP"), 0u);
  EXPECT_EQ(upgrade_test::logs(),
            (std::vector<std::string>{"[UPG] IMAGE IS BROKEN", "[UPG] MAIN:SUCCESS DSP:FAIL "}));
  EXPECT_EQ(g_titles, (std::vector<std::string>{"Upgrade Procedure", "Upgrade Procedure - DSP", "Upgrade Fail",
                                                 "Upgrade Procedure - MAIN", "Upgrade Procedure - RESULT"}));
  if (GetParam() == ServedTree::kTftpdHpa) {
    expect_lcd_picture("upgrade_fail_broken", picture("Upgrade Fail"));
    expect_lcd_picture("upgrade_result_main_dsp", picture("Upgrade Procedure - RESULT"));
  }
}

TEST_P(Procedure, TheGivenServerServesEveryDescriptionAndTheApplicationScreenGoes) {
  describe("MAINAPP");
  ASSERT_EQ(sys_setenv("IPA_SVR", "127.0.0.99"), 0);  // nobody there
  BOOT_KEY = 0;
  spawn_fn("APP", [] {
    for (;;) taskDelay(100);
  });
  ASSERT_NE(taskNameToId("APP"), ERROR);
  EXPECT_EQ(procedure(server_->address()), 1);
  EXPECT_EQ(taskNameToId("APP"), ERROR);  // outside the boot menus it is deleted first
  EXPECT_STREQ(sys_getenv("IPA_SVR"), server_->address().c_str());
  EXPECT_EQ(upgrade_param.main_result, 1u);
  EXPECT_EQ(upgrade_param.want_dsp, 0u);

  upgrade_test::clear_records();
  g_titles.clear();
  EXPECT_EQ(procedure(""), 0);
  EXPECT_EQ(g_titles, (std::vector<std::string>{"Upgrade Procedure", "Upgrade Fail"}));
  EXPECT_STREQ(sys_getenv("IPA_SVR"), server_->address().c_str());  // kept
  upgrade_set_running(1);
  g_titles.clear();
  EXPECT_EQ(procedure(server_->address()), 0);  // one at a time
  upgrade_set_running(0);
}

INSTANTIATE_TEST_SUITE_P(Servers, Procedure, ::testing::Values(ServedTree::kTftpdHpa, ServedTree::kDnsmasq),
                         [](const ::testing::TestParamInfo<ServedTree::Kind>& i) { return ServedTree::name(i.param); });

}  // namespace
