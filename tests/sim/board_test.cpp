// The board model: GPIO lines and their history, the register space, the
// key matrix as the keypad block and plain GPIO reads see it, the timers and
// their interrupt lines, the external watchdog, the board reset with its warm
// RAM, the Ethernet capture and the console commands.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "sim/board.h"
#include "sim/shell.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"
#include "vxworks.h"

namespace {

class BoardTest : public ManualClockTest {};

TEST_F(BoardTest, OutputLevelsAreKeptWithTheirTimes) {
  ASSERT_EQ(tnetv1050_gpio_ctrl(51, GPIO_PIN, GPIO_OUTPUT_PIN), 0);
  EXPECT_TRUE(sim::gpio_is_output(51));
  advance_ms(5);
  tnetv1050_gpio_out(51, 1);
  advance_ms(5);
  tnetv1050_gpio_out(51, 1);  // no change: no edge
  tnetv1050_gpio_out(51, 0);
  auto h = sim::gpio_history(51);
  ASSERT_EQ(h.size(), 3u);  // driven low when made an output, then high, then low
  EXPECT_EQ(h[0].level, 0);
  EXPECT_EQ(h[1].level, 1);
  EXPECT_EQ(h[1].at, 5 * sim::kMs);
  EXPECT_EQ(h[2].at, 10 * sim::kMs);
  EXPECT_EQ(sim::gpio_toggles(51), 2u);
}

TEST_F(BoardTest, InputLinesReadWhatTheWorldSets) {
  tnetv1050_gpio_ctrl(44, GPIO_PIN, GPIO_INPUT_PIN);
  EXPECT_EQ(tnetv1050_gpio_in(44), 0);
  sim::wheel_set_phase(1);
  EXPECT_EQ(tnetv1050_gpio_in(44), 1);
  EXPECT_EQ(tnetv1050_gpio_in(45), 0);
  EXPECT_EQ(tnetv1050_gpio_in(0), 1) << "the handset starts on the hook";
  sim::hook_off();
  EXPECT_EQ(tnetv1050_gpio_in(0), 0);
  EXPECT_EQ(mmio_read32(GPIO_IN_REG) & 1u, 0u);
  // an output drives its own level, whatever the world sets
  tnetv1050_gpio_out(44, 0);
  tnetv1050_gpio_ctrl(44, GPIO_PIN, GPIO_OUTPUT_PIN);
  EXPECT_EQ(tnetv1050_gpio_in(44), 0);
}

TEST_F(BoardTest, BadLinesAndArgumentsAreRefused) {
  struct Case { int pin, mode, dir; };
  static const Case kCases[] = {{-1, 1, 1}, {64, 1, 1}, {3, 2, 1}, {3, 1, 2}};
  for (auto& c : kCases) EXPECT_EQ(tnetv1050_gpio_ctrl(c.pin, c.mode, c.dir), -1) << c.pin;
  EXPECT_EQ(tnetv1050_gpio_out(64, 1), -1);
  EXPECT_EQ(tnetv1050_gpio_in(-3), -1);
}

TEST_F(BoardTest, GpioRegistersAndOutputHooksAgree) {
  std::vector<std::pair<int, int>> seen;
  int h = sim::gpio_add_output_hook([&](int line, int level) { seen.emplace_back(line, level); });
  mmio_write32(GPIO_EN_REG + 4, 1u << (42 - 32));
  mmio_write32(GPIO_DIR_REG + 4, ~(1u << (42 - 32)));  // 42 an output
  mmio_write32(GPIO_OUT_REG + 4, 1u << (42 - 32));
  EXPECT_EQ(sim::gpio_level(42), 1);
  EXPECT_TRUE(sim::gpio_is_gpio(42));
  EXPECT_EQ(mmio_read32(GPIO_OUT_REG + 4), 1u << (42 - 32));
  sim::gpio_remove_output_hook(h);
  tnetv1050_gpio_out(42, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(42, 0));
  EXPECT_EQ(seen[1], std::make_pair(42, 1));
}

// The keypad block: rows driven through the output register, columns read
// through the input register.
class MatrixTest : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    ti_kpad_config cfg{KEYPAD_BASE, 3, tnetv1050_vbus_freq_get(), 0xFF, 0xFF00};
    kc = ti_kpad_hal_init(&cfg);
    ASSERT_NE(kc, nullptr);
    ASSERT_EQ(ti_kpad_hal_start(kc), 0);
  }
  uint32_t columns_with_rows_driven(uint32_t out) {
    mmio_write32(KEYPAD_BASE + KPAD_OUT_OFS, out);
    return mmio_read32(KEYPAD_BASE + KPAD_IN_OFS) & 0xFF;
  }
  ti_kpad_ctrl* kc = nullptr;
};

