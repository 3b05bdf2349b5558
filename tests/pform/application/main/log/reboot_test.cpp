// The software reboot: the flag, the order of the steps, the reason as the
// last error-log line, the black screen, the panel powered down and the
// board restarted.
#include <gtest/gtest.h>

#include <atomic>

#include "bsp/flash/sys_env.h"
#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "log_world.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/reboot.h"
#include "sim/board.h"
#include "sim/lcd.h"
#include "vxworks.h"

namespace {

class Reboot : public LogWorld {
 protected:
  void SetUp() override {
    LogWorld::SetUp();
    app_hw_reset_flag = 0;
    doubles::boot_mode = 2;   // the display starts without the start screen
    SPI_INIT();
    tnetv1050_gpio_ctrl(51, GPIO_PIN, GPIO_OUTPUT_PIN);  // the watchdog line, as its driver sets it
    std::atomic<bool> up{false};
    spawn_fn("tDispInit", [&] {
      dispdrv_init(nullptr);
      up = true;
    });
    for (int t = 0; t < 1000 && !up; t += 2) advance_ms(2);
    ASSERT_TRUE(up.load());
    fill_rect_color(0, 0, 319, 239, 0x3060C0);   // some screen the telephone shows
    dispdrv_databuf_flush();
    start_logging();
    restarted_ = 0;
    sim::board_set_entry([this] { ++restarted_; });
  }
  void TearDown() override {
    sim::board_set_entry(nullptr);
    LogWorld::TearDown();
  }
  // Runs app_hw_reset in a task until the board has reset and started again.
  void reboot(const char* reason) {
    int before = sim::board_reset_count();
    spawn_fn("tRebooter", [reason] { app_hw_reset(reason); });
    ASSERT_TRUE(sim::board_wait_reset(before));
    ASSERT_EQ(sim::board_reset_count(), before + 1);
  }
  std::atomic<int> restarted_{0};
};

TEST_F(Reboot, TheReasonIsTheLastErrorLogLineAndTheBoardRestarts) {
  save_error_log("an earlier line");
  reboot("[setup_reboot_op]Menu Reboot");
  auto slots = file_slots();
  ASSERT_EQ(slots.size(), 100u);
  EXPECT_EQ(slots[1], "001 250101-120000 [setup_reboot_op]Menu Reboot");
  EXPECT_EQ(file_index(), 2u);
  auto rec = sim::board_last_reset();
  EXPECT_EQ(rec.mode, sim::kResetSoftware);
  EXPECT_EQ(restarted_.load(), 1);
  auto got = log_server_->datagrams(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1], "[250101-120000][127.0.0.9][1000] [setup_reboot_op]Menu Reboot");
}

TEST_F(Reboot, StepsRunInOrderWithTheScreenBlackAndThePanelPoweredDown) {
  reboot("[TM_reset_task]Task Monitoring");
  std::vector<std::string> expect = {"flush_lcd", "stop_doreclaim_task", "maStop", "sys_reset(1)"};
  EXPECT_EQ(doubles::calls(), expect);
  // black when the LCD task showed it, and black when the controller stopped
  EXPECT_EQ(doubles::last_flushed_picture(), std::vector<uint8_t>(320 * 240 * 3, 0));
  EXPECT_FALSE(sim::lcd_raster_running());
  EXPECT_EQ(sim::lcd_snapshot_rgb(), std::vector<uint8_t>(320 * 240 * 3, 0));
  EXPECT_EQ(sim::lcd_panel_power(), sim::PanelPower::Off);
  EXPECT_EQ(sim::lcd_dac_value(0), 0xD4u);
  EXPECT_EQ(sim::lcd_dac_value(1), 0xD4u);
  auto wd = sim::gpio_history(51);
  ASSERT_FALSE(wd.empty());
  EXPECT_EQ(wd.back().level, 1);
}

TEST_F(Reboot, EveryTaskSeesTheFlagOnceTheRebootHasBegun) {
  EXPECT_EQ(get_app_hw_reset_flag(), 0u);
  std::atomic<uint32_t> seen{99};
  doubles::hold_reclaim_stop();   // the reboot stops at its third step
  spawn_fn("tRebooter", [] { app_hw_reset("[test]held"); });
  settle();
  spawn_fn("tOther", [&] { seen = get_app_hw_reset_flag(); });
  settle();
  EXPECT_EQ(seen.load(), 1u);
  EXPECT_EQ(get_app_hw_reset_flag(), 1u);
  int before = sim::board_reset_count();
  doubles::release_reclaim_stop();
  EXPECT_TRUE(sim::board_wait_reset(before));
  EXPECT_EQ(sim::board_reset_count(), before + 1);
}

}  // namespace
