// The LCD text task started as from the target shell: before that every
// message is refused and changes nothing; once started, the volume bar shows
// for its second and gives the clock back, the duration counter counts, and
// the upgrade progress shows its stage.
#include <gtest/gtest.h>

#include "pform/application/uiu/display_requests.h"
#include "pform/application/uiu/lcd_text_task.h"
#include "setup_world.h"
#include "sim/lcd.h"

namespace {

class LcdTextTask : public SetupWorld {
 protected:
  void SetUp() override {
    SetupWorld::SetUp();
    BOOT_KEY = 0;
    lcd_text_task_reset();
  }
  void TearDown() override {
    lcd_text_task_reset();
    SetupWorld::TearDown();
  }
  void start() {
    ASSERT_TRUE(run_main([] { lcdtask_create(0, "2001"); }));
    lcd_report_message(1, 1, 0, nullptr);  // a clear panel
    advance_ms(20);
  }
};

TEST_F(LcdTextTask, NotStartedRefusesEveryMessage) {
  std::vector<uint8_t> before = sim::lcd_snapshot_rgb();
  EXPECT_EQ(lcd_report_message(0, 12, 0, nullptr), 0);
  EXPECT_EQ(lcd_report_message(2, 0, 0, "HELLO"), 0);
  advance_ms(1000);
  EXPECT_EQ(sim::lcd_snapshot_rgb(), before);
}

TEST_F(LcdTextTask, TheVolumeBarShowsForASecondAndGivesTheClockBack) {
  start();
  EXPECT_EQ(lcd_report_message(2, 2, 0, "2026/12/26"), 1);  // the date text
  EXPECT_EQ(lcd_report_message(0, 12, 0, nullptr), 1);     // the clock on
  advance_ms(1000);
  EXPECT_TRUE(lcd_mcb.clock_on);
  EXPECT_EQ(lcd_report_message(0, 14, 0x23, nullptr), 1);  // level 3 halved to 1
  advance_ms(100);
  EXPECT_TRUE(lcd_mcb.volume_on);
  EXPECT_FALSE(lcd_mcb.clock_on);
  expect_snapshot("lcd_text_volume_bar");
  advance_ms(1000);
  EXPECT_FALSE(lcd_mcb.volume_on);
  EXPECT_TRUE(lcd_mcb.clock_on);
}

TEST_F(LcdTextTask, TheDurationCounterCountsSeconds) {
  start();
  lcd_report_message(0, 7, 0x10, nullptr);  // column 0, line 1
  lcd_report_message(0, 2, 0, nullptr);
  advance_ms(3050);
  EXPECT_EQ(lcd_mcb.duration, 3u);
  lcd_report_message(0, 3, 0, nullptr);
  advance_ms(2000);
  EXPECT_EQ(lcd_mcb.duration, 3u);
}

TEST_F(LcdTextTask, UpgradeProgressShowsItsStage) {
  start();
  lcd_report_message(8, 9, 0, nullptr);
  advance_ms(100);
  expect_snapshot("lcd_text_upgrade_unknown");
  lcd_report_message(8, 2, 40, nullptr);
  advance_ms(100);
  expect_snapshot("lcd_text_upgrade_downloading");
}

}  // namespace
