// The display driver: double buffering and the flush, the drawing
// primitives, clipping at the screen's edges, and the controller ioctls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "sim/lcd.h"
#include "support/param_names.h"
#include "support/sim_fixture.h"
#include "vxworks.h"

namespace {

// Colours are 24-bit words with red in the top byte, the form Get_Pixel returns, so the two can be
// compared directly.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kWhite = 0xFFFFFF;

// Every test starts with the driver initialised and both buffers white, so a pixel of another
// colour was drawn by the test itself. Drawing goes into the buffer at m_image_, which pixels_of
// reads through Get_Pixel, while sim::lcd_snapshot_rgb gives the picture on the panel. A drawing
// gets from one to the other through dispdrv_databuf_flush, so a test has to choose which side it
// looks at.
class Display : public ManualClockTest {
 protected:
  void SetUp() override {
    ManualClockTest::SetUp();
    // At 500 ticks a second a tick lasts 2 ms, the step by which the loop below advances the
    // clock.
    sysClkRateSet(500);
    sim::lcd_model_reset();
    dispdrv_set_start_screen(nullptr);  // no start screen: both buffers stay white
    SPI_INIT();
    std::atomic<bool> done{false};
    std::atomic<int> rc{99};
    // The start-up runs in a task of its own because the simulated clock moves only when the test
    // advances it; called directly, a delay inside dispdrv_init would have nobody to end it.
    spawn_fn("tDispInit", [&] {
      rc = dispdrv_init(nullptr);
      done = true;
    });
    // The limit is 1000 ms of simulated time, so a start-up that never finishes fails the
    // assertion below instead of hanging the test.
    for (int t = 0; t < 1000 && !done; t += 2) advance_ms(2);
    ASSERT_TRUE(done.load());
    ASSERT_EQ(rc.load(), 0);
  }
  void TearDown() override {
    sim::lcd_model_reset();
    ManualClockTest::TearDown();
  }
  // Scans the visible 320 x 240 pixels of the current drawing buffer. As a set, the result does
  // not depend on the order of drawing, and a pixel drawn twice counts once.
  static std::set<std::pair<int, int>> pixels_of(uint32_t colour) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (Get_Pixel(x, y) == colour) s.insert({x, y});
    return s;
  }
  // The rows past the picture and the unused low bytes keep what the start-up wrote.
  static bool outside_untouched(const uint8_t* fb) {
    // Past row 239 each two-byte sample must still be 0xFF, 0x00. The second loop takes the odd
    // offsets of the visible rows, the low bytes, which must be 0. Together they catch a write
    // that runs below the picture or lands one byte off.
    for (size_t o = 240 * LCD_LINE_BYTES; o < LCD_FRAME_BYTES; o += 2)
      if (fb[o] != 0xFF || fb[o + 1] != 0) return false;
    for (size_t o = 1; o < 240 * LCD_LINE_BYTES; o += 2)
      if (fb[o] != 0) return false;
    return true;
  }
};

TEST_F(Display, StartUpPowersThePanelLoadsThePaletteAndShowsBufferOne) {
  EXPECT_EQ(sim::lcd_panel_power(), sim::PanelPower::DisplayOn);
  auto pal = sim::lcd_palette();
  ASSERT_EQ(pal.size(), 256u);
  EXPECT_EQ(pal[0], 0x00);
  EXPECT_EQ(pal[1], 0x40);
  for (size_t i = 2; i < pal.size(); ++i) EXPECT_EQ(pal[i], 0) << i;
  ASSERT_NE(dispdrv_desc, nullptr);
  // Buffer 1 is on the panel while buffer 0 takes the drawing; the two must differ, or drawing
  // would show before a flush.
  EXPECT_EQ(dispdrv_desc->shown, 1);
  EXPECT_EQ(sim::lcd_shown_buffer(), dispdrv_desc->buffer[1]);
  EXPECT_EQ(m_image_, dispdrv_desc->buffer[0]);
  EXPECT_EQ(sim::lcd_snapshot_rgb(), std::vector<uint8_t>(320 * 240 * 3, 0xFF));
}

TEST_F(Display, FullRedFillAndFlushReadsRedEverywhereInBothBuffers) {
  fill_rect_color(0, 0, 319, 239, kRed);
  ASSERT_EQ(dispdrv_databuf_flush(), 0);
  EXPECT_EQ(pixels_of(kRed).size(), 320u * 240u);  // the new drawing buffer holds the frame
  // The snapshot comes from the shown buffer and pixels_of read the drawing buffer, so the two
  // checks cover one buffer each.
  auto rgb = sim::lcd_snapshot_rgb();
  for (size_t i = 0; i < rgb.size(); i += 3) {
    ASSERT_EQ(rgb[i], 0xFF);
    ASSERT_EQ(rgb[i + 1], 0);
    ASSERT_EQ(rgb[i + 2], 0);
  }
}

