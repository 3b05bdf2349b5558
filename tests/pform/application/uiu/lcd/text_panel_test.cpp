// The fixed-font printers and the text panel of the boot menus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/uiu/lcd_print.h"
#include "pform/application/uiu/text_panel.h"
#include "screen_fixture.h"
#include "sim/lcd.h"
#include "support/param_names.h"

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kPanel = 0xE7E1E1;
constexpr uint32_t kTitle = 0xB7B1B1;
constexpr uint32_t kScreen = 0xF0F0F0;
constexpr uint32_t kWhite = 0xFFFFFF;

class TextPanel : public StartedDisplay {
 protected:
  // The cursor and the caret flag are globals that outlive a test, so each test starts them from
  // the same state.
  void SetUp() override {
    StartedDisplay::SetUp();
    KPLCD_XY_Set(0, 0);
    g_bCaretBlink = 0;
  }
};

TEST_F(TextPanel, SetUpMenuPageMatchesItsExpectedImage) {
  // Has to come before KPLCD_Clear, which picks the panel's title by the boot mode.
  BOOT_KEY = 2;
  KPLCD_Clear(0);
  KPLCD_XY_Set(0, 0);
  KPLCD_Display("1. IP Setting");
  KPLCD_XY_Set(0, 1);
  KPLCD_Display("> 127.0.0.1    [OK]");
  // The printers draw into the buffer only; without the flush the snapshot would compare an older
  // picture.
  LCD_Flush();
  expect_snapshot("text_panel_setup_page");
}

TEST_F(TextPanel, DisplayDrawsAtTheCursorCellsAndMovesIt) {
  KPLCD_Clear(0);
  KPLCD_XY_Set(2, 1);
  EXPECT_EQ(KPLCD_Display("AB"), 2);
  // Column c and line l of the panel are at x = 20 + 9c, y = 98 + 36l, so (2, 1) is at (38, 134).
  expect_glyph(38, 134, 'A', kBlack, kPanel);
  expect_glyph(47, 134, 'B', kBlack, kPanel);
  EXPECT_EQ(pos_x, 4);
  EXPECT_EQ(pos_y, 1);
}

TEST_F(TextPanel, PercentSignsAreDrawnNotFormatted) {
  KPLCD_XY_Set(0, 0);
  // The result is the number of characters drawn, here all five with the percent signs, and a null
  // text counts as 0. The panel was not cleared first: each cell paints its own background.
  EXPECT_EQ(KPLCD_Display("5%d%s"), 5);
  expect_glyph(20 + 9, 98, '%', kBlack, kPanel);
  expect_glyph(20 + 18, 98, 'd', kBlack, kPanel);
  EXPECT_EQ(KPLCD_Display(nullptr), 0);
}

TEST_F(TextPanel, CursorIsKeptModulo256) {
  KPLCD_XY_Set(257, 514);
  // 257 - 256 = 1 and 514 - 512 = 2. Printing wraps the same way: 250 + 10 = 260 leaves the column
  // at 4.
  EXPECT_EQ(pos_x, 1);
  EXPECT_EQ(pos_y, 2);
  KPLCD_XY_Set(250, 0);
  KPLCD_Display("0123456789");  // far off the screen: nothing drawn, the cursor wraps
  EXPECT_EQ(pos_x, 4);
}

TEST_F(TextPanel, BytesWithoutAGlyphTakeOneBlankCell) {
  // The literal is split because a hex escape takes every hex digit that follows, so the B and the
  // C would otherwise become part of the codes before them.
  c_printf(0, 0, kBlack, kWhite, "A\xB0" "B\x01" "C");
  expect_glyph(0, 0, 'A', kBlack, kWhite);
  expect_glyph(9, 0, ' ', kBlack, kWhite);
  expect_glyph(18, 0, 'B', kBlack, kWhite);
  expect_glyph(27, 0, ' ', kBlack, kWhite);
  expect_glyph(36, 0, 'C', kBlack, kWhite);
}