TEST_F(MatrixTest, TheHalDescribesTheLines) {
  EXPECT_EQ(kc->row_count, 8u);
  EXPECT_EQ(kc->column_count, 8u);
  EXPECT_EQ(kc->row_line[0], 8);
  EXPECT_EQ(kc->column_line[7], 7);
  EXPECT_EQ(kc->rows_in_low_half, 0u);
  ti_kpad_config overlap{KEYPAD_BASE, 3, 1, 0x1FF, 0xFF00};
  EXPECT_EQ(ti_kpad_hal_init(&overlap), nullptr);
  ti_kpad_config wide{KEYPAD_BASE, 3, 1, 0x1FF, 0xFE00};
  EXPECT_EQ(ti_kpad_hal_init(&wide), nullptr) << "nine sensed lines";
}

TEST_F(MatrixTest, ColumnsFollowTheRowsOfPressedKeys) {
  struct Case {
    std::vector<std::pair<int, int>> keys;
    uint32_t out;       // rows driven high (bits 8-15); the rest low
    uint32_t columns;   // what the input register reads
  };
  static const Case kCases[] = {
      {{}, 0x0000, 0xFF},
      {{{1, 1}}, 0x0000, 0xFD},              // all rows low: column 1 low
      {{{1, 1}}, 0x0200, 0xFF},              // its row driven high: column high
      {{{1, 1}}, 0x0100, 0xFD},              // another row high: still low
      {{{1, 3}, {4, 3}}, 0x0200, 0xFF},      // one row of two high wins
      {{{1, 3}, {4, 3}}, 0x0400, 0xF7},      // neither high: low
      {{{0, 0}, {2, 5}}, 0x0000, 0xDE},
  };
  for (auto& c : kCases) {
    sim::key_release_all();
    for (auto& k : c.keys) sim::key_press(k.first, k.second);
    EXPECT_EQ(columns_with_rows_driven(c.out), c.columns) << "out 0x" << std::hex << c.out;
  }
}

TEST_F(MatrixTest, ChangesLatchInTheStatusRegister) {
  mmio_write32(KEYPAD_BASE + KPAD_STATUS_OFS, 0xFFFFFFFF);
  columns_with_rows_driven(0);
  mmio_write32(KEYPAD_BASE + KPAD_STATUS_OFS, 0xFFFF0000);
  sim::key_press(2, 2);
  columns_with_rows_driven(0);
  EXPECT_NE(mmio_read32(KEYPAD_BASE + KPAD_STATUS_OFS) & 0xFFFF0000, 0u);
  mmio_write32(KEYPAD_BASE + KPAD_STATUS_OFS, 0xFFFF0000);
  EXPECT_EQ(mmio_read32(KEYPAD_BASE + KPAD_STATUS_OFS) & 0xFFFF0000, 0u);
}

// Keys held at power-on are read with GPIO drives and reads of lines 8-18:
// lines 8, 9 and 10 high, the drive line low, the sense line read.
TEST_F(BoardTest, KeysHeldAtPowerOnReadThroughGpio) {
  struct Case { int drive, sense, row, column; bool held; };
  static const Case kCases[] = {
      {11, 17, 3, 2, true},  {11, 17, 3, 2, false}, {12, 18, 4, 3, true},
      {14, 18, 6, 3, true},  {14, 18, 4, 3, false},
  };
  for (auto& c : kCases) {
    sim::key_release_all();
    if (c.held) sim::key_press(c.row, c.column);
    else sim::key_press(c.row == 4 ? 4 : 5, c.column);  // a key elsewhere in the column
    for (int line = 8; line <= 10; ++line) {
      tnetv1050_gpio_ctrl(line, GPIO_PIN, GPIO_OUTPUT_PIN);
      tnetv1050_gpio_out(line, 1);
    }
    tnetv1050_gpio_ctrl(c.drive, GPIO_PIN, GPIO_OUTPUT_PIN);
    tnetv1050_gpio_ctrl(c.sense, GPIO_PIN, GPIO_INPUT_PIN);
    tnetv1050_gpio_out(c.drive, 0);
    EXPECT_EQ(tnetv1050_gpio_in(c.sense), c.held ? 0 : 1) << c.drive << "-" << c.sense;
    tnetv1050_gpio_ctrl(c.drive, GPIO_PIN, GPIO_INPUT_PIN);
  }
}

std::atomic<int> g_ticks[2];
void count_tick(intptr_t which) { ++g_ticks[which]; }

