// The start-up message screen: its gradient, the logo, the centred lines, and
// what is shown for the messages of the start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/uiu/startup_screen.h"
#include "screen_fixture.h"
#include "sim/lcd.h"
#include "support/param_names.h"

namespace {

class StartScreen : public StartedDisplay {};

// One message and the picture it must give. Layout 1 shows one line, 2 shows both, and 0 shows the
// logo without the texts. The image name also serves as the test name, so it must be unique and
// hold only letters, digits and underscores.
struct MessageCase {
  const char* image;
  const char* first;
  const char* second;
  int layout;
};

const MessageCase kMessages[] = {
    {"startup_loading", "Loading...", "", 1},
    {"startup_running", "Running...", "", 1},
    {"startup_lan_disconnected", "LAN Disconnected!", "Please check lan cable", 2},
    {"startup_logo_only", "ignored", "ignored", 0},
};

class StartMessages : public StartScreen, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(StartMessages, ScreenMatchesItsExpectedImage) {
  const MessageCase& c = GetParam();
  // Counted before the call, because the screen has to flush itself exactly once; the snapshot
  // sees only what was flushed.
  int blits = sim::lcd_blit_count();
  display_msg_to_lcd(c.first, c.second, c.layout);
  EXPECT_EQ(sim::lcd_blit_count(), blits + 1);  // flushed
  expect_snapshot(c.image);
}

INSTANTIATE_TEST_SUITE_P(Lcd, StartMessages, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.image); });

TEST_F(StartScreen, GradientIsWhiteAtTheCentreAndDarkestAtTheCorners) {
  EXPECT_EQ(get_blue_degradation_color(160, 120), 0xFFFFFFu);
  // The corners lie well past the distance where the percentage stops at 100: (0, 0) gives 160² +
  // 120² = 40,000 against 26,450, so all four get the same darkest colour.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {319, 0}, {0, 239}, {319, 239}})
    EXPECT_EQ(get_blue_degradation_color(x, y), Conv_RGB2Long(20, 40, 90)) << x << "," << y;
  draw_background_to_bluedegradation();
  EXPECT_EQ(Get_Pixel(160, 120), 0xFFFFFFu);
  EXPECT_EQ(Get_Pixel(0, 0), Conv_RGB2Long(20, 40, 90));
  // p = 50: (255 - 117, 255 - 107, 255 - 82)
  EXPECT_EQ(abs_distance_to_percent(160 + 115, 120), 50);
  // From white to the corner colour the channels fall by 235, 215 and 165; 50 percent of these,
  // rounded down, is 117, 107 and 82.
  EXPECT_EQ(get_blue_degradation_color(160 + 115, 120), Conv_RGB2Long(138, 148, 173));
}

struct DistanceCase {
  int x, y, percent;
};

class Distance : public ::testing::TestWithParam<DistanceCase> {};

// The cases sit on both sides of the rounding: 16 pixels off centre gives 25,600 / 26,450, which
// is 0, and 17 gives 28,900 / 26,450, which is 1. For x = -100000 the squared distance is above
// 10,000,000,000, more than 32 bits hold, and the result must still be 100.
TEST_P(Distance, PercentOfTheCornerDistance) {
  EXPECT_EQ(abs_distance_to_percent(GetParam().x, GetParam().y), GetParam().percent);
}

// d = dx² + dy²; 100 from 26,451 on, else d × 100 / 26,450 rounded down.
INSTANTIATE_TEST_SUITE_P(Lcd, Distance,
                         ::testing::Values(DistanceCase{160, 120, 0}, DistanceCase{161, 120, 0},
                                           DistanceCase{160 + 16, 120, 0}, DistanceCase{160 + 17, 120, 1},
                                           DistanceCase{0, 120, 96}, DistanceCase{160, 0, 54},
                                           DistanceCase{0, 0, 100}, DistanceCase{-100000, 5, 100},
                                           DistanceCase{319, 239, 100}),
                         case_names([](const DistanceCase& c) { return "x " + param_names::text(c.x) + " y " + param_names::text(c.y); }));

// The values follow 160 - 9 × (length / 2) with the half rounded down: one character stays at 160,
// ten start at 160 - 45 = 115, and 35 start at 160 - 153 = 7.
TEST(StartScreenText, CentredStartForALengthOfText) {
  EXPECT_EQ(calc_center_of_xaxis(1), 160);
  EXPECT_EQ(calc_center_of_xaxis(2), 151);
  EXPECT_EQ(calc_center_of_xaxis(10), 115);
  EXPECT_EQ(calc_center_of_xaxis(35), 7);
}

TEST_F(StartScreen, OneCharacterIsDrawnFromTheCentre) {
  display_msg_to_lcd("X", "", 1);
  // the glyph's ink lies within its cell from x = 160
  bool ink_left = false, ink_in = false;
  // Rows 190 to 207 are the one text line of this layout. The gradient never gets darker than (20,
  // 40, 90), so a pixel of value 0 can only be ink.
  for (int y = 190; y < 208; ++y) {
    for (int x = 150; x < 160; ++x) ink_left |= Get_Pixel(x, y) == 0;
    for (int x = 160; x < 169; ++x) ink_in |= Get_Pixel(x, y) == 0;
  }
  EXPECT_TRUE(ink_in);
  EXPECT_FALSE(ink_left);
}

