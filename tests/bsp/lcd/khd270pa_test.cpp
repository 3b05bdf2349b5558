// The panel's serial register interface and power sequences, seen from the
// simulated panel behind the GPIO lines, and the brightness DAC.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "bsp/lcd/khd270pa.h"
#include "sim/board.h"
#include "sim/lcd.h"
#include "support/param_names.h"
#include "support/sim_fixture.h"
#include "vxworks.h"

namespace {

using Writes = std::vector<std::pair<uint16_t, uint16_t>>;

// Pairs of register and value in the order they must arrive. Registers 0x09 and 0x0A are left out
// here because expected_power_on adds them as separate steps.
const Writes kInit = {{0x01, 0x001D}, {0x02, 0}, {0x03, 0}, {0x04, 0}, {0x05, 0x50A3}, {0x06, 0},
                      {0x07, 0},      {0x08, 0}, {0x10, 0}, {0x11, 0}, {0x12, 0},      {0x13, 0},
                      {0x14, 0},      {0x15, 0}, {0x16, 0}, {0x17, 0}, {0x18, 0},      {0x19, 0}};
// The register at index i receives column i of the kDisplay row, so the order and length of the
// two tables must stay in step.
const uint16_t kDisplayRegs[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x10,
                                 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
// One row for each mode. Modes 1 and 2 differ only in the fifth column, register 0x05: 0x5003
// against 0x4003.
const uint16_t kDisplay[3][18] = {
    {0xE09D, 0x0204, 0x2100, 0x1000, 0x5003, 0x0003, 0x0062, 0x0800, 0x0000, 0x0000, 0x000F, 0x1F00,
     0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000},
    {0xE09D, 0x0204, 0x0100, 0x3000, 0x5003, 0x0005, 0x0062, 0x0C00, 0x0103, 0x0301, 0x1F0F, 0x1F0F,
     0x0707, 0x0307, 0x0707, 0x0000, 0x0004, 0x0000},
    {0xE09D, 0x0204, 0x0100, 0x3000, 0x4003, 0x0005, 0x0062, 0x0C00, 0x0103, 0x0301, 0x1F0F, 0x1F0F,
     0x0707, 0x0307, 0x0707, 0x0000, 0x0004, 0x0000},
};

// Builds the whole write log of a power-on. A mode outside 0 to 2 leaves out only the 18 display
// registers; the steps before and after them are still expected, 23 writes instead of 41.
Writes expected_power_on(int mode) {
  Writes w = kInit;
  w.push_back({0x09, 0x4000});
  w.push_back({0x0A, 0x2000});
  w.push_back({0x09, 0x4055});
  if (mode >= 0 && mode <= 2)
    for (int i = 0; i < 18; ++i) w.push_back({kDisplayRegs[i], kDisplay[mode][i]});
  w.push_back({0x09, 0x4A55});
  // Register 0x05 is written last and ends at 0x5003 in every mode, including mode 2, whose table
  // has just set it to 0x4003.
  w.push_back({0x05, 0x5003});
  return w;
}

// Tests call the panel driver and then read what the simulated panel took from the GPIO lines: the
// register writes, the log with its times and the power state. SetUp does not power the panel on,
// so a test that needs it lit runs the sequence first, through run_task, because the sequences
// wait for ticks.
class Panel : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    sysClkRateSet(500);
    sim::lcd_model_reset();
    SPI_INIT();
  }
  void TearDown() override {
    sim::lcd_model_reset();
    ManualClockTest::TearDown();
  }
  // Runs fn in a task and lets the simulated clock run until it is done.
  void run_task(std::function<void()> fn, uint64_t max_ms = 1000) {
    // A test may call run_task more than once; without this reset the second call would see the
    // first one's flag and return before its task had run.
    done_ = false;
    // The task gets its own copy of fn, while done_ is a member so that the task and the waiting
    // loop share it.
    spawn_fn("tPanelTest", [this, fn] {
      fn();
      done_ = true;
    });
    for (uint64_t t = 0; t < max_ms && !done_; t += 2) advance_ms(2);
    ASSERT_TRUE(done_.load());
  }
  std::atomic<bool> done_{false};
};

