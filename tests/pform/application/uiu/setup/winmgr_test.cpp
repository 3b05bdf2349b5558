// The window manager's shell aids: windows drawn, stacked and composed into
// the picture (a snapshot), and the refusals its edge cases call for.
#include <gtest/gtest.h>

#include "bsp/lcd/dispdrv.h"
#include "pform/application/uiu/winmgr.h"
#include "setup_world.h"

namespace {

class WindowManager : public SetupWorld {
 protected:
  void TearDown() override {
    winmgr_init(nullptr, 0);
    video_d = {};
    SetupWorld::TearDown();
  }
};

TEST_F(WindowManager, WindowsAreDrawnStackedAndShown) {
  ASSERT_EQ(winmgr_init(nullptr, 1), 0);
  winmgr_win *a = nullptr, *b = nullptr;
  ASSERT_EQ(winmgr_win_create(20, 30, 161, 80, 7, 0, &a), 0);  // an odd right edge
  ASSERT_EQ(winmgr_win_create(101, 90, 180, 100, 14, 4, &b), 0);  // an odd left edge
  winmgr_set_cursor(a, 6, 8);
  winmgr_print_str(a, "Window A");
  winmgr_draw_line(a, 0, 79, 160, 40);
  winmgr_set_cursor(b, 10, 40);
  winmgr_print_str(b, "On top");
  winmgr_draw_rectangle(b, 5, 5, 170, 90, 0);
  winmgr_win_flush(b);
  expect_snapshot("winmgr_two_windows");
  ASSERT_EQ(winmgr_win_touch(a), 0);  // a comes to the top
  EXPECT_EQ(winmgr_d.last, a);
  winmgr_win_flush(a);
  expect_snapshot("winmgr_touched");
}

TEST_F(WindowManager, EdgeCasesAreRefused) {
  ASSERT_EQ(winmgr_init(nullptr, 0), 0);
  EXPECT_EQ(winmgr_win_del(winmgr_root()), -1);
  EXPECT_EQ(winmgr_set_cursor(winmgr_root(), 319, 0), -2);
  EXPECT_EQ(winmgr_print_ch(winmgr_root(), 200), -2);
  winmgr_win* w = nullptr;
  ASSERT_EQ(winmgr_win_create(0, 0, 10, 10, 0, 1, &w), 0);
  EXPECT_EQ(winmgr_draw_rectangle(w, 5, 5, 10, 10, 1), -4);
  uint32_t v = 15;
  EXPECT_EQ(winmgr_ioctl(w, 1, &v), 0);
  EXPECT_EQ(w->transparent, 1u);
  EXPECT_EQ(winmgr_ioctl(w, 9, &v), -5);
  EXPECT_EQ(winmgr_ioctl(w, 6, &v), 0);  // the display driver's own figure
  int width = 0;
  dispdrv_ioctl(0, &width);
  EXPECT_EQ(v, (uint32_t)width);
  EXPECT_EQ(winmgr_win_del(w), 0);
  EXPECT_EQ(winmgr_win_del(w == winmgr_root() ? nullptr : w), -1) << "a window no longer in the list";
  EXPECT_EQ(dispdrv_alloc_videobuf(0, 0, 400, 10), -4);
  EXPECT_EQ(dispdrv_alloc_videobuf(0, 0, 100, 10), 0);
  EXPECT_EQ(dispdrv_alloc_videobuf(0, 0, 100, 10), -3);
}

}  // namespace