TEST_F(Display, TwoFlushesWithoutDrawingLeaveThePicture) {
  fill_rect_color(10, 20, 30, 40, 0x123456);
  dispdrv_databuf_flush();
  auto first = sim::lcd_snapshot_rgb();
  // A flush that swapped the buffers without carrying the frame over would bring back the older,
  // white frame here; the third flush checks the same for the next swap.
  dispdrv_databuf_flush();
  EXPECT_EQ(sim::lcd_snapshot_rgb(), first);
  dispdrv_databuf_flush();
  EXPECT_EQ(sim::lcd_snapshot_rgb(), first);
}

TEST_F(Display, DrawingShowsOnlyAfterTheFlush) {
  auto before = sim::lcd_snapshot_rgb();
  Put_Pixel(5, 5, kRed);
  EXPECT_EQ(sim::lcd_snapshot_rgb(), before);
  dispdrv_databuf_flush();
  auto after = sim::lcd_snapshot_rgb();
  // Index (5 * 320 + 5) * 3 + 1 = 4816 is the green byte of pixel (5, 5). Green tells red from
  // white, since the red byte is 0xFF in both.
  EXPECT_EQ(after[(5 * 320 + 5) * 3 + 1], 0);
}

TEST_F(Display, PixelBytesAreHighBytesOfBigEndianSamples) {
  Put_Pixel(2, 3, Conv_RGB2Long(0x11, 0x22, 0x33));
  // A row takes 1920 bytes and a pixel six, two for each colour, so pixel (2, 3) starts at 5760 +
  // 12 = 5772.
  const uint8_t* p = m_image_ + 3 * 1920 + 2 * 6;
  EXPECT_EQ(p[0], 0x11);
  EXPECT_EQ(p[2], 0x22);
  EXPECT_EQ(p[4], 0x33);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(Get_Pixel(2, 3), 0x112233u);
  EXPECT_EQ(Conv_RGB2Long(0x1FF, -1, 0x100), 0xFFFF00u);  // each component's low 8 bits
}

// Both corners belong to the rectangle: 10 to 19 by 10 to 14 is 10 x 5 = 50 pixels. expect_pixels
// counts what is left after clipping, so -5 to 4 both ways leaves 0 to 4, or 25. Corners in
// reversed order draw nothing and are not swapped.
struct RectCase {
  const char* name;
  int x0, y0, x1, y1;
  int expect_pixels;
};

