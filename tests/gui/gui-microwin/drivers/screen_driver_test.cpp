// The LCD's screen device, its primitives, the engine's clipping and the
// display task with its frame-buffer lock.
#include <atomic>
#include <cstring>

#include "bsp/lcd/dispdrv.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-microwin/drivers/scr_veld.h"
#include "gui/gui-microwin/engine/gr_engine.h"
#include "sim/lcd.h"
#include "support/gui_world.h"

namespace {

class ScreenDriver : public GuiScreenTest {
 protected:
  // The drawing mode and the clip region are set through free functions and outlive a test's body,
  // so both go back to copy mode and the full screen before the base fixture ends.
  void TearDown() override {
    scr_set_mode(GR_MODE_COPY);
    GdClipScreen();
    GuiScreenTest::TearDown();
  }
};

TEST_F(ScreenDriver, OpenClearsTheWholeScreenBlackAndDescribesThePanel) {
  // Filling with a colour other than black first makes the check below prove that Open did the
  // clearing. The fill takes inclusive corners, drawn() a width and a height.
  fill_rect_color(0, 0, 319, 239, 0x123456);
  ASSERT_EQ(scrdev.Open(&scrdev), &scrdev);
  for (uint32_t p : drawn(0, 0, 320, 240)) ASSERT_EQ(p, 0u);
  // 320 * 240 pixels of 3 bytes each.
  EXPECT_EQ(scr_panel_info.screen_bytes, 230400);
  EXPECT_EQ(scr_panel_info.colours, 0x1000000);
  scr_info info;
  VELD_getscreeninfo(&scrdev, &info);
  EXPECT_EQ(info.rows, 240);
  EXPECT_EQ(info.cols, 320);
  EXPECT_EQ(info.bpp, 24);
  EXPECT_EQ(info.ncolors, 16777216);
  EXPECT_EQ(info.fonts, 12);
  EXPECT_EQ(info.pixtype, 3);
  EXPECT_EQ(info.rmask, 255u);
  EXPECT_EQ(scrdev.flags, 5);
}

TEST_F(ScreenDriver, InvertModeGivesBackTheColourWhenDrawnTwice) {
  fill_rect_color(0, 0, 319, 239, 0x3182C0);
  scr_set_mode(GR_MODE_INVERT);
  VELD_drawpixel(&scrdev, 10, 10, 0xFFFFFF);
  EXPECT_EQ(Get_Pixel(10, 10), (~0x3182C0u) & 0xFFFFFF);
  // Drawing in black tells inversion from an exclusive-or with the colour: that would leave
  // 0xCE7D3F here, while inversion ignores the colour and brings 0x3182C0 back.
  VELD_drawpixel(&scrdev, 10, 10, 0x000000);
  EXPECT_EQ(Get_Pixel(10, 10), 0x3182C0u);
  // a filled rectangle inverts its inclusive area and nothing around it
  VELD_fillrect(&scrdev, 20, 30, 22, 31, 0);
  // The loops cover the 3 by 2 area and a border one pixel wide, so an edge that is off by one in
  // either direction fails.
  for (int y = 29; y <= 32; ++y)
    for (int x = 19; x <= 23; ++x) {
      bool inside = x >= 20 && x <= 22 && y >= 30 && y <= 31;
      EXPECT_EQ(Get_Pixel(x, y), inside ? (~0x3182C0u & 0xFFFFFF) : 0x3182C0u) << x << "," << y;
    }
  // lines are drawn in copy mode
  VELD_drawhline(&scrdev, 0, 5, 100, 0x00FF00);
  // Invert mode is still set here and would have given 0xCE7D3F.
  EXPECT_EQ(Get_Pixel(3, 100), 0x00FF00u);
}

TEST_F(ScreenDriver, BlitCopiesNothingAndAsksForOneFlush) {
  fill_rect_color(0, 0, 319, 239, 0x00FF00);
  std::vector<uint32_t> before = drawn(0, 0, 320, 240);
  uint32_t flushes = lcd_flush_count();
  VELD_blit(&scrdev, 0, 0, 10, 10, &scrdev, 5, 5, 0);
  // The flush is done by the display task, so it has to run before the counter and the snapshot
  // are read.
  let_lcd_run();
  EXPECT_EQ(lcd_flush_count(), flushes + 1);
  EXPECT_EQ(drawn(0, 0, 320, 240), before);
  EXPECT_EQ(sim::lcd_snapshot_rgb()[1], 0xFF);  // the green frame is shown
}

TEST_F(ScreenDriver, OnlyAFlushMessageFlushes) {
  uint32_t flushes = lcd_flush_count();
  uint8_t other[LCD_MSG_BYTES] = {2};
  EXPECT_EQ(send_msg_to_lcd(other, sizeof other), 0);
  let_lcd_run();
  EXPECT_EQ(lcd_flush_count(), flushes);
  EXPECT_EQ(flush_lcd(), 0);
  let_lcd_run();
  EXPECT_EQ(lcd_flush_count(), flushes + 1);
  EXPECT_EQ(lcd_app_task_id(), q_vxworks_task_id_self());
}

TEST_F(ScreenDriver, QueueIdentifierKeepsTheOldOneForZero) {
  QMsgq q = lcd_get_qid();
  EXPECT_EQ(lcd_set_qid(0), -1);
  EXPECT_EQ(lcd_get_qid(), q);
}

TEST_F(ScreenDriver, NoCopyWhileTheDrawingSideHoldsTheLock) {
  uint32_t flushes = lcd_flush_count();
  lcd_fb_lock();
  fill_rect_color(0, 0, 319, 239, 0xFF0000);
  // Posting succeeds although the lock is held: the LCD task takes the request and then waits for
  // the lock before it copies.
  EXPECT_EQ(flush_lcd(), 0);
  let_lcd_run();
  EXPECT_EQ(lcd_flush_count(), flushes) << "the LCD task copied a frame being drawn";
  // one request is being served, three more fit; the fifth waits for room
  for (int i = 0; i < 3; ++i) EXPECT_EQ(flush_lcd(), 0);
  std::atomic<bool> fifth_done{false};
  // The fifth post blocks until the queue has room, and room comes only after the unlock below.
  // Made from the test itself, which holds the lock, it would never return, so a task of its own
  // makes it.
  spawn_fn("tPoster", [&] {
    flush_lcd();
    fifth_done = true;
  }, 40);
  let_lcd_run();
  EXPECT_FALSE(fifth_done.load());
  lcd_fb_unlock();
  // The wait is bounded at 50 simulated milliseconds, so a post that stays blocked fails the check
  // instead of hanging the test.
  for (int i = 0; i < 50 && !fifth_done; ++i) advance_ms(1);
  let_lcd_run();
  EXPECT_TRUE(fifth_done.load());
  // One request held at the lock, three queued and the late one: none is merged or dropped.
  EXPECT_EQ(lcd_flush_count(), flushes + 5);
  EXPECT_EQ(sim::lcd_snapshot_rgb()[0], 0xFF);
}

TEST_F(ScreenDriver, EngineClipsToTheScreenAndTheRegion) {
  fill_rect_color(0, 0, 319, 239, 0xFFFFFF);
  // far outside the screen, and straddling its edges: nothing but the inside is drawn
  GdFillRect(-100000, -5, 200000, 10, 0x0000FF);
  // The line runs along y = x + 10, so (100, 110) is on it and (100, 100) is not; clipping its
  // ends must not shift the part inside.
  GdLine(-50, -40, 400, 410, 0xFF0000);
  GdPoint(320, 0, 0);
  GdPoint(-1, 0, 0);
  EXPECT_EQ(Get_Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(Get_Pixel(319, 4), 0x0000FFu);
  EXPECT_EQ(Get_Pixel(100, 110), 0xFF0000u);
  EXPECT_EQ(Get_Pixel(100, 100), 0xFFFFFFu);
  // a region of two rectangles
  fill_rect_color(0, 0, 319, 239, 0xFFFFFF);
  GdSetClipRects({{10, 10, 5, 5}, {100, 10, 5, 5}});
  GdFillRect(0, 0, 320, 240, 0x000000);
  int black = 0;
  for (uint32_t p : drawn(0, 0, 320, 240)) black += p == 0;
  // Two rectangles of 5 by 5 pixels, 25 + 25.
  EXPECT_EQ(black, 50);
  EXPECT_EQ(Get_Pixel(12, 12), 0u);
  EXPECT_EQ(Get_Pixel(50, 12), 0xFFFFFFu);
  // An empty region shuts out all drawing rather than lifting the clip, so the pixel stays black
  // from the fill before.
  GdSetClipRects({});
  GdFillRect(0, 0, 320, 240, 0x00FF00);
  EXPECT_EQ(Get_Pixel(12, 12), 0u);
}

}  // namespace