TEST_F(StartScreen, AFortyCharacterLineShowsItsFirstThirtyFive) {
  std::string forty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
  std::string copy = forty;
  display_msg_to_lcd(forty.c_str(), "", 1);
  EXPECT_EQ(forty, copy);  // the caller's text is not changed
  auto shown = sim::lcd_snapshot_rgb();
  // Drawing just the first 35 characters must give the identical picture, which shows that the
  // text is cut before it is centred: a start worked out from all 40 would be 160 - 180 = -20, not
  // 7.
  display_msg_to_lcd(forty.substr(0, 35).c_str(), "", 1);
  EXPECT_EQ(sim::lcd_snapshot_rgb(), shown);
  // the 35 characters start at x = 7
  bool ink = false;
  for (int y = 190; y < 208; ++y)
    for (int x = 7; x < 16; ++x) ink |= Get_Pixel(x, y) == 0;
  EXPECT_TRUE(ink);
}

TEST_F(StartScreen, LogoWhiteIsTransparentAndItsInkIsDrawn) {
  display_msg_to_lcd("", "", 0);
  // the logo's top-left pixel is white in the picture: the gradient shows
  EXPECT_EQ(Get_Pixel(90, 97), get_blue_degradation_color(90, 97));
  // the data's first row is the picture's bottom row, at y = 144
  const unsigned char* bottom_left = korvane_logo_bmp + 54;
  // Holds for either kind of pixel: the gradient must show exactly when all three colour bytes are
  // 201 or more.
  EXPECT_EQ(Get_Pixel(90, 144) == get_blue_degradation_color(90, 144),
            bottom_left[0] >= 201 && bottom_left[1] >= 201 && bottom_left[2] >= 201);
  // somewhere in the middle there is ink of the logo's own colour
  int drawn = 0;
  for (int row = 0; row < 48; ++row)
    for (int col = 0; col < 140; ++col) {
      // A row takes 140 × 3 = 420 bytes, already a multiple of four, so the bitmap has no padding
      // between rows and the plain index is right.
      const unsigned char* px = korvane_logo_bmp + 54 + (row * 140 + col) * 3;
      if (px[0] >= 201 && px[1] >= 201 && px[2] >= 201) continue;
      // The bitmap stores blue, green, red, hence the reversed order; row 0 lands at y = 144 and
      // row 47 at y = 97.
      EXPECT_EQ(Get_Pixel(90 + col, 144 - row), Conv_RGB2Long(px[2], px[1], px[0]));
      ++drawn;
    }
  // Keeps the loop from passing without having compared anything, as it would if every pixel
  // counted as white.
  EXPECT_GT(drawn, 500);
}

TEST(StartScreenLogo, IsACompleteTwentyFourBitBitmap) {
  const unsigned char* b = korvane_logo_bmp;
  // Bitmap header fields are little-endian. The sizes must agree: 140 × 48 pixels of 3 bytes are
  // 20,160 bytes, and with the 54 bytes of headers the file has 20,214.
  auto u32 = [&](int o) { return (uint32_t)b[o] | (uint32_t)b[o + 1] << 8 | (uint32_t)b[o + 2] << 16 | (uint32_t)b[o + 3] << 24; };
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(u32(2), 20214u);
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 140u);
  EXPECT_EQ(u32(22), 48u);
  EXPECT_EQ(b[28], 24);
  EXPECT_EQ(u32(30), 0u);
  EXPECT_EQ(u32(34), 20160u);
}

struct NothingCase {
  const char* name;
  const char* first;
  const char* second;
  uint32_t boot_mode;
};

class NothingDrawn : public StartScreen, public ::testing::WithParamInterface<NothingCase> {};

// A boot mode other than 0, or a missing text, must stop the drawing. The cases with a missing
// text use mode 0, so that the null pointer alone is the cause; the second text is required even
// for the one-line layout used here.
TEST_P(NothingDrawn, LeavesTheScreenAsItWas) {
  const NothingCase& c = GetParam();
  fill_rect_color(0, 0, 319, 239, 0x00FF00);  // a menu's picture
  dispdrv_databuf_flush();
  auto before = sim::lcd_snapshot_rgb();
  int blits = sim::lcd_blit_count();
  BOOT_KEY = c.boot_mode;
  display_msg_to_lcd(c.first, c.second, 1);
  // Three separate effects are ruled out: a flush, a change in the drawing buffer, and a change in
  // the shown picture.
  EXPECT_EQ(sim::lcd_blit_count(), blits);
  EXPECT_EQ(Get_Pixel(160, 120), 0x00FF00u);
  EXPECT_EQ(sim::lcd_snapshot_rgb(), before);
}

INSTANTIATE_TEST_SUITE_P(Lcd, NothingDrawn,
                         ::testing::Values(NothingCase{"setup_menu_mode", "Running...", "", 2},
                                           NothingCase{"self_test_mode", "Running...", "", 1},
                                           NothingCase{"ethernet_test_mode", "Running...", "", 3},
                                           NothingCase{"first_missing", nullptr, "", 0},
                                           NothingCase{"second_missing", "Running...", nullptr, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
