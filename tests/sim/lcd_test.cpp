// The LCD of the simulated board: the panel decodes bit-banged transfers
// into register writes, the raster controller shows a frame buffer, and
// snapshots turn the shown frame into pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/lcd.h"
#include "sim/shell.h"
#include "support/sim_fixture.h"

namespace {

using sim::PanelEvent;

// Clocks `bits` bits of `word` (most significant first) under one chip
// select pulse, straight onto the panel's lines.
void transfer(uint32_t word, int bits, bool sample_on_rising = true) {
  sim::lcd_panel_gpio(sim::LCD_GPIO_CHIP_SELECT, 0);
  // Data is set while the clock is low, so the rising edge finds the bit in place. Counting down
  // from bits - 1 sends the top bit first: with 25 bits, 0x1761234 goes out as an extra leading 1
  // followed by 0x761234.
  for (int b = bits - 1; b >= 0; --b) {
    sim::lcd_panel_gpio(sim::LCD_GPIO_CLOCK, 0);
    sim::lcd_panel_gpio(sim::LCD_GPIO_DATA, (int)((word >> b) & 1));
    sim::lcd_panel_gpio(sim::LCD_GPIO_CLOCK, 1);
    // a data change while the clock is high must not count
    if (!sample_on_rising) sim::lcd_panel_gpio(sim::LCD_GPIO_DATA, (int)(~(word >> b) & 1));
  }
  // The clock is still high from the last bit here, so parking the data line high adds no bit
  // before chip select ends the transfer.
  sim::lcd_panel_gpio(sim::LCD_GPIO_DATA, 1);
  sim::lcd_panel_gpio(sim::LCD_GPIO_CHIP_SELECT, 1);
}

// The panel and raster model is reached through free functions and keeps its state between calls,
// so it is reset on both sides of a test. A register or log entry left by one test would otherwise
// show up in the next.
class LcdModel : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    sim::lcd_model_reset();
  }
  void TearDown() override {
    sim::lcd_model_reset();
    ManualClockTest::TearDown();
  }
};

struct TransferCase {
  const char* name;
  std::vector<std::pair<uint32_t, int>> words;   // (word, bits)
  std::vector<PanelEvent> events;
  uint8_t reg;
  uint16_t value;   // the register's value afterwards
};

// The top byte tells the two transfers apart: 0x74 selects the register named in the low 16 bits,
// 0x76 writes the low 16 bits to it. So 0x740005 then 0x765003 leaves 0x5003 in register 5. The
// selection outlives a write, as the last row shows, but a refused register number such as 0x100
// selects nothing, so the write after it is refused too.
const TransferCase kTransfers[] = {
    {"select_then_write", {{0x740005, 24}, {0x765003, 24}}, {PanelEvent::Select, PanelEvent::Write}, 5, 0x5003},
    {"write_without_select", {{0x761234, 24}}, {PanelEvent::BadTransfer}, 0, 0},
    {"short_transfer", {{0x74000A, 24}, {0x3B0000, 23}}, {PanelEvent::Select, PanelEvent::BadTransfer}, 0x0A, 0},
    {"long_transfer", {{0x74000A, 24}, {0x1761234, 25}}, {PanelEvent::Select, PanelEvent::BadTransfer}, 0x0A, 0},
    {"unknown_start_byte", {{0x74000A, 24}, {0x751234, 24}}, {PanelEvent::Select, PanelEvent::BadTransfer}, 0x0A, 0},
    {"register_number_too_big", {{0x740100, 24}, {0x761234, 24}}, {PanelEvent::BadTransfer, PanelEvent::BadTransfer}, 0, 0},
    {"two_writes_one_select", {{0x740009, 24}, {0x764000, 24}, {0x764A55, 24}},
     {PanelEvent::Select, PanelEvent::Write, PanelEvent::Write}, 9, 0x4A55},
};

class PanelTransfers : public LcdModel, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(PanelTransfers, DecodesEachTransfer) {
  const TransferCase& c = GetParam();
  for (auto& [w, bits] : c.words) transfer(w, bits);
  auto log = sim::lcd_panel_log();
  // This has to be an ASSERT: the loop below indexes c.events by the log's length and would run
  // past its end if the log were longer.
  ASSERT_EQ(log.size(), c.events.size());
  for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ((int)log[i].kind, (int)c.events[i]) << i;
  // In the rows with a refused write the expected value is 0, which shows that no part of the
  // refused word reached the register.
  EXPECT_EQ(sim::lcd_panel_register(c.reg), c.value);
}

INSTANTIATE_TEST_SUITE_P(Lcd, PanelTransfers, ::testing::ValuesIn(kTransfers),
                         [](const auto& info) { return std::string(info.param.name); });