const RectCase kRects[] = {
    {"inside", 10, 10, 19, 14, 50},
    {"single_pixel", 7, 7, 7, 7, 1},
    {"y1_above_y0", 10, 20, 30, 10, 0},
    {"x1_left_of_x0", 30, 10, 10, 20, 0},
    {"left_and_top_clipped", -5, -5, 4, 4, 25},
    {"right_and_bottom_clipped", 310, 230, 400, 300, 100},
    {"entirely_off_screen", 320, 0, 400, 10, 0},
    {"whole_int_range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 320 * 240},
};

class FilledRects : public Display, public ::testing::WithParamInterface<RectCase> {};

TEST_P(FilledRects, FillsCornersIncludedAndClipsToTheScreen) {
  const RectCase& c = GetParam();
  fill_rect_color(c.x0, c.y0, c.x1, c.y1, kRed);
  EXPECT_EQ((int)pixels_of(kRed).size(), c.expect_pixels);
  EXPECT_TRUE(outside_untouched(m_image_));
  // Green goes over the same area, so the second fill function has to follow the same corner and
  // clipping rules as the first.
  draw_fillrect(c.x0, c.y0, c.x1, c.y1, 0x00FF00);
  EXPECT_EQ((int)pixels_of(0x00FF00).size(), c.expect_pixels);
}

INSTANTIATE_TEST_SUITE_P(Lcd, FilledRects, ::testing::ValuesIn(kRects),
                         [](const auto& info) { return std::string(info.param.name); });

// The line walk as the driver's algorithm states it, one pixel at a time.
std::set<std::pair<int, int>> reference_line(int x0, int y0, int x1, int y1) {
  std::set<std::pair<int, int>> s;
  long dx = (long)x1 - x0, dy = (long)y1 - y0;
  long sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  long adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // Equal distances count as x-major. On an exact diagonal the error stays above zero, so each
  // step moves both coordinates.
  bool xm = adx >= ady;
  long major = xm ? adx : ady, minor = xm ? ady : adx;
  // For 0,0 to 100,1 the error starts at 1 - 50 = -49 and grows by 1 a step. It first exceeds zero
  // at x = 50, after that pixel has been set, so x = 0 to 50 lie on row 0 and x = 51 to 100 on row
  // 1.
  long err = minor - major / 2;
  long x = x0, y = y0;
  for (long i = 0; i <= major; ++i) {
    // Points off the screen are dropped, but the walk still passes through them. A driver that
    // moved the end points to the edge and restarted the error there could set different pixels.
    if (x >= 0 && x < 320 && y >= 0 && y < 240) s.insert({(int)x, (int)y});
    if (err > 0) {
      if (xm) y += sy; else x += sx;
      err -= major;
    }
    if (xm) x += sx; else y += sy;
    err += minor;
  }
  return s;
}

struct LineCase {
  int x0, y0, x1, y1;
};

// The eight lines from (100, 100) to points around it cover every octant, steep and flat. The last
// rows cross the screen from outside or miss it altogether.
const LineCase kLines[] = {
    {10, 10, 10, 10},  {0, 0, 319, 239},   {319, 239, 0, 0},  {0, 239, 319, 0}, {5, 100, 300, 100},
    {300, 50, 5, 50},  {40, 0, 40, 239},   {40, 239, 40, 0},  {0, 0, 100, 1},   {0, 0, 1, 100},
    {100, 100, 37, 3}, {100, 100, 163, 3}, {100, 100, 37, 197}, {100, 100, 163, 197},
    {100, 100, 3, 37}, {100, 100, 197, 37}, {100, 100, 3, 163}, {100, 100, 197, 163},
    {0, 0, 7, 7},      {3, 9, 250, 211},   {-50, -20, 400, 300}, {-1000, 5, 1000, 6},
    {160, -500, 161, 700}, {330, 10, 400, 50},
};

class Lines : public Display, public ::testing::WithParamInterface<LineCase> {};

TEST_P(Lines, SetExactlyThePixelsOfTheWalkThatLieOnTheScreen) {
  const LineCase& c = GetParam();
  lcd_draw_line(c.x0, c.y0, c.x1, c.y1, kRed);
  EXPECT_EQ(pixels_of(kRed), reference_line(c.x0, c.y0, c.x1, c.y1));
  EXPECT_TRUE(outside_untouched(m_image_));
}

INSTANTIATE_TEST_SUITE_P(Lcd, Lines, ::testing::ValuesIn(kLines),
                         case_names([](const LineCase& c) { return param_names::text(c.x0) + " " + param_names::text(c.y0) + " to " + param_names::text(c.x1) + " " + param_names::text(c.y1); }));

TEST_F(Display, LineEndsAtItsSecondPointAndASinglePointIsOnePixel) {
  lcd_draw_line(0, 0, 319, 239, kRed);
  EXPECT_EQ(Get_Pixel(319, 239), kRed);
  EXPECT_EQ(Get_Pixel(0, 0), kRed);
  // Painting white again removes the first line, so the count below sees only the single point.
  fill_rect_color(0, 0, 319, 239, kWhite);
  draw_line(10, 10, 10, 10, kRed);
  auto px = pixels_of(kRed);
  ASSERT_EQ(px.size(), 1u);
  EXPECT_EQ(*px.begin(), std::make_pair(10, 10));
}

TEST_F(Display, LinesAcrossTheWholeIntRangeFinishAtOnceAndStayOnScreen) {
  // This is real time, not the simulated clock: a walk that visited all of the roughly four
  // thousand million steps would not be done within the second.
  auto t0 = std::chrono::steady_clock::now();
  // The diagonal is drawn before the red row because they cross at (120, 120); in the other order
  // it would take a pixel from the 320 expected.
  lcd_draw_line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0x0000FF);
  lcd_draw_line(INT_MIN, 120, INT_MAX, 120, kRed);
  lcd_draw_line(INT_MAX, 0, INT_MAX - 5, 0, 0x00FF00);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  auto red = pixels_of(kRed);
  EXPECT_EQ(red.size(), 320u);
  for (auto& p : red) EXPECT_EQ(p.second, 120);
  EXPECT_TRUE(pixels_of(0x00FF00).empty());
  EXPECT_TRUE(outside_untouched(m_image_));
}