class PowerOnModes : public Panel, public ::testing::WithParamInterface<int> {};

TEST_P(PowerOnModes, RegistersArriveInTheSequencesOrder) {
  int mode = GetParam();
  sim::ConsoleCapture con;
  run_task([mode] { KHD270PA_power_on_sequence(mode); });
  EXPECT_EQ(sim::lcd_panel_writes(), expected_power_on(mode));
  EXPECT_EQ(sim::lcd_panel_power(), sim::PanelPower::DisplayOn);
  bool error = con.text().find("Error: Invalid mode of LCD initialization\n") != std::string::npos;
  // An invalid mode is reported on the console but does not stop the sequence: modes 3 and -1 also
  // end with the display on.
  EXPECT_EQ(error, mode < 0 || mode > 2);
  for (auto& r : sim::lcd_panel_log()) EXPECT_NE((int)r.kind, (int)sim::PanelEvent::BadTransfer);
}

INSTANTIATE_TEST_SUITE_P(Lcd, PowerOnModes, ::testing::Values(0, 1, 2, 3, -1),
                         value_names());

TEST_F(Panel, PowerOnWaitsItsTicksBetweenTheGroups) {
  run_task([] { KHD270PA_power_on_sequence(2); });
  auto log = sim::lcd_panel_log();
  ASSERT_FALSE(log.empty());
  ASSERT_EQ((int)log[0].kind, (int)sim::PanelEvent::Reset);
  // Some registers are written several times in one sequence, so a step is looked up by register
  // and value together; the first match in the log is taken.
  auto write_at = [&](uint16_t reg, uint16_t value) -> uint64_t {
    for (auto& r : log)
      if (r.kind == sim::PanelEvent::Write && r.reg == reg && r.value == value) return r.at_ns;
    ADD_FAILURE() << "no write of " << reg;
    return 0;
  };
  uint64_t reset = log[0].at_ns;
  const uint64_t tick = 2 * sim::kMs;
  // reset held 10 ticks, then 10 more before the first register
  EXPECT_GE(write_at(0x01, 0x001D) - reset, 20 * tick - tick);  // a delay may end up to a tick early
  EXPECT_GE(write_at(0x09, 0x4055) - write_at(0x0A, 0x2000), 40 * tick - tick);
  EXPECT_GE(write_at(0x09, 0x4A55) - write_at(0x19, 0x0000), 60 * tick - tick);
  auto edges = sim::gpio_history(46);
  ASSERT_GE(edges.size(), 2u);
  EXPECT_EQ(edges[edges.size() - 2].level, 0);
  EXPECT_EQ(edges.back().level, 1);
  EXPECT_GE(edges.back().at - edges[edges.size() - 2].at, 10 * tick - tick);
}

TEST_F(Panel, SelectSendsStartByteThenValueMsbFirstUnderOneChipSelect) {
  // the lines' changes in the order they happen
  std::vector<std::pair<int, int>> edges;
  // One hook collects the clock (40), data (42) and chip select (49) changes in a single list,
  // because the decoding below depends on their order across the lines.
  int hook = sim::gpio_add_output_hook([&](int line, int level) {
    if (line == 40 || line == 42 || line == 49) edges.emplace_back(line, level);
  });
  SPI_WRITE_DATA(SPI_KIND_SELECT, 0x05);
  // The hook holds a reference to the local edge list, so it has to be removed before the test
  // returns.
  sim::gpio_remove_output_hook(hook);
  int cs_pulses = 0, data = 1, bits = 0;
  bool selected = false;
  uint32_t word = 0;
  for (auto [line, level] : edges) {
    if (line == 49) {
      if (!level) ++cs_pulses;
      selected = !level;
    } else if (line == 42) {
      data = level;
    } else if (line == 40 && level == 1 && selected) {
      // A bit is taken at the rising clock edge while the chip is selected, from the last level
      // seen on the data line. Shifting left puts the first bit sent at the top of the word.
      word = word << 1 | (uint32_t)data;
      ++bits;
    }
  }
  EXPECT_EQ(cs_pulses, 1);
  EXPECT_FALSE(selected);
  EXPECT_EQ(bits, 24);
  // The 24 bits are the start byte 0x74 followed by the 16-bit value 0x0005.
  EXPECT_EQ(word, 0x740005u);
}