// Each data bit is inverted while the clock is still high, so a panel that sampled at any later
// moment would collect complemented bits and register 7 would not end up as 0xABCD.
TEST_F(LcdModel, TakesTheDataLineOnlyOnTheRisingClockEdge) {
  transfer(0x740007, 24, /*sample_on_rising=*/false);
  transfer(0x76ABCD, 24, false);
  EXPECT_EQ(sim::lcd_panel_register(7), 0xABCD);
}

TEST_F(LcdModel, ResetLineClearsTheRegistersAndThePowerState) {
  transfer(0x740009, 24);
  transfer(0x764A55, 24);
  EXPECT_EQ(sim::lcd_panel_power(), sim::PanelPower::DisplayOn);
  // The reset line is active low: 0 holds the panel in reset and the 1 further down releases it.
  sim::lcd_panel_gpio(sim::LCD_GPIO_RESET, 0);
  EXPECT_TRUE(sim::lcd_panel_in_reset());
  // clocking while held in reset writes nothing
  transfer(0x740009, 24);
  transfer(0x764055, 24);
  sim::lcd_panel_gpio(sim::LCD_GPIO_RESET, 1);
  // Register 9 must read 0 here, neither 0x4A55 from before the reset nor 0x4055 clocked in during
  // it.
  EXPECT_EQ(sim::lcd_panel_register(9), 0);
  EXPECT_EQ(sim::lcd_panel_power(), sim::PanelPower::Off);
}

TEST_F(LcdModel, BoardGpioEdgesReachThePanel) {
  for (int line : {40, 42, 49}) tnetv1050_gpio_ctrl(line, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_out(49, 1);
  tnetv1050_gpio_out(40, 1);
  tnetv1050_gpio_out(42, 1);
  auto send = [](uint32_t word) {
    tnetv1050_gpio_out(49, 0);
    for (int b = 23; b >= 0; --b) {
      tnetv1050_gpio_out(40, 0);
      tnetv1050_gpio_out(42, (int)((word >> b) & 1));
      tnetv1050_gpio_out(40, 1);
    }
    tnetv1050_gpio_out(42, 1);
    tnetv1050_gpio_out(49, 1);
  };
  send(0x740012);
  send(0x761F0F);
  // Two transfers went out but one write is expected, because the register select is not listed as
  // a write. The entry pairs the register with its value, (0x12, 0x1F0F).
  auto w = sim::lcd_panel_writes();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].first, 0x12);
  EXPECT_EQ(w[0].second, 0x1F0F);
}

TEST_F(LcdModel, DacRegistersAnswerOnTheBoardsRegisterSpace) {
  mmio_write32(LCD_DAC_REG_A, 0xD4);
  mmio_write32(LCD_DAC_REG_B, 0xC5);
  EXPECT_EQ(sim::lcd_dac_value(0), 0xD4u);
  EXPECT_EQ(sim::lcd_dac_value(1), 0xC5u);
  EXPECT_EQ(mmio_read32(LCD_DAC_REG_A), 0xD4u);
  // The read back above has already happened, so a count of two also shows that reads are not
  // logged.
  ASSERT_EQ(sim::lcd_dac_log().size(), 2u);
}

struct HalCase {
  const char* name;
  lcd_hal_panel panel;
  lcd_hal_cfg cfg;
  int result;
};

// Each refused row differs from the accepted first row in one value, so a failure points at one
// check. For instance 960 samples are 60 times 16, while 950 leaves a remainder of 6.
const HalCase kHal[] = {
    {"the_telephones_panel", {"p", 960, 245, 49, 49, 39, 0, 9, 0}, {LCD_HAL_MODE_ACTIVE, 16, 3, 16}, 0},
    {"samples_not_a_multiple_of_16", {"p", 950, 245, 49, 49, 39, 0, 9, 0}, {LCD_HAL_MODE_ACTIVE, 16, 3, 16}, -1},
    {"too_many_lines", {"p", 960, 2000, 49, 49, 39, 0, 9, 0}, {LCD_HAL_MODE_ACTIVE, 16, 3, 16}, -1},
    {"sync_too_wide", {"p", 960, 245, 49, 65, 39, 0, 9, 0}, {LCD_HAL_MODE_ACTIVE, 16, 3, 16}, -1},
    {"eight_bit_samples", {"p", 960, 245, 49, 49, 39, 0, 9, 0}, {LCD_HAL_MODE_ACTIVE, 8, 3, 16}, -1},
    {"odd_dma_burst", {"p", 960, 245, 49, 49, 39, 0, 9, 0}, {LCD_HAL_MODE_ACTIVE, 16, 3, 3}, -1},
};

class RasterConfig : public LcdModel, public ::testing::WithParamInterface<HalCase> {};

TEST_P(RasterConfig, AcceptsOnlyWhatTheTimingRegistersHold) {
  const HalCase& c = GetParam();
  EXPECT_EQ(lcd_hal_init(&c.panel, &c.cfg), c.result);
  if (c.result == 0) {
    uint16_t w = 0, h = 0;
    // The size comes back in samples, not pixels: the accepted row gives 960 by 245, and 960
    // samples make 320 pixels of three samples each.
    ASSERT_EQ(lcd_hal_get_size(&w, &h), 0);
    EXPECT_EQ(w, c.panel.samples_per_line);
    EXPECT_EQ(h, c.panel.lines);
  }
}

