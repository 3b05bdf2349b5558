// The set-up menu's upgrade page against tftpd-hpa on loopback: a successful
// upgrade restarts the telephone through the software reboot with the page's
// reason (recorded in the error log before the board resets), and so does
// one from the text-panel configuration menu.
#include <gtest/gtest.h>

#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/uiu/setup_menu.h"
#include "pform/application/main/boot_menu_state.h"
#include "pform/application/uiu/setup_pages.h"
#include "pform/application/uiu/text_menus.h"
#include "sim/board.h"
#include "support/lcd_snapshot.h"
#include "tftp_servers.h"
#include "upgrade_world.h"

namespace {

class UpgradePage : public ServedUpgradeWorld {
 protected:
  void SetUp() override {
    ServedUpgradeWorld::SetUp();
    ASSERT_TRUE(start_display_for_test());
    start_server(ServedTree::kTftpdHpa);
    ASSERT_EQ(sys_setenv("IMAGE_INDEX", "1"), 0);
    server_->write("loadrun.ini", "[DRN48XX]=proj\n");
    server_->write("proj/drnpath.ini", "[COMPANY]=Korvane\r\n[DRN4870W]=m1\r\n");
    server_->write("proj/m1/drnfile.ini", "[PROGRAM]=MAINAPP\n[MAINAPP]=app.img\n");
    serve("proj/m1/app.img", build_image(ImageSpec{}));
    ASSERT_EQ(sys_setenv("IPA_SVR", server_->address().c_str()), 0);
    BOOT_KEY = 2;
    setup_reset();
    setup_pages_init();
    setup_color_init();
    sim::board_set_entry([] {});  // the reset starts nothing
  }
  void TearDown() override {
    BOOT_KEY = 0;
    setup_reset();
    ServedUpgradeWorld::TearDown();
  }
};

TEST_F(UpgradePage, ASuccessfulUpgradeRestartsWithThePagesReason) {
  int before = sim::board_reset_count();
  spawn_fn("tMainKeys", [] {
    setup_operate(4);  // Load & Upgrade Setup
    setup_operate(2);  // Upgrade Start
    setup_operate(SETUP_KEY_OK);
  });
  for (int t = 0; t < 120000 && sim::board_reset_count() == before; t += 10) advance_ms(10);
  ASSERT_EQ(sim::board_reset_count(), before + 1) << "no restart after the upgrade";
  sim::settle();
  boot(false);  // the storage start-up after the reset
  EXPECT_STREQ(sys_getenv("UPGRADE"), "SUCCESS");
  EXPECT_NE(host_file("/configs/logs/log_err_msg.txt").find("[setup_loadupgrade_upgradestart_op]Upgrade"),
            std::string::npos);
}


TEST_F(UpgradePage, ASuccessfulUpgradeFromTheTextPanelMenuRestartsToo) {
  menu_set_state(60);  // "UPGRADE START" of the text-panel menu
  int before = sim::board_reset_count();
  spawn_fn("tShellKeys", [] {
    menu_config_keydown(28);
    menu_config_keyup(28);
  });
  for (int t = 0; t < 120000 && sim::board_reset_count() == before; t += 10) advance_ms(10);
  ASSERT_EQ(sim::board_reset_count(), before + 1) << "no restart after the upgrade";
  sim::settle();
  boot(false);
  EXPECT_STREQ(sys_getenv("UPGRADE"), "SUCCESS");
  EXPECT_NE(host_file("/configs/logs/log_err_msg.txt").find("[menu_config_keyup]Upgrade"), std::string::npos);
}

}  // namespace