TEST_F(Display, RectangleOutlines) {
  draw_rect(10, 20, 30, 25, kRed);
  auto a = pixels_of(kRed);
  fill_rect_color(0, 0, 319, 239, kWhite);
  draw_rect_color(10, 20, 30, 25, kRed);
  auto b = pixels_of(kRed);
  EXPECT_EQ(a, b);
  // Columns 10 to 30 give two edges of 21 pixels, and rows 21 to 24 add 4 on each side, 50 in all;
  // corners count once.
  EXPECT_EQ(a.size(), 2u * 21 + 2u * 4);
  EXPECT_EQ(Get_Pixel(20, 22), kWhite);  // not filled
}

TEST_F(Display, PixelsOffTheScreenAreNeitherDrawnNorRead) {
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {320, 0}, {0, -1}, {0, 240}, {319, 244}, {INT_MAX, INT_MIN}}) {
    Put_Pixel(x, y, kRed);
    // Off the screen Get_Pixel gives 0, the same value as a black pixel, so the result alone does
    // not tell the two apart.
    EXPECT_EQ(Get_Pixel(x, y), 0u);
  }
  EXPECT_TRUE(pixels_of(kRed).empty());
  EXPECT_TRUE(outside_untouched(m_image_));
}

TEST_F(Display, ProgressRectangleShrinksWithTheStepAndIsFlushed) {
  // Step 2 insets the rectangle by 16 columns and 10 rows on each side, giving (16, 10) to (303,
  // 229), and lowers the component from 243 by 12 a step to 219.
  lcd_progress_rect(2, 1);
  auto rgb = sim::lcd_snapshot_rgb();
  auto at = [&](int x, int y) { return &rgb[((size_t)y * 320 + x) * 3]; };
  EXPECT_EQ(at(16, 10)[0], 0);
  EXPECT_EQ(at(16, 10)[1], 243 - 24);
  EXPECT_EQ(at(303, 229)[1], 243 - 24);
  EXPECT_EQ(at(15, 10)[0], 0xFF);  // outside: still white
  lcd_progress_rect(1, 7);           // another component: black
  EXPECT_EQ(Get_Pixel(8, 5), 0u);
  // At step 21 the left edge, 168, has passed the right edge, 151, so nothing is drawn and the
  // centre stays black from the call before.
  lcd_progress_rect(21, 0);          // (243 - 252) mod 256 = 247, an empty rectangle
  EXPECT_EQ(Get_Pixel(160, 120), 0u);
}

// `in` is what the argument holds before the call and `out` what it must hold afterwards; for
// command 3, `out` is the value command 2 then reads back. Refused commands leave the argument as
// it was, so there the two are equal.
struct IoctlCase {
  int command;
  int in;
  int result;
  int out;
};

class Ioctl : public Display, public ::testing::WithParamInterface<IoctlCase> {};

TEST_P(Ioctl, Commands) {
  const IoctlCase& c = GetParam();
  int v = c.in;
  EXPECT_EQ(dispdrv_ioctl(c.command, &v), c.result);
  if (c.command == 3 && c.result == 0) {
    // A set is checked by reading it back into the same variable: 300 and -1 both come back as
    // 255, 17 unchanged.
    EXPECT_EQ(dispdrv_ioctl(2, &v), 0);
    EXPECT_EQ(v, c.out);
  } else {
    EXPECT_EQ(v, c.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Lcd, Ioctl,
                         ::testing::Values(IoctlCase{0, -7, 0, 960}, IoctlCase{1, -7, 0, 245},
                                           IoctlCase{3, 300, 0, 255}, IoctlCase{3, 17, 0, 17},
                                           IoctlCase{3, -1, 0, 255}, IoctlCase{4, 5, -5, 5},
                                           IoctlCase{-1, 5, -5, 5}),
                         case_names([](const IoctlCase& c) { return "command " + param_names::text(c.command) + " in " + param_names::text(c.in); }));

TEST_F(Display, IoctlWritesOnlyBits8To15OfTheTimingRegister) {
  int v = 0x42;
  ASSERT_EQ(dispdrv_ioctl(3, &v), 0);
  // The value is shifted up by eight, 0x42 to 0x4200, and comparing the whole register shows that
  // no other bit was set.
  EXPECT_EQ(sim::lcd_reg_read32(LCD_RASTER_TIMING2_ADDR), 0x4200u);
  EXPECT_EQ(dispdrv_ioctl(2, nullptr), -1);
}

}  // namespace