INSTANTIATE_TEST_SUITE_P(Lcd, RasterConfig, ::testing::ValuesIn(kHal),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LcdModel, NullRecordsAndAnUnsetControllerAreRefused) {
  lcd_hal_cfg cfg{LCD_HAL_MODE_ACTIVE, 16, 3, 16};
  EXPECT_EQ(lcd_hal_init(nullptr, &cfg), -1);
  std::vector<uint8_t> fb(470400);
  EXPECT_EQ(lcd_hal_blit(LCD_HAL_BLIT_FRAME, fb.data()), -1);  // not set up
  EXPECT_EQ(sim::lcd_shown_buffer(), nullptr);
}

// A frame with pixel (x, y) = (x, y, x ^ y) in the high bytes of its samples,
// and junk in the low bytes, which the panel does not show.
std::vector<uint8_t> test_frame() {
  // 470400 bytes are 245 lines of 960 samples of two bytes. Only the first 240 lines get pixels;
  // the last five keep the filler.
  std::vector<uint8_t> fb(470400, 0x5A);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // A line takes 1920 bytes and a pixel 6, three samples with the high byte first. Pixel (1,
      // 2) therefore starts at 2 * 1920 + 6 = 3846, and the odd offsets keep 0x5A.
      uint8_t* p = fb.data() + y * 1920 + x * 6;
      p[0] = (uint8_t)x;
      p[2] = (uint8_t)y;
      p[4] = (uint8_t)(x ^ y);
    }
  return fb;
}

TEST_F(LcdModel, SnapshotShowsTheHighBytesOfTheShownFrameAndFreezesAtStop) {
  lcd_hal_panel panel{"p", 960, 245, 49, 49, 39, 0, 9, 0};
  lcd_hal_cfg cfg{LCD_HAL_MODE_ACTIVE, 16, 3, 16};
  ASSERT_EQ(lcd_hal_init(&panel, &cfg), 0);
  EXPECT_EQ(sim::lcd_snapshot_rgb(), std::vector<uint8_t>(320 * 240 * 3, 0));  // black before a frame
  auto fb = test_frame();
  ASSERT_EQ(lcd_hal_blit(LCD_HAL_BLIT_FRAME, fb.data()), 0);
  auto rgb = sim::lcd_snapshot_rgb();
  for (int y : {0, 17, 239})
    for (int x : {0, 200, 319}) {
      // The snapshot is packed, three bytes a pixel and 320 pixels a row. Pixel (200, 17) sits at
      // (17 * 320 + 200) * 3 = 16920 and reads 200, 17, 217. For x = 319 the cast wraps the
      // expected value to 63.
      size_t o = ((size_t)y * 320 + x) * 3;
      EXPECT_EQ(rgb[o], (uint8_t)x);
      EXPECT_EQ(rgb[o + 1], (uint8_t)y);
      EXPECT_EQ(rgb[o + 2], (uint8_t)(x ^ y));
    }
  // From the stop on, the snapshot must come from a copy of the frame, since the buffer is zeroed
  // next and the picture still has to equal the one taken before.
  ASSERT_EQ(lcd_hal_stop(), 0);
  EXPECT_FALSE(sim::lcd_raster_running());
  std::fill(fb.begin(), fb.end(), 0);  // the firmware's buffer changes or goes away
  EXPECT_EQ(sim::lcd_snapshot_rgb(), rgb);
}

TEST_F(LcdModel, PngRoundTripAndTheConsoleCommand) {
  lcd_hal_panel panel{"p", 960, 245, 49, 49, 39, 0, 9, 0};
  lcd_hal_cfg cfg{LCD_HAL_MODE_ACTIVE, 16, 3, 16};
  ASSERT_EQ(lcd_hal_init(&panel, &cfg), 0);
  auto fb = test_frame();
  ASSERT_EQ(lcd_hal_blit(LCD_HAL_BLIT_FRAME, fb.data()), 0);
  // The process id keeps test programs running at the same time from writing to the same picture.
  std::string path = ::testing::TempDir() + "lcdshot_" + std::to_string(getpid()) + ".png";
  std::string line = "lcdshot " + path;
  ASSERT_EQ(sim::shell_execute(line.c_str()), 0);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(sim::png_read_rgb(path, &w, &h, &rgb));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_EQ(rgb, sim::lcd_snapshot_rgb());
  // With the file gone, the read that follows has to report failure instead of returning an old
  // picture.
  std::remove(path.c_str());
  EXPECT_FALSE(sim::png_read_rgb(path, &w, &h, &rgb));
  EXPECT_FALSE(sim::png_write_rgb(path, 2, 2, std::vector<uint8_t>(5)));  // size does not match
}

}  // namespace