TEST_F(BoardTest, TimersCallTheirInterruptHandlersAtTheirPeriod) {
  g_ticks[0] = g_ticks[1] = 0;
  uint32_t bus = tnetv1050_vbus_freq_get();
  ASSERT_EQ(sysHwIntConnect(INT_LINE_TIMER0, count_tick, 0), 0);
  ASSERT_EQ(sysHwIntConnect(INT_LINE_TIMER1, count_tick, 1), 0);
  sysHwIntEnable(INT_LINE_TIMER0);
  sysHwIntEnable(INT_LINE_TIMER1);
  ASSERT_EQ(timer16_set_params(TIMER0_BASE, bus, TIMER_MODE_PERIODIC, 3000), 0);
  ASSERT_EQ(timer16_set_params(TIMER1_BASE, bus, TIMER_MODE_PERIODIC, 10000), 0);
  timer16_ctrl(TIMER0_BASE, 1);
  timer16_ctrl(TIMER1_BASE, 1);
  advance_ms(300);
  EXPECT_EQ(g_ticks[0].load(), 100);
  EXPECT_EQ(g_ticks[1].load(), 30);
  sysHwIntDisable(INT_LINE_TIMER1);  // the line masked: no calls, the timer runs on
  advance_ms(100);
  EXPECT_EQ(g_ticks[1].load(), 30);
  EXPECT_TRUE(sim::timer_is_running(1));
  timer16_ctrl(TIMER0_BASE, 0);
  advance_ms(30);
  EXPECT_EQ(g_ticks[0].load(), 133);
  // a timer held in reset stops and forgets its parameters
  tnetv1050_reset_ctrl(RESET_MODULE_TIMER1, 0);
  EXPECT_FALSE(sim::timer_is_running(1));
  EXPECT_EQ(timer16_ctrl(TIMER1_BASE, 1), -1);
  tnetv1050_reset_ctrl(RESET_MODULE_TIMER1, 1);
  EXPECT_EQ(timer16_ctrl(TIMER1_BASE, 1), -1) << "not programmed since the reset";
}

TEST_F(BoardTest, TimerParametersOutOfReachAreRefused) {
  struct Case { uint32_t base, freq; int mode; uint32_t period_us; int rc; };
  static const Case kCases[] = {
      {TIMER0_BASE, 125000000, 2, 100000, 0},
      {TIMER1_BASE, 125000000, 1, 10, 0},
      {0xA8610E00, 125000000, 2, 1000, -1},       // no such timer
      {TIMER0_BASE, 125000000, 3, 1000, -1},       // no such mode
      {TIMER0_BASE, 125000000, 2, 0, -1},
      {TIMER0_BASE, 0, 2, 1000, -1},
      {TIMER0_BASE, 125000000, 2, 40000000, -1},   // past the 16-bit count and its prescaler
      {TIMER0_BASE, 1000000, 2, 40000000, 0},      // within reach at a slower clock
  };
  for (auto& c : kCases)
    EXPECT_EQ(timer16_set_params(c.base, c.freq, c.mode, c.period_us), c.rc) << c.period_us;
}

// The firmware entry a reset starts, for these tests.
std::atomic<int> g_boots{0};
void count_boot() {
  ++g_boots;
  for (;;) taskDelay(1000);  // the firmware runs on
}

TEST_F(BoardTest, TheWatchdogResetsWhenTheTogglesStop) {
  g_boots = 0;
  sim::board_set_entry(count_boot);
  tnetv1050_gpio_ctrl(51, GPIO_PIN, GPIO_OUTPUT_PIN);
  EXPECT_FALSE(sim::watchdog_armed()) << "armed only by the first toggle";
  int level = 0;
  for (int i = 0; i < 20; ++i) {  // toggling every 100 ms keeps the board up
    tnetv1050_gpio_out(51, level ^= 1);
    advance_ms(100);
  }
  EXPECT_TRUE(sim::watchdog_armed());
  EXPECT_EQ(sim::board_reset_count(), 0);
  advance_ms(1500);
  EXPECT_EQ(sim::board_reset_count(), 0) << "within the bound";
  advance_ms(300);
  ASSERT_EQ(sim::board_reset_count(), 1);
  EXPECT_EQ(sim::board_last_reset().mode, sim::kResetWatchdog);
  EXPECT_EQ(g_boots.load(), 1);
  EXPECT_FALSE(sim::watchdog_armed()) << "a new power-on: armed again by the next toggle";
}