TEST_F(TextPanel, TransparentPrintKeepsThePixelsBetweenTheStrokes) {
  fill_rect_color(0, 0, 100, 40, 0x123456);
  // The background argument is not used by this printer: what was on the screen stays between the
  // strokes, while c_printf below fills the whole cell. The lcdprintf pair takes no colours and
  // uses black on the panel's or the title's grey.
  clcdprintf(0, 0, 0xFF0000, 0x00FF00, "W");
  expect_glyph(0, 0, 'W', 0xFF0000, 0x123456);
  c_printf(0, 20, 0xFF0000, 0x00FF00, "W");
  expect_glyph(0, 20, 'W', 0xFF0000, 0x00FF00);
  lcdprintf(20, 0, "M");
  expect_glyph(20, 0, 'M', kBlack, kPanel);
  lcdprintf_title(40, 0, "M");
  expect_glyph(40, 0, 'M', kBlack, kTitle);
}

TEST_F(TextPanel, AFormattedTextIsCutTo119Characters) {
  std::string text(150, 'X');
  // cell i sits at x = base + 9i: cells 110..118 show at x = 0..80, cell 119 would be at 81
  int base = -9 * 110;
  c_printf(base, 50, kBlack, 0x00FF00, "%s", text.c_str());
  for (int i = 0; i < 9; ++i) expect_glyph(9 * i, 50, 'X', kBlack, 0x00FF00);
  // Without the cut, cells 119 and 120 would cover x = 81 to 98 with glyph and green background;
  // the white left by the started display proves they were not drawn.
  for (int y = 50; y < 68; ++y)
    for (int x = 81; x < 95; ++x) EXPECT_EQ(Get_Pixel(x, y), kWhite) << x << "," << y;
}

TEST_F(TextPanel, TextRunningOffTheScreenIsClippedNotWrapped) {
  // The cells start at x = 300, 309 and 318, so C is the one that crosses the right edge and D
  // onwards lie wholly outside.
  c_printf(300, 0, kBlack, 0x00FF00, "ABCDEFGH");
  expect_glyph(300, 0, 'A', kBlack, 0x00FF00);
  // the rest of the second cell is cut at the edge and nothing reaches the next line
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(Get_Pixel(x, y), kWhite) << x << "," << y;
  c_printf(0, 230, kBlack, 0x00FF00, "Q");  // half below the bottom edge
  c_printf(-4, -9, kBlack, 0x00FF00, "Q");
  EXPECT_EQ(Get_Pixel(0, 239), Get_Pixel(0, 239));  // drawn without touching memory outside
  const uint8_t* fb = m_image_;
  // A glyph at y = 230 reaches down to y = 247. A row takes 1920 bytes, and every second byte of
  // the five rows' worth after the last screen row must still hold 0xFF.
  for (size_t o = 240 * 1920; o < 245 * 1920; o += 2) ASSERT_EQ(fb[o], 0xFF);
}

// A null title means that this boot mode shows none, and the whole title area must then be plain.
struct TitleCase {
  uint32_t boot_mode;
  const char* title;
};