TEST_F(Panel, AnyKindButOneSelects) {
  // Kind 7 must behave like a select: the write that follows carries no register number, so the
  // value reaches 0x0B only if this call chose it.
  SPI_WRITE_DATA(7, 0x0B);
  SPI_WRITE_DATA(SPI_KIND_WRITE, 0x1234);
  EXPECT_EQ(sim::lcd_panel_register(0x0B), 0x1234);
}

TEST_F(Panel, PowerOffSequence) {
  run_task([] { KHD270PA_power_on_sequence(2); });
  // Clearing the log leaves only the power-off writes for the comparison below.
  sim::lcd_panel_log_clear();
  run_task([] { KHD270PA_power_off_sequence(); });
  Writes expect = {{0x09, 0x4055}, {0x05, 0x4003}, {0x0A, 0x0000}, {0x09, 0x4000}};
  EXPECT_EQ(sim::lcd_panel_writes(), expect);
  EXPECT_EQ(sim::lcd_panel_power(), sim::PanelPower::Off);
  auto log = sim::lcd_panel_log();
  // The wait lies within the last three log entries. A tick is 2 ms, and the bound of 1 ms allows
  // for a delay that ends early.
  EXPECT_GE(log.back().at_ns - log[log.size() - 3].at_ns, 1 * sim::kMs);  // the one tick
}

TEST_F(Panel, ResetLockReleasesTheResetLine) {
  KHD270PA_reset(1);
  EXPECT_TRUE(sim::gpio_is_output(46));
  KHD270PA_reset_lock();
  // The lock turns the line into an input instead of driving it high, and the panel must still
  // count as out of reset.
  EXPECT_FALSE(sim::gpio_is_output(46));
  EXPECT_FALSE(sim::lcd_panel_in_reset());
}

// `value` is the expected register content and is looked at only when `writes` is true.
struct DacCase {
  int level;
  bool writes;
  uint32_t value;
};

class Brightness : public Panel, public ::testing::WithParamInterface<DacCase> {};

TEST_P(Brightness, LevelOrC0GoesToBothRegisters) {
  const DacCase& c = GetParam();
  // Level 5 leaves 0xC5 in the register, which a refused level must not change.
  lcd_dac_control(5);  // a known value first
  size_t before = sim::lcd_dac_log().size();
  lcd_dac_control(c.level);
  auto log = sim::lcd_dac_log();
  if (!c.writes) {
    EXPECT_EQ(log.size(), before);
    EXPECT_EQ(sim::lcd_dac_value(0), 0xC5u);
    return;
  }
  // An accepted level adds two log entries, one for each register. Level 20 is 0x14, and with 0xC0
  // gives 0xD4; 63 gives 0xFF and is the highest level that fits below those two bits.
  ASSERT_EQ(log.size(), before + 2);
  EXPECT_EQ(sim::lcd_dac_value(0), c.value);
  EXPECT_EQ(sim::lcd_dac_value(1), c.value);
}

// The levels the call manager's brightness control uses (21 ... 0 and 63),
// the board reset's 20, and the ones refused.
INSTANTIATE_TEST_SUITE_P(Lcd, Brightness,
                         ::testing::Values(DacCase{0, true, 0xC0}, DacCase{3, true, 0xC3},
                                           DacCase{20, true, 0xD4}, DacCase{21, true, 0xD5},
                                           DacCase{63, true, 0xFF}, DacCase{64, false, 0},
                                           DacCase{200, false, 0}, DacCase{-1, false, 0}),
                         case_names([](const DacCase& c) { return "level " + param_names::text(c.level); }));

}  // namespace