TEST_F(BoardTest, AWatchdogSwitchedOffNeverResets) {
  sim::watchdog_set_enabled(false);
  tnetv1050_gpio_ctrl(51, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_out(51, 1);
  advance_ms(5000);
  EXPECT_EQ(sim::board_reset_count(), 0);
  EXPECT_EQ(sim::watchdog_toggles(), 1u);
}

std::atomic<int> g_victim_ran{0};

TEST_F(BoardTest, AResetStopsTheTasksAndKeepsWarmRamAndInputs) {
  g_boots = 0;
  sim::board_set_entry(count_boot);
  spawn_fn("tVictim", [] {
    for (;;) { ++g_victim_ran; taskDelay(1); }
  });
  settle();
  uint8_t* w = board_warm_ram(WARM_RAM_ADDR + 16, 4);
  ASSERT_NE(w, nullptr);
  std::memcpy(w, "EXC!", 4);
  sim::key_press(3, 3);
  sim::hook_off();
  tnetv1050_gpio_ctrl(5, GPIO_PIN, GPIO_OUTPUT_PIN);
  sim::board_reset(sim::kResetSoftware, "[test]software reset");
  settle();
  EXPECT_EQ(sim::board_reset_count(), 1);
  EXPECT_EQ(sim::board_last_reset().reason, "[test]software reset");
  EXPECT_EQ(taskNameToId("tVictim"), ERROR);
  EXPECT_NE(taskNameToId("tRootTask"), ERROR);
  EXPECT_EQ(g_boots.load(), 1);
  EXPECT_EQ(std::memcmp(board_warm_ram(WARM_RAM_ADDR + 16, 4), "EXC!", 4), 0);
  EXPECT_TRUE(sim::key_is_down(3, 3));
  EXPECT_TRUE(sim::hook_is_off());
  EXPECT_FALSE(sim::gpio_is_output(5)) << "the SoC's lines start as inputs again";
}

TEST_F(BoardTest, AResetFromATaskEndsThatTask) {
  g_boots = 0;
  sim::board_set_entry(count_boot);
  std::atomic<bool> returned{false};
  spawn_fn("tRebooter", [&] {
    mmio_write32(SW_RESET_REG, 2);  // the SoC's software reset, mode 2
    returned = true;
  });
  settle();
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(taskNameToId("tRebooter"), ERROR);
  ASSERT_EQ(sim::board_reset_count(), 1);
  EXPECT_EQ(sim::board_last_reset().mode, sim::kResetSoftware2);
  EXPECT_EQ(g_boots.load(), 1);
  mmio_write32(SW_RESET_REG, 7);  // not a reset mode
  settle();
  EXPECT_EQ(sim::board_reset_count(), 1);
}

// A test waits for a reset, however far off on the clock its cause lies,
// without polling: the wait moves the manual clock on until the firmware
// has started again, and gives up after its bound.
TEST_F(BoardTest, AWaitForAResetLastsUntilTheFirmwareStartedAgain) {
  g_boots = 0;
  sim::board_set_entry(count_boot);
  sysClkRateSet(500);
  int before = sim::board_reset_count();
  EXPECT_FALSE(sim::board_wait_reset(before, 50)) << "no reset comes";
  uint64_t start = sim::now_ms();
  spawn_fn("tLateReset", [] {
    taskDelay(75);  // 150 ms
    mmio_write32(SW_RESET_REG, 1);
  });
  ASSERT_TRUE(sim::board_wait_reset(before));
  EXPECT_EQ(sim::board_reset_count(), before + 1);
  EXPECT_EQ(g_boots.load(), 1) << "the entry ran before the wait ended";
  // the reset came when its cause was due; the clock then starts again
  // from 0 with the new start and stops once the firmware runs again
  EXPECT_GE(sim::board_last_reset().at / sim::kMs - start, 150u);
  EXPECT_LE(sim::board_last_reset().at / sim::kMs - start, 151u);
  EXPECT_LE(sim::now_ms(), 1u) << "the clock stops once the firmware runs again";
}

TEST_F(BoardTest, WarmRamBoundsAreChecked) {
  EXPECT_NE(board_warm_ram(WARM_RAM_ADDR, WARM_RAM_SIZE), nullptr);
  EXPECT_EQ(board_warm_ram(WARM_RAM_ADDR, WARM_RAM_SIZE + 1), nullptr);
  EXPECT_EQ(board_warm_ram(WARM_RAM_ADDR - 1, 1), nullptr);
  EXPECT_EQ(board_warm_ram(WARM_RAM_ADDR + WARM_RAM_SIZE, 1), nullptr);
}

TEST_F(BoardTest, FramesGoToTheCapture) {
  uint8_t f[60] = {0xFF, 0xFF};
  advance_ms(7);
  EXPECT_EQ(board_eth_send_frame(f, sizeof f), 60);
  EXPECT_EQ(board_eth_send_frame(f, 0), -1);
  EXPECT_EQ(board_eth_send_frame(nullptr, 60), -1);
  EXPECT_EQ(board_eth_send_frame(f, 1519), -1);
  auto frames = sim::eth_frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].at, 7 * sim::kMs);
  EXPECT_EQ(frames[0].bytes.size(), 60u);
  sim::eth_set_link(0, false);
  sim::eth_set_link(1, true, false, true);
  EXPECT_EQ(board_eth_port_status(), 0xA000u);
}