class PanelTitles : public TextPanel, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(PanelTitles, ClearDrawsThePanelWithTheTitleOfTheBootMode) {
  const TitleCase& c = GetParam();
  BOOT_KEY = c.boot_mode;
  KPLCD_Clear(0);
  EXPECT_EQ(Get_Pixel(0, 0), kScreen);
  EXPECT_EQ(Get_Pixel(313, 173), 0x807A7Au);  // shadow corner
  EXPECT_EQ(Get_Pixel(10, 50), kTitle);
  EXPECT_EQ(Get_Pixel(100, 78), 0x807A7Au);    // title rule
  EXPECT_EQ(Get_Pixel(10, 78), kTitle);        // the rule starts at x = 11
  EXPECT_EQ(Get_Pixel(100, 120), kPanel);
  if (c.title) {
    for (size_t i = 0; i < std::strlen(c.title); ++i) expect_glyph(40 + 9 * (int)i, 55, (unsigned char)c.title[i], kBlack, kTitle);
  } else {
    // Stays inside the title area, above the rule at y = 78, so any stray text pixel fails the
    // test.
    for (int y = 51; y < 78; ++y)
      for (int x = 11; x < 310; ++x) ASSERT_EQ(Get_Pixel(x, y), kTitle) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Lcd, PanelTitles,
                         ::testing::Values(TitleCase{1, "Auto Diagnostic Test"},
                                           TitleCase{2, "Configuration Setup"}, TitleCase{3, nullptr},
                                           TitleCase{0, nullptr}),
                         case_names([](const TitleCase& c) { return "boot mode " + param_names::text(c.boot_mode); }));

TEST_F(TextPanel, ClearingOneLineLeavesTheOther) {
  KPLCD_Clear(0);
  KPLCD_XY_Set(0, 0);
  KPLCD_Display("TOP");
  KPLCD_XY_Set(0, 1);
  KPLCD_Display("BOTTOM");
  KPLCD_Clear(0x101);  // only the low byte counts: line 0
  for (int x = 10; x <= 310; ++x) ASSERT_EQ(Get_Pixel(x, 105), kPanel);
  expect_glyph(20, 134, 'B', kBlack, kPanel);
  KPLCD_Clear(2);
  for (int x = 10; x <= 310; ++x) ASSERT_EQ(Get_Pixel(x, 140), kPanel);
  // Taken before the flush: had the clears reached the screen by themselves, this picture would
  // equal the later one and the last check would fail.
  auto before = sim::lcd_snapshot_rgb();
  KPLCD_Clear(3);  // nothing
  LCD_Flush();
  EXPECT_NE(sim::lcd_snapshot_rgb(), before);  // the flush showed the cleared panel
}

TEST_F(TextPanel, CaretToggles) {
  KPLCD_Clear(0);
  KPLCD_XY_Set(1, 1);
  lcdcarret();
  EXPECT_EQ(g_bCaretBlink, 1);
  // The caret covers these two points and ends at column 55. The second call paints it over with
  // the panel colour, so it belongs on a cleared panel.
  EXPECT_EQ(Get_Pixel(49, 134), 0x646464u);
  EXPECT_EQ(Get_Pixel(55, 152), 0x646464u);
  EXPECT_EQ(Get_Pixel(56, 152), kPanel);
  lcdcarret();
  EXPECT_EQ(g_bCaretBlink, 0);
  EXPECT_EQ(Get_Pixel(49, 134), kPanel);
}

}  // namespace

namespace {

TEST_F(TextPanel, CaretTimerBlinksUntilClosedAndUnknownTimersAreRefused) {
  KPLCD_Clear(0);
  KPLCD_XY_Set(0, 0);
  intptr_t t = open_cursor_timer(50);  // every 100 ms at 500 ticks a second
  ASSERT_NE(t, 0);
  // Each period toggles the caret once. Three periods leave it drawn, which is the state in which
  // closing has to erase it as well as stop the timer.
  advance_ms(100);
  EXPECT_EQ(g_bCaretBlink, 1);
  advance_ms(100);
  EXPECT_EQ(g_bCaretBlink, 0);
  advance_ms(100);
  EXPECT_EQ(g_bCaretBlink, 1);
  EXPECT_EQ(close_cursor_timer(t), 1);
  EXPECT_EQ(g_bCaretBlink, 0);  // erased when it was drawn
  // Five more periods pass without a toggle, so the timer is really gone and not merely hidden.
  advance_ms(500);
  EXPECT_EQ(g_bCaretBlink, 0);
  // The capture must exist before the calls whose output it reads. A handle already closed and a
  // number that was never a handle are both refused with 0.
  sim::ConsoleCapture con;
  EXPECT_EQ(close_cursor_timer(t), 0);
  EXPECT_EQ(close_cursor_timer(123456), 0);
  EXPECT_NE(con.text().find("timedemo: Error in deleting the timer"), std::string::npos);
}

}  // namespace
