// The external watchdog line: the 100 ms refresh from start-up, the 3 ms
// toggle once the keypad driver runs, the reset when the toggling stops, and
// the shell aids that drive the line.
#include <atomic>

#include "bsp/watchdog/ext_watchdog.h"
#include "support/key_road_fixture.h"

namespace {

std::atomic<int> g_boots{0};
// Serves as the board's entry after a simulated reset: it counts the boot and then sleeps for
// good, so nothing starts to toggle the line again.
void count_boot() {
  ++g_boots;
  for (;;) taskDelay(1000);
}

// The tests let simulated time pass and judge the driver by the level changes recorded on the
// watchdog line and by the number of board resets. The boot counter is global and is therefore set
// back for each test.
class WatchdogTest : public MainTaskTest {
 protected:
  void SetUp() override {
    MainTaskTest::SetUp();
    g_boots = 0;
    sim::board_set_entry(count_boot);
  }
  // Turns the recorded edges into whole milliseconds between neighbours, so n edges give n - 1
  // gaps. A write that does not change the level leaves no edge.
  static std::vector<uint64_t> gaps_ms() {
    auto h = sim::gpio_history(EXT_WATCHDOG_GPIO);
    std::vector<uint64_t> v;
    for (size_t i = 1; i < h.size(); ++i) v.push_back((h[i].at - h[i - 1].at) / sim::kMs);
    return v;
  }
};

TEST_F(WatchdogTest, StartUpRefreshesEveryHundredMilliseconds) {
  sim::ConsoleCapture cap;
  enable_refresh_watchdog();
  EXPECT_NE(cap.text().find("watchdog_timer create success[ret=0]\n"), std::string::npos);
  sim::gpio_clear_history(EXT_WATCHDOG_GPIO);
  advance_ms(1000);
  // Ten refreshes fall into 1000 ms; the first makes no edge, which leaves nine edges and eight
  // gaps.
  EXPECT_EQ(gaps_ms(), std::vector<uint64_t>(8, 100)) << "the first refresh writes the level the line starts at";
  EXPECT_EQ(sim::timer_period_us(0), 100000u);
  advance_ms(5000);
  EXPECT_EQ(sim::board_reset_count(), 0);
}

TEST_F(WatchdogTest, TheKeypadDriverTakesTimerZeroToThreeMilliseconds) {
  enable_refresh_watchdog();
  // The 100 ms refresh is already running when the keypad driver takes the timer over.
  advance_ms(250);
  kpad_drv_init(KPAD_REG_BASE, tnetv1050_vbus_freq_get(), 37, 3);
  sim::gpio_clear_history(EXT_WATCHDOG_GPIO);
  advance_ms(30);
  // In 30 ms the line toggles ten times, giving nine gaps.
  EXPECT_EQ(gaps_ms(), std::vector<uint64_t>(9, 3));
  EXPECT_EQ(sim::timer_period_us(0), 3000u);
}

TEST_F(WatchdogTest, StoppingTheTogglesResetsTheBoard) {
  enable_refresh_watchdog();
  kpad_drv_init(KPAD_REG_BASE, tnetv1050_vbus_freq_get(), 37, 3);
  advance_ms(1000);
  sysHwIntDisable(INT_LINE_TIMER0);  // the 3 ms tick no longer runs
  // The reset has to come between 1600 and 1800 ms after the last toggles, which is why the count
  // is checked on both sides.
  advance_ms(1600);
  EXPECT_EQ(sim::board_reset_count(), 0);
  advance_ms(200);
  ASSERT_EQ(sim::board_reset_count(), 1);
  EXPECT_EQ(sim::board_last_reset().mode, sim::kResetWatchdog);
  EXPECT_EQ(g_boots.load(), 1);
  EXPECT_EQ(taskNameToId("tMVX_MAIN"), ERROR) << "every task stopped";
}

TEST_F(WatchdogTest, ResetByTheWatchdogHoldsTheLineHighUntilTheReset) {
  enable_refresh_watchdog();
  advance_ms(500);
  // The call gets a task of its own, leaving the test free to advance the clock; the reset then
  // ends that task, as the last check shows.
  spawn_fn("tReboot", [] { Reset_by_EXWatchdog(); });
  settle();
  EXPECT_EQ(sim::gpio_level(EXT_WATCHDOG_GPIO), 1);
  EXPECT_FALSE(sim::timer_is_running(0));
  EXPECT_FALSE(sim::int_line_enabled(INT_LINE_TIMER0));
  sim::gpio_clear_history(EXT_WATCHDOG_GPIO);
  advance_ms(1500);
  EXPECT_TRUE(sim::gpio_history(EXT_WATCHDOG_GPIO).empty()) << "the line stays high";
  EXPECT_EQ(sim::board_reset_count(), 0);
  advance_ms(300);
  EXPECT_EQ(sim::board_reset_count(), 1);
  EXPECT_EQ(taskNameToId("tReboot"), ERROR);
}

TEST_F(WatchdogTest, TheShellTaskDrivesLowFiftyAndHighHundredFifty) {
  tnetv1050_gpio_ctrl(EXT_WATCHDOG_GPIO, GPIO_PIN, GPIO_OUTPUT_PIN);
  // The line starts high, so the first recorded edge is a fall and the even gaps are the low times
  // of 50 ms.
  tnetv1050_gpio_out(EXT_WATCHDOG_GPIO, 1);
  ASSERT_NE(ext_wdtimer_task_create(), ERROR);
  sim::gpio_clear_history(EXT_WATCHDOG_GPIO);
  advance_ms(1000);
  auto g = gaps_ms();
  ASSERT_GE(g.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(g[i], i % 2 ? 150u : 50u) << i;
  EXPECT_EQ(sim::board_reset_count(), 0);
}

TEST_F(WatchdogTest, TheTestTimerTogglesAtEachExpiry) {
  tnetv1050_gpio_ctrl(EXT_WATCHDOG_GPIO, GPIO_PIN, GPIO_OUTPUT_PIN);
  sim::ConsoleCapture cap;
  test_timer(50);  // 100 ms at 500 ticks a second
  advance_ms(250);
  test_timer_stop();
  // Nothing may be printed after the stop, so the text below holds only the two expiries of the
  // first 250 ms.
  advance_ms(500);
  EXPECT_EQ(cap.text(),
            "Test Timer Start. Ticks = 100\n"
            "Time Out. GPIO51 High\nTest Timer Start. Ticks = 200\n"
            "Time Out. GPIO51 Low\nTest Timer Start. Ticks = 200\n");
}

}  // namespace