TEST_F(BoardTest, ConsoleCommandsWorkTheBoard) {
  sim::board_console_init();
  struct Case { const char* line; int rc; };
  static const Case kBad[] = {{"key 9 0", 0}, {"key 1", 0}, {"key 1 1 sometimes", 0}, {"hook sideways", 0},
                              {"wheel left", 0}, {"board explode", 0}};
  for (auto& c : kBad) EXPECT_EQ(sim::shell_execute(c.line), c.rc) << c.line;
  EXPECT_FALSE(sim::key_is_down(1, 1));

  sim::shell_execute("hook off");
  EXPECT_TRUE(sim::hook_is_off());
  sim::shell_execute("hook on");
  EXPECT_FALSE(sim::hook_is_off());
  sim::shell_execute("key 2 4 down");
  EXPECT_TRUE(sim::key_is_down(2, 4));
  sim::shell_execute("key 2 4 up");
  EXPECT_FALSE(sim::key_is_down(2, 4));
  sim::shell_execute("key 1 1 50");
  EXPECT_TRUE(sim::key_is_down(1, 1));
  advance_ms(50);
  EXPECT_FALSE(sim::key_is_down(1, 1));
  sim::shell_execute("board watchdog 2500");
  EXPECT_EQ(sim::watchdog_bound_ms(), 2500u);
  sim::shell_execute("board link lan down");
  EXPECT_EQ(board_eth_port_status() & 0x80, 0u);
}

TEST_F(BoardTest, TheWheelTurnsThroughItsPhases) {
  struct Case { int detents; std::vector<int> phases; };
  static const Case kCases[] = {{1, {1, 3, 2, 0}}, {-1, {2, 3, 1, 0}}};
  for (auto& c : kCases) {
    sim::wheel_turn(c.detents, 4);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
      advance_ms(4);
      seen.push_back(sim::wheel_phase());
    }
    EXPECT_EQ(seen, c.phases) << c.detents;
  }
}

// The telephone program starts afresh at a reset and finds the warm RAM and
// the reset record of the run before it.
TEST(BoardReexecChild, ReadsWhatTheRunBeforeLeft) {
  const char* dir = std::getenv("BOARD_REEXEC_PROBE");
  if (!dir) GTEST_SKIP() << "started by BoardReexec only";
  sim::set_state_dir(dir);
  bool ok = sim::board_reset_count() == 1 && sim::board_last_reset().reason == "[test]fresh start" &&
            std::memcmp(board_warm_ram(WARM_RAM_ADDR, 5), "WARM!", 5) == 0 &&
            ::access((std::string(dir) + "/board_warm.bin").c_str(), F_OK) != 0;
  if (!ok)
    std::fprintf(stderr, "probe: %d resets, reason '%s', warm %.5s\n", sim::board_reset_count(),
                 sim::board_last_reset().reason.c_str(), (const char*)board_warm_ram(WARM_RAM_ADDR, 5));
  std::_Exit(ok ? 42 : 1);
}

void reset_into_the_probe(const std::string& dir) {
  ::setenv("BOARD_REEXEC_PROBE", dir.c_str(), 1);
  sim::set_state_dir(dir);
  std::memcpy(board_warm_ram(WARM_RAM_ADDR, 5), "WARM!", 5);
  char self[] = "board_test";
  char filter[] = "--gtest_filter=BoardReexecChild.*";
  char* argv[] = {self, filter};
  sim::board_set_reexec(2, argv);
  sim::board_reset(sim::kResetSoftware, "[test]fresh start");
  std::_Exit(2);  // not reached when the program started afresh
}

TEST(BoardReexec, AResetWithoutAnEntryStartsTheProgramAfresh) {
  std::string dir = make_temp_dir("board-reexec");
  ASSERT_FALSE(dir.empty());
  EXPECT_EXIT(reset_into_the_probe(dir), ::testing::ExitedWithCode(42), "");
  ::rmdir(dir.c_str());
}

}  // namespace
