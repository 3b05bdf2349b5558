// The LED task: blink speeds, the ring-LED cadences with their timings,
// stopping a blink, the colours on the two lines, and a full queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pform/application/main/led.h"
#include "sim/board.h"
#include "sim/leds.h"
#include "support/sim_fixture.h"
#include "vxworks.h"

namespace {
// The LED's changes as (ms since `from`, lit) from `from` on.
std::vector<std::pair<uint64_t, bool>> changes(sim::Led led, sim::ns_t from) {
  std::vector<std::pair<uint64_t, bool>> v;
  // Strictly later than `from`: a change in that very nanosecond is left out, which matters to a
  // caller whose first change comes at once.
  for (const auto& c : sim::led_history(led))
    if (c.at > from) v.push_back({(c.at - from) / sim::kMs, c.lit});
  return v;
}
}  // namespace

class Leds : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // 500 ticks a second make one tick 2 ms, the unit behind the periods and tolerances in these
    // tests.
    sysClkRateSet(500);
    key_led_all(0);
    led_task_init();
    settle();
    // Done last, so that the changes made by the initialization are not counted in a test.
    for (int i = 0; i < sim::kLedCount; ++i) sim::led_clear_history(sim::Led(i));
  }
};

TEST_F(Leds, ABlinkAtSpeedThreeIsDarkThenLitEveryQuarterSecondUntilTurnedOn) {
  // Lit beforehand, so that the blink's first step to dark is a real change.
  led_control(LED_SPEAKER, 1);
  sim::ns_t t0 = sim::now_ns();
  ASSERT_EQ(led_report_message(LED_FLICKER_EVENT, LED_SPEAKER, 1, 3), 1);
  advance_ms(1010);
  auto v = changes(sim::Led::Speaker, t0);
  ASSERT_GE(v.size(), 4u);
  EXPECT_FALSE(v[0].second);
  EXPECT_LE(v[0].first, 2u) << "dark at the next clock tick";
  // Changes alternate from dark at index 0, so the odd ones are lit.
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(v[i].first - v[i - 1].first, 250u) << i;
    EXPECT_EQ(v[i].second, i % 2 == 1);
  }
  ASSERT_EQ(led_report_message(LED_ON_EVENT, LED_SPEAKER, 1, 0), 1);
  advance_ms(10);
  EXPECT_TRUE(sim::led_lit(sim::Led::Speaker));
  size_t n = sim::led_history(sim::Led::Speaker).size();
  advance_ms(1000);
  EXPECT_EQ(sim::led_history(sim::Led::Speaker).size(), n) << "the blink has stopped";
}

TEST_F(Leds, BlinkPeriodsFollowTheSpeeds) {
  // Indexed by speed; entry 0 is not used. An odd number of milliseconds cannot be met with 2 ms
  // ticks: speed 4 gets 62 ticks, 124 ms, and speed 5 gets 31 ticks, 62 ms. Speed 6 is as slow as
  // speed 1.
  const int want[7] = {0, 1000, 500, 250, 124, 62, 1000};  // whole ticks of 2 ms
  for (int speed = 1; speed <= 6; ++speed) EXPECT_EQ(led_blink_period_ticks(speed) * 2, (uint32_t)want[speed]) << speed;
}

TEST_F(Leds, RingCadenceTwoFollowsItsOnAndOffTimesAndAnOffOfTheSecondIdEndsIt) {
  ring_led_cadence = 2;
  advance_ms(10);
  // One nanosecond back, because changes() drops a change that falls exactly on its start.
  sim::ns_t t0 = sim::now_ns() - 1;  // the first change comes at once
  ASSERT_EQ(led_report_message(LED_RING_EVENT, LED_RING, 1, 0), 1);
  // One round lasts 5 x 200 + 4000 = 5000 ms. The window covers the second round up to its long
  // dark time and ends before the third begins at 10000 ms.
  advance_ms(9800);
  auto v = changes(sim::Led::RingFirst, t0);
  // lit 200, dark 200, lit 200, dark 200, lit 200, dark 4000, and again
  const std::vector<std::pair<uint64_t, bool>> want = {{0, true},    {200, false},  {400, true},
                                                       {600, false}, {800, true},   {1000, false},
                                                       {5000, true}, {5200, false}, {5400, true},
                                                       {5600, false}, {5800, true}, {6000, false}};
  ASSERT_GE(v.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR((double)v[i].first, (double)want[i].first, 2.0) << i;
    EXPECT_EQ(v[i].second, want[i].second) << i;
  }
  // The cadence was started under LED_RING; an off for the other id has to end it too.
  ASSERT_EQ(led_report_message(LED_OFF_EVENT, LED_RING2, 0, 0), 1);
  advance_ms(10);
  size_t n = sim::led_history(sim::Led::RingFirst).size();
  // Longer than a whole 5000 ms round, so a cadence still running would show a change even if it
  // was in its long dark time.
  advance_ms(6000);
  EXPECT_EQ(sim::led_history(sim::Led::RingFirst).size(), n) << "the cadence has ended";
  EXPECT_FALSE(sim::led_lit(sim::Led::RingFirst));
  // SetUp() does not reset this global, so it is put back for the tests that follow.
  ring_led_cadence = 0;
}

TEST_F(Leds, ColourThreeDrivesBothRingLinesLowAndColourZeroBothHigh) {
  // The lines are active low. Colour 3 lights both, colour 2 only the second, and colour 0 leaves
  // both at level 1, which is dark.
  led_control(LED_RING, 3);
  EXPECT_TRUE(sim::led_lit(sim::Led::RingFirst));
  EXPECT_TRUE(sim::led_lit(sim::Led::RingSecond));
  led_control(LED_RING, 2);
  EXPECT_FALSE(sim::led_lit(sim::Led::RingFirst));
  EXPECT_TRUE(sim::led_lit(sim::Led::RingSecond));
  led_control(LED_RING, 0);
  EXPECT_EQ(sim::gpio_level(6), 1);
  EXPECT_EQ(sim::gpio_level(7), 1);
}

TEST_F(Leds, AnEleventhBlinkFindsNoTimer) {
  // Ids 0 to 9 take all ten blink timers. The eleventh request still returns 1, because it only
  // has to fit the queue; the lack of a timer shows when the task handles it.
  for (uint32_t id = 0; id < 10; ++id) ASSERT_EQ(led_report_message(LED_FLICKER_EVENT, id, 1, 1), 1);
  advance_ms(10);
  sim::ConsoleCapture cap;
  ASSERT_EQ(led_report_message(LED_FLICKER_EVENT, LED_HOLD, 1, 1), 1);
  // Longer than the 1000 ms period of speed 1, so a blink that had started would have left a
  // change.
  advance_ms(1500);
  EXPECT_NE(cap.text().find("Full run timer\n"), std::string::npos);
  EXPECT_TRUE(sim::led_history(sim::Led::Hold).empty());
}

TEST_F(Leds, FortyPendingRequestsRefuseTheNext) {
  TASK_ID t = taskNameToId("tMVX_LED");
  ASSERT_NE(t, ERROR);
  // With its task suspended nothing drains the queue, so exactly 40 requests fill it.
  taskSuspend(t);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(led_report_message(LED_ON_EVENT, LED_HOLD, 1, 0), 1) << i;
  sim::ConsoleCapture cap;
  EXPECT_EQ(led_report_message(LED_ON_EVENT, LED_HOLD, 1, 0), 0);
  EXPECT_NE(cap.text().find("[led_report_message]Queue error(rc="), std::string::npos) << cap.text();
  // The refused request must not harm those already queued: once resumed, the task works through
  // them and the LED lights.
  taskResume(t);
  advance_ms(10);
  EXPECT_TRUE(sim::led_lit(sim::Led::Hold));
}

TEST_F(Leds, EpldLedWordsAreKeptWithTheirHistory) {
  // Two writes to the same word: the value read back is the later one, while the history keeps
  // both, oldest first.
  epld_light_led(3, 0x8000);
  epld_light_led(3, 0x4000);
  EXPECT_EQ(sim::epld_led_value(3), 0x4000);
  auto h = sim::epld_led_history(3);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].value, 0x8000);
}
